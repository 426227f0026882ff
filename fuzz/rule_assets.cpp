// A rule file's bytes (voxels/rules/*.json), built by the game's rule asset types.
#include "voxel_library.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::load_voxel_file("rules/fuzz.json", data, size);
    return 0;
}
