// The driver's side of the script command registry (the contract is platform/script_commands.h):
// finding the command of a line, listing the commands, and the engine's own objects for the
// commands that need them. The driver's own commands are entries too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/script_commands.h"

namespace engine {

class Runtime;
class ScriptedApplication;
class ManualWallClock;

// The driver as the engine's own commands see it: the contract and the engine objects of the
// run. The driver is the one implementation.
class EngineScriptContext : public ScriptContext {
public:
    virtual Runtime& runtime() = 0;
    virtual ScriptedApplication& application() = 0;
    // The local and UTC wall clocks of the headless run.
    virtual ManualWallClock& clock() = 0;
    // Runs one frame of `seconds` (0 or more), as a recorded window frame ran.
    virtual void run_frame(double seconds) = 0;
    // Frames run since the script began (a failure line names it).
    virtual long frames_run() const = 0;
    // Before the first frame: the game is built anew with this seed, or this installation file.
    virtual void set_seed(std::uint64_t seed) = 0;
    virtual void set_installation(const std::filesystem::path& file) = 0;
    virtual const std::filesystem::path& assets_dir() const = 0;
};

using EngineScriptCommand = std::function<void(EngineScriptContext& context, const ScriptArgs& args)>;

// register_script_command for a command that needs the engine's objects (the driver's built-in
// commands, `clock back`, `click-if-active`).
void register_engine_script_command(const std::string& words, std::string usage, EngineScriptCommand command);

struct FoundScriptCommand {
    ScriptCommand command;
    std::string usage;
    std::size_t name_words = 0;   // how many leading words of the line the name took
};

// The command for a script line split into words, or nothing. Thread-safe.
std::optional<FoundScriptCommand> find_script_command(const std::vector<std::string>& words);

struct ScriptCommandInfo {
    std::string name;    // its words, one blank apart
    std::string usage;
};

// Every registered command, ordered by name. Thread-safe.
std::vector<ScriptCommandInfo> script_commands();

}  // namespace engine
