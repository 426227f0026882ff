// The game's version: one number for the whole build (project(VERSION) in the top CMakeLists.txt).
#pragma once

#include <string_view>

namespace engine {

// "MAJOR.MINOR.PATCH", as `brickyard --version` prints it and the remote configuration fetch
// reports it in the app attributes.
std::string_view app_version();

}  // namespace engine
