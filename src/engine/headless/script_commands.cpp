#include "engine/headless/script_commands.h"

namespace engine {

namespace {
std::map<std::string, ScriptCommand>& table() {
    static std::map<std::string, ScriptCommand> commands;
    return commands;
}
}  // namespace

void register_script_command(const std::string& words, ScriptCommand command) { table()[words] = std::move(command); }

const std::map<std::string, ScriptCommand>& script_commands() { return table(); }

}  // namespace engine
