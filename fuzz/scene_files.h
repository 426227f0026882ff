// Scene and template bytes, built against every registered component type, with a runtime
// current as when the game validates its assets.
#pragma once

#include "engine/runtime.h"
#include "engine/scene_loader.h"
#include "game/game.h"
#include "scratch.h"

namespace fuzz {

inline engine::SceneLoader& scene_loader() {
    static const bool registered = [] {
        brickyard::register_game_types();
        return true;
    }();
    (void)registered;
    static engine::Runtime runtime(engine::RuntimeOptions{scratch(), 1});
    static engine::SceneLoader loader(scratch());
    return loader;
}

}  // namespace fuzz
