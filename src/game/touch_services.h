// The desktop touch-input kit for one game: installed behind the kit's contract, fed by the
// keyboard at the start of every frame. Dropping the handle uninstalls it.
#pragma once

#include <filesystem>
#include <memory>

#include "engine/runtime.h"

namespace brickyard {

std::shared_ptr<void> install_touch_kit(engine::Runtime& runtime, const std::filesystem::path& assets_dir);
void register_touch_types();

}  // namespace brickyard
