// The headless script driver's command contract: a part of the game or a sandbox service adds
// script commands (ad network fill, world edits, ...) with register_script_command, and the
// driver runs them. Each command names its words and its usage, so the driver can list them
// (the `help` command) and the README's lists are checked against them. The driver of this build
// is the one implementation of ScriptContext.
#pragma once

#include <climits>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A failed expectation or a bad command: the run stops with exit code 1 and this message,
// prefixed by the script line.
struct ScriptFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The words of a script line after the command's name (quoted strings arrive without their
// quotes), with the usage the command was registered with.
class ScriptArgs {
public:
    ScriptArgs(std::vector<std::string> words, std::string usage)
        : words_(std::move(words)), usage_(std::move(usage)) {}

    const std::vector<std::string>& words() const { return words_; }
    std::size_t size() const { return words_.size(); }
    bool empty() const { return words_.empty(); }
    const std::string& operator[](std::size_t i) const { return words_[i]; }
    auto begin() const { return words_.begin(); }
    auto end() const { return words_.end(); }
    const std::string& usage() const { return usage_; }

    // Exactly `count` words, or the run stops with "usage: " and the command's usage.
    void need(std::size_t count) const {
        if (size() != count) fail_usage();
    }
    [[noreturn]] void fail_usage() const { throw ScriptFailure("usage: " + usage_); }

private:
    std::vector<std::string> words_;
    std::string usage_;
};

// Exactly `count` words, or the run stops with "usage: " and this text (for commands that share
// one usage line between several names, as `expect log` and `expect no-log` do).
inline void need(const ScriptArgs& args, std::size_t count, std::string_view usage) {
    if (args.size() != count) throw ScriptFailure("usage: " + std::string(usage));
}

// The one number syntax of script arguments: an optional '-', decimal digits with an optional
// fraction and exponent ("2", "-0.5", ".5", "1e3"), the whole word, finite. A leading '+' or
// blank, hexadecimal and the locale's decimal comma are not numbers.
std::optional<double> parse_script_number(std::string_view word);
// A whole number in int range in the same syntax without fraction or exponent: "-3", "007".
std::optional<int> parse_script_int(std::string_view word);

// The argument as a number from `min` to `max`, or the run stops with `failure` and the word in
// quotes: number_arg(args[0], "expected seconds, got", 0) fails "expected seconds, got 'x'".
double number_arg(const std::string& word, std::string_view failure, double min = -HUGE_VAL, double max = HUGE_VAL);
int int_arg(const std::string& word, std::string_view failure, int min = INT_MIN, int max = INT_MAX);

// What a command may do to the run; called on the main thread. The game's objects themselves are
// reached through their own platform/ contracts (the engine model, the voxel world, the services).
class ScriptContext {
public:
    virtual ~ScriptContext() = default;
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

using ScriptCommand = std::function<void(ScriptContext& context, const ScriptArgs& args)>;

// Registers a command by its leading words, e.g. "ads fill" or "expect ad-showing", with its
// usage as `help` prints it and a wrong word count reports it ("ads fill admob|applovin FORMAT
// yes|no"). The longest registered name that matches a line wins, so "setting delete-all" and
// "setting" can both be commands. Registering a name again replaces its command. Thread-safe.
void register_script_command(const std::string& words, std::string usage, ScriptCommand command);

}  // namespace engine
