// The driver's own script commands (wait, click, expect ..., help; see README.md), entered into
// the command registry when it is first used.
#pragma once

#include <functional>
#include <string>

#include "engine/headless/script_commands.h"

namespace engine {

void add_builtin_script_commands(
    const std::function<void(const std::string& name, std::string usage, EngineScriptCommand command)>& add);

}  // namespace engine
