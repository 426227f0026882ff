// Commands of the headless script driver. The driver's own commands are built in; other parts
// of the game (ad networks, ...) add theirs with register_script_command before a run starts.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

class Runtime;

// A failed expectation or a bad command: the run stops with exit code 1 and this message,
// prefixed by the script line.
struct ScriptFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class ScriptContext {
public:
    virtual ~ScriptContext() = default;
    virtual Runtime& runtime() = 0;
    // Runs frames at the driver's rate for this much unscaled time.
    virtual void run_for(double seconds) = 0;
    virtual void run_frames(long frames) = 0;
    // Runs frames until the predicate holds (checked after each frame); false on time-out.
    virtual bool run_until(const std::function<bool()>& done, double max_seconds) = 0;
    // Log lines captured since the run began, and the cursor of the last matched expect log.
    virtual const std::vector<std::string>& log_messages() const = 0;
    virtual std::size_t& log_cursor() = 0;
    virtual const std::filesystem::path& script_dir() const = 0;
    virtual const std::filesystem::path& data_dir() const = 0;
    // True before the first frame has run (some commands are only allowed then).
    virtual bool before_first_frame() const = 0;
};

// Arguments are the words after the command name; quoted strings arrive without their quotes.
using ScriptCommand = std::function<void(ScriptContext& context, const std::vector<std::string>& args)>;

// Registers a command by its leading words, e.g. "ads fill" or "expect ad-showing"; the longest
// registered name that matches a line wins.
void register_script_command(const std::string& words, ScriptCommand command);
const std::map<std::string, ScriptCommand>& script_commands();

}  // namespace engine
