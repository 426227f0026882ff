// The game assembled: the engine runtime with its services, the remote configuration, analytics
// and ad networks, and every component type registered. The window, the headless driver, the
// simulator and tests all start the game through this.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/runtime.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/game_local.h"

namespace engine {
class CaptureSink;
class ScriptedApplication;
class ManualWallClock;
class Installation;
class DataDirLock;
}  // namespace engine

namespace brickyard {

struct SharedWorldBuilds;

struct GameOptions {
    std::filesystem::path assets_dir;     // empty: default_assets_dir()
    std::filesystem::path data_dir;       // empty: the per-user data directory
    std::filesystem::path installation;   // empty: assets/installation/default.json
    std::uint64_t seed = 1;
    // The game runs on the script clock: scripted application services (the reachability and
    // memory size the run sets), a wall clock that advances with the frames, and services timed
    // on frame time (remote-config latency, ad sandbox, supervisor), so a script repeats the run
    // exactly. Headless runs, the simulator and the window all do; false only for a test that
    // wants the desktop's real clock and services.
    bool scripted_clock = true;
    // A window shows the game: full-screen ads wait for the player to close them (without one
    // they close themselves after their view time).
    bool has_window = false;
    // Where the script clock's wall time starts (and the local time's offset from UTC); empty:
    // 2026-06-01 09:00 UTC, so headless runs repeat their logs.
    std::optional<engine::WallTime> clock_start;
    std::chrono::seconds local_offset{0};
    bool console_log = true;
    std::filesystem::path log_file;
    // The lowest level the console and the log file write; the game's own capture (what a
    // script's expect log reads) keeps every line.
    engine::LogLevel log_level = engine::LogLevel::Info;
    // False: nothing draws the game's worlds (the simulator's sessions): they build no render
    // meshes and spread no light; what the game does is the same.
    bool draws_world = true;
    // Generated columns and navigation tiles built by other games on the same terrain, shared
    // with them (the simulator's sessions); none: the game builds its own. The same world
    // either way.
    std::shared_ptr<SharedWorldBuilds> shared_builds;
};

// Caches for GameOptions::shared_builds, safe to share between games on any threads.
std::shared_ptr<SharedWorldBuilds> make_shared_world_builds();

// Every component type of the game, registered once for the process (later calls return at
// once; safe from any thread).
void register_game_types();
// Every script command of the game's parts (world, player, screens, ads, touch kit, ...) beside
// the driver's own, registered once for the process (later calls return at once; safe from any
// thread). A game registers them when it is built, as it does its types.
void register_script_commands();

// A game owns everything it runs on: its runtime, services, log sinks, installation and the rest
// of its per-game values (platform/game_local.h), the class-wide fields of the game's types among
// them, so a new game starts from their defaults. It is built, run and destroyed on one thread,
// which sees that game's values for the game's life. Games on different threads do not meet, so
// each thread may run one game at a time.
class Game {
public:
    // Builds the runtime and checks every scene and template. Throws engine::SceneError or
    // engine::InstallationError (bad data files), engine::DataDirBusy (another game runs on the
    // data directory) and std::runtime_error (no data directory).
    explicit Game(GameOptions options);
    ~Game();

    // "unreachable", an http(s) address or a file path; must come before start().
    void set_remote_config_source(std::string source);
    // Headless: how long a fetch takes on the script clock (default: the installation's
    // "remote_config_latency_seconds", else 0.05 s); must come before start().
    void set_remote_config_latency(double seconds) { remote_latency_ = seconds; }
    // The source and latency the start will use.
    const std::string& remote_config_source() const { return remote_source_; }
    double remote_config_latency() const { return remote_latency_; }
    // Starts the services and loads the first scene.
    void start();

    engine::Runtime& runtime() { return *runtime_; }
    const std::filesystem::path& data_dir() const { return data_dir_; }
    const GameOptions& options() const { return options_; }
    std::shared_ptr<engine::CaptureSink> capture() const { return capture_; }
    // On the script clock only (nullptr otherwise).
    engine::ScriptedApplication* scripted_application() const { return scripted_app_.get(); }
    engine::ManualWallClock* manual_clock() const { return manual_clock_.get(); }

private:
    // First member: every other one is made and destroyed inside the game's own values.
    platform::OwnGameLocals own_;
    GameOptions options_;
    std::filesystem::path data_dir_;
    // Held until the runtime, its store and the services are gone: nothing writes the folder after.
    std::unique_ptr<engine::DataDirLock> data_dir_lock_;
    std::string remote_source_;
    double remote_latency_ = 0.05;
    std::chrono::milliseconds fetch_deadline_{10000};
    std::shared_ptr<engine::CaptureSink> capture_;
    std::shared_ptr<engine::LogSink> console_;
    std::shared_ptr<engine::LogSink> file_log_;
    std::shared_ptr<engine::ScriptedApplication> scripted_app_;
    std::shared_ptr<engine::ManualWallClock> manual_clock_;
    std::shared_ptr<void> services_;   // keeps the started services alive until the runtime is gone
    std::shared_ptr<void> touch_kit_;
    std::unique_ptr<engine::Runtime> runtime_;
};

// Where the game's data is when no --assets-dir names it: $BRICKYARD_ASSETS_DIR; else the
// installed layout beside the executable (PREFIX/bin/brickyard reads PREFIX/share/brickyard);
// else, for an executable of the build tree, the source tree's assets/. Throws
// std::runtime_error saying where it looked when none holds the game's data.
std::filesystem::path default_assets_dir();

}  // namespace brickyard
