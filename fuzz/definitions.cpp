// voxels/definitions.json bytes.
#include "voxel_library.h"

// Replaces definitions.json with the input bytes and reloads the voxel library.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::load_voxel_file("definitions.json", data, size);
    return 0;
}
