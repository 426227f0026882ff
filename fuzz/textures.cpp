// voxels/textures.json bytes.
#include "voxel_library.h"

// Reloads the library with the input as textures.json, then draws textures.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::load_voxel_file("textures.json", data, size, true);
    return 0;
}
