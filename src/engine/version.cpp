/*
 * Hands out the BRICKYARD_VERSION macro as the application's version text.
 */
#include "platform/engine/version.h"

namespace engine {

std::string_view app_version() { return BRICKYARD_VERSION; }

}  // namespace engine
