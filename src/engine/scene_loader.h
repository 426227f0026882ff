// Builds objects from scene and template files (JSON under assets/scenes/ and assets/templates/).
//
// A scene file:   {"objects": [OBJECT, ...]}
// A template:     OBJECT
// OBJECT:         {"name": "Canvas", "active": true, "position": [x, y, z], "rotation": [x, y, z],
//                  "scale": [x, y, z], "components": [COMPONENT, ...], "children": [OBJECT, ...]}
// COMPONENT:      {"type": "Registered.Type.Name", "<setting>": value, ...}
// A reference setting holds the slash path of an object from its root ("Canvas/Menu/Play");
// paths resolve first among the objects of the same file, then among the live objects.
#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/object.h"

namespace engine {

// A fault in a scene or template file; the message names the file and the JSON path.
struct SceneError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class SceneLoader {
public:
    explicit SceneLoader(std::filesystem::path assets_dir) : assets_dir_(std::move(assets_dir)) {}

    // The roots of a scene, built and configured but not yet live (no lifecycle has run).
    // `resolve_live` lets references reach live objects outside the file.
    std::vector<std::unique_ptr<GameObject>> build_scene(std::string_view name, bool resolve_live) const;
    std::unique_ptr<GameObject> build_template(std::string_view name, bool resolve_live) const;

    std::filesystem::path scene_file(std::string_view name) const;
    std::filesystem::path template_file(std::string_view name) const;

    // The files builds on this thread read while a Recording lives, with what they held
    // (parsed documents are kept for the process and shared while a file's text stays the same).
    struct ReadFile {
        std::string path;
        std::shared_ptr<const void> held;
    };
    class Recording {
    public:
        Recording();
        ~Recording();
        Recording(const Recording&) = delete;
        Recording& operator=(const Recording&) = delete;
        std::vector<ReadFile> files;

    private:
        Recording* previous_;
    };
    // Whether every file still holds what it held when it was recorded.
    static bool unchanged(const std::vector<ReadFile>& files);

private:
    class Build;
    std::filesystem::path assets_dir_;
};

}  // namespace engine
