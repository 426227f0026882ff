// The headless script driver's command contract: a part of the game or a sandbox service adds
// script commands (ad network fill, world edits, ...) with register_script_command, and the
// driver runs them. The driver of this build is the one implementation of ScriptContext.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

class Runtime;
class ScriptedApplication;
class ManualWallClock;

// A failed expectation or a bad command: the run stops with exit code 1 and this message,
// prefixed by the script line.
struct ScriptFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A command's words after its name must be exactly `count`; otherwise the run stops with the usage.
inline void need(const std::vector<std::string>& args, std::size_t count, const char* usage) {
    if (args.size() != count) throw ScriptFailure(std::string("usage: ") + usage);
}

// What a command may do to the run; called on the main thread. runtime(), application() and
// clock() hand out the engine's own objects, for the driver's built-in commands and other
// engine-side commands; code outside the engine uses the rest.
class ScriptContext {
public:
    virtual ~ScriptContext() = default;
    virtual Runtime& runtime() = 0;
    virtual ScriptedApplication& application() = 0;
    // The local and UTC wall clocks of the headless run.
    virtual ManualWallClock& clock() = 0;
    // Starts the game (first scene, services) unless a frame has already run.
    virtual void ensure_started() = 0;
    // Runs frames at the driver's rate for this much unscaled time.
    virtual void run_for(double seconds) = 0;
    virtual void run_frames(long frames) = 0;
    // Runs frames until the predicate holds (checked after each frame); false on time-out.
    virtual bool run_until(const std::function<bool()>& done, double max_seconds) = 0;
    // The key goes down in the next frame and up after it.
    virtual void tap_key(int key) = 0;
    // Overrides the remote configuration source; only before the first frame.
    virtual void set_remote_config_source(const std::string& source) = 0;
    // How long the remote configuration fetch takes on the script clock; only before the first frame.
    virtual void set_remote_config_latency(double seconds) = 0;
    // Quits the game and builds it anew on the same data directory; the next frame starts it.
    virtual void relaunch() = 0;
    // Log lines captured since the (last) launch, and the cursor of the last matched expect log.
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
// registered name that matches a line wins, so "setting delete-all" and "setting" can both be
// commands. Registering a name again replaces its command. Thread-safe.
void register_script_command(const std::string& words, ScriptCommand command);

}  // namespace engine

