// Template file bytes: a built object or a SceneError naming the file and path.
#include "scene_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::SceneLoader& loader = fuzz::scene_loader();
    fuzz::write(loader.template_file("Fuzz"), data, size);
    try {
        loader.build_template("Fuzz", false);
    } catch (const engine::SceneError&) {
    }
    return 0;
}
