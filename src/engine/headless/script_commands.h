// The driver's side of the script command registry (the contract is platform/script_commands.h):
// finding the command of a line. The driver's own commands are entries too.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/script_commands.h"

namespace engine {

struct FoundScriptCommand {
    ScriptCommand command;
    std::size_t name_words = 0;   // how many leading words of the line the name took
};

// The command for a script line split into words, or nothing. Thread-safe.
std::optional<FoundScriptCommand> find_script_command(const std::vector<std::string>& words);

}  // namespace engine
