// The headless script driver: steps frames at a fixed rate, feeds a script's commands to the
// game and checks its expectations. The first failed expectation stops the run. The commands
// themselves, the driver's own included, are entries of the command registry (script_commands.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/headless/script_commands.h"

namespace engine {

class ScriptedApplication;
class ManualWallClock;
class CaptureSink;

// One frame the driver has just run, as a viewer of the run sees it.
struct ScriptFrame {
    Runtime& runtime;            // the game's runtime (a relaunch makes a new one)
    long number = 0;             // frames run since the script began, this one included (1 is the first)
    double seconds = 0;          // the frame's time step
    int line = 0;                // the script line that ran it
    const std::string& line_text;
};

// What the driver needs from the game around it.
struct ScriptHost {
    Runtime* runtime = nullptr;
    ScriptedApplication* application = nullptr;
    ManualWallClock* clock = nullptr;
    std::shared_ptr<CaptureSink> log;
    std::filesystem::path data_dir;
    // Called once, right before the first frame: starts the game (first scene, services).
    std::function<void()> start;
    // Overrides the remote configuration source before the start ("unreachable" or a path/URL).
    std::function<void(const std::string&)> set_remote_config_source;
    // How long a remote configuration fetch takes on the script clock, before the start.
    std::function<void(double)> set_remote_config_latency;
    // Quits the game and builds it anew on the same data directory (not started yet).
    std::function<ScriptHost()> relaunch;
    // Builds the game anew before its start with another seed, or another installation file.
    std::function<ScriptHost(std::uint64_t)> reseed;
    std::function<ScriptHost(const std::filesystem::path&)> reinstall;
    // The game's assets folder (recordings name their files relative to it).
    std::filesystem::path assets_dir;
    // Called after every frame (the window's replay draws the frame and keeps the script's pace
    // here); empty in a plain headless run. An exception it throws ends the run. A game built
    // anew (relaunch, seed, installation) keeps it.
    std::function<void(const ScriptFrame&)> after_frame;
};

// Splits a script line into words; "quoted strings" are one word without their quotes, and
// \" inside them is a quote. A '#' outside quotes starts a comment.
std::vector<std::string> split_script_line(const std::string& line);

class ScriptDriver final : public EngineScriptContext {
public:
    static constexpr double kFrameSeconds = 1.0 / 60.0;
    // The largest script read: a recorded session takes 65 to 165 kB a minute of play, so this
    // holds an hour and a half of it at its busiest (the driver keeps every line split in memory
    // meanwhile, some ten times the file); the longest written by hand is a few kilobytes.
    static constexpr std::size_t kMaxScriptBytes = std::size_t{16} << 20;

    ScriptDriver(ScriptHost host, std::filesystem::path script_file);

    // Runs the whole script. 0 when every line passed; 1 after printing the failing line.
    int run();

    Runtime& runtime() override { return *host_.runtime; }
    ScriptedApplication& application() override { return *host_.application; }
    ManualWallClock& clock() override { return *host_.clock; }
    void ensure_started() override;
    void run_for(double seconds) override;
    void run_frames(long frames) override;
    void run_frame(double seconds) override;
    long frames_run() const override { return frames_run_; }
    void set_seed(std::uint64_t seed) override;
    void set_installation(const std::filesystem::path& file) override;
    const std::filesystem::path& assets_dir() const override { return host_.assets_dir; }
    bool run_until(const std::function<bool()>& done, double max_seconds) override;
    const std::vector<std::string>& log_messages() const override;
    std::size_t& log_cursor() override { return cursor_; }
    const std::filesystem::path& script_dir() const override { return script_dir_; }
    const std::filesystem::path& data_dir() const override { return host_.data_dir; }
    bool before_first_frame() const override { return !started_; }
    void tap_key(int key) override;
    void set_remote_config_source(const std::string& source) override;
    void set_remote_config_latency(double seconds) override { host_.set_remote_config_latency(seconds); }
    void relaunch() override;

private:
    void execute(const std::vector<std::string>& words);
    void frame(double seconds = kFrameSeconds);
    void rebuild(ScriptHost host);

    ScriptHost host_;
    std::filesystem::path script_file_;
    std::filesystem::path script_dir_;
    std::size_t cursor_ = 0;
    bool started_ = false;
    long frames_run_ = 0;   // since the script began, across relaunches
    int line_number_ = 0;   // the line running now
    std::string line_text_;
    std::vector<int> tapped_keys_;
    mutable std::vector<std::string> messages_;
};


}  // namespace engine
