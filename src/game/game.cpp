/*
 * Finds the game's data and assembles one running game from it. The constructor settles the
 * folders, installs the log sinks, loads the installation settings, locks the data folder and
 * builds the runtime with its clock and application services. start() then hands the runtime's
 * queue and clock to the services and loads the first scene, so the remote source and latency can
 * still be replaced between the two steps. Teardown drops the runtime before the services and
 * detaches the log sinks after both.
 */
#include "game/game.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "engine/application_desktop.h"
#include "engine/application_scripted.h"
#include "engine/data_dir.h"
#include "engine/installation.h"
#include "engine/log_sinks.h"
#include "engine/settings_sqlite.h"
#include "engine/wall_clocks.h"
#include "game/ad_services.h"
#include "game/services.h"
#include "game/touch_services.h"
#include "platform/engine/installation.h"
#include "platform/engine/log.h"
#include "world/navigation/tile_cache.h"
#include "world/host_options.h"
#include "world/terrain.h"

namespace brickyard {

// Both caches exist as soon as the struct does; each game given the struct copies the two pointers
// into its world host options.
struct SharedWorldBuilds {
    std::shared_ptr<navigation::TileCache> tiles = std::make_shared<navigation::TileCache>();
    std::shared_ptr<world::ColumnCache> columns = std::make_shared<world::ColumnCache>();
};

std::shared_ptr<SharedWorldBuilds> make_shared_world_builds() { return std::make_shared<SharedWorldBuilds>(); }

namespace {

// The running executable, or nothing when the system does not say.
std::filesystem::path executable_path() {
    // The error_code overload keeps a failed read from throwing; the empty path it yields makes
    // default_assets_dir() skip the installed and build-tree places.
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : exe;
}

// One file stands for the whole asset tree; a missing or unreadable path answers false instead of
// throwing.
bool holds_assets(const std::filesystem::path& dir) {
    std::error_code error;
    return std::filesystem::is_regular_file(dir / "scenes" / "build_list.json", error);
}

// Whether `path` lies under `dir` (both made absolute and normal first).
bool lies_under(const std::filesystem::path& path, const std::filesystem::path& dir) {
    std::error_code error;
    const std::filesystem::path p = std::filesystem::weakly_canonical(path, error);
    const std::filesystem::path d = std::filesystem::weakly_canonical(dir, error);
    if (error) return false;
    // The comparison goes by whole path components, so /a/build holds /a/build/bin/x but not
    // /a/build2/x.
    return std::mismatch(d.begin(), d.end(), p.begin(), p.end()).first == d.end();
}

}  // namespace

// A set but wrong environment variable throws rather than falling through, so a mistyped folder is
// never silently replaced by another one. An empty value counts as unset.
std::filesystem::path default_assets_dir() {
    std::string looked;
    if (const char* env = std::getenv("BRICKYARD_ASSETS_DIR"); env && *env) {
        if (holds_assets(env)) return env;
        throw std::runtime_error(std::string("BRICKYARD_ASSETS_DIR=") + env + " holds no game assets (no scenes/build_list.json)");
    }
    const std::filesystem::path exe = executable_path();
    if (!exe.empty()) {
        std::filesystem::path installed = (exe.parent_path() / BRICKYARD_INSTALLED_ASSETS).lexically_normal();
        if (holds_assets(installed)) return installed;
        looked = installed.string();
        // A developer's build runs on the source tree's assets, and only an executable of that
        // build does: an installed or copied game never reaches back into the source tree.
        if (lies_under(exe, BRICKYARD_BUILD_TREE) && holds_assets(BRICKYARD_SOURCE_ASSETS)) return BRICKYARD_SOURCE_ASSETS;
    }
    // `looked` is empty only when the executable's path is unknown; the message then names no
    // folder.
    throw std::runtime_error("no game assets found" + (looked.empty() ? std::string() : " in " + looked) +
                             "; name them with --assets-dir DIR or BRICKYARD_ASSETS_DIR");
}

namespace {

// Headless runs start every session at the same moment so their logs repeat.
engine::WallTime headless_start_time() {
    using namespace std::chrono;
    // sys_days counts in UTC, so this is 09:00 UTC whatever the machine's time zone.
    return system_clock::time_point(sys_days(year(2026) / June / 1) + hours(9));
}

// A duration setting of the installation: a number of seconds, 0 or more (at most a day).
double installation_seconds(std::string_view key, double fallback, const std::filesystem::path& file) {
    const std::string text = engine::installation_setting(key);
    if (text.empty()) return fallback;
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    // The end pointer rejects trailing text such as "5s", and the negated range test also rejects
    // NaN, which fails both comparisons.
    if (end != text.c_str() + text.size() || !(seconds >= 0 && seconds <= 86400))
        throw engine::InstallationError("installation file " + file.string() + ": \"" + std::string(key) +
                                        "\" must be a number of seconds from 0 to 86400");
    return seconds;
}

}  // namespace

Game::Game(GameOptions options) : options_(std::move(options)) {
    if (options_.assets_dir.empty()) options_.assets_dir = default_assets_dir();
    // Built from assets_dir, so the line above must have filled that in first.
    if (options_.installation.empty()) options_.installation = options_.assets_dir / "installation" / "default.json";
    register_game_types();
    register_script_commands();
    // Without shared builds both cache pointers are null, which leaves the game to build its own
    // columns and tiles.
    world::host_options() = world::HostOptions{options_.draws_world, options_.shared_builds ? options_.shared_builds->tiles : nullptr,
                                               options_.shared_builds ? options_.shared_builds->columns : nullptr};

    capture_ = std::make_shared<engine::CaptureSink>();
    engine::add_log_sink(capture_);
    if (options_.console_log) {
        console_ = std::make_shared<engine::ConsoleSink>(options_.log_level);
        engine::add_log_sink(console_);
    }
    if (!options_.log_file.empty()) {
        file_log_ = std::make_shared<engine::FileSink>(options_.log_file, options_.log_level);
        engine::add_log_sink(file_log_);
    }

    // Must come before the installation settings are read further down.
    engine::set_installation(engine::Installation::load(options_.installation));
    data_dir_ = engine::prepare_data_dir(options_.data_dir);
    // Taken before the settings store opens in the folder, so a second game fails here and not
    // while both are writing.
    data_dir_lock_ = std::make_unique<engine::DataDirLock>(data_dir_);

    runtime_ = std::make_unique<engine::Runtime>(engine::RuntimeOptions{options_.assets_dir, options_.seed});
    runtime_->load_build_list();
    runtime_->validate_assets();
    runtime_->set_settings(std::make_unique<engine::SqliteSettings>(data_dir_));
    runtime_->set_data_dir(data_dir_);
    if (options_.scripted_clock) {
        scripted_app_ = std::make_shared<engine::ScriptedApplication>();
        // The window's links open in the desktop's browser; a headless run only records them.
        if (options_.has_window) scripted_app_->open_addresses_with(std::make_shared<engine::DesktopApplication>());
        runtime_->set_application(scripted_app_);
        // A given clock_start wins over the fixed headless moment.
        manual_clock_ = std::make_shared<engine::ManualWallClock>(options_.clock_start.value_or(headless_start_time()),
                                                                  options_.local_offset);
        runtime_->set_clock(manual_clock_);
    } else {
        runtime_->set_application(std::make_shared<engine::DesktopApplication>());
    }
    touch_kit_ = install_touch_kit(*runtime_, options_.assets_dir);
    // A relative source names a file beside the installation file that gives it.
    remote_source_ = engine::resolve_asset_path(engine::installation_setting("remote_config_source"),
                                                std::filesystem::absolute(options_.installation).parent_path());
    // The member's present value, 0.05, serves as the fallback when the installation has no such
    // setting.
    remote_latency_ = installation_seconds("remote_config_latency_seconds", remote_latency_, options_.installation);
    // Seconds become whole milliseconds, rounded to the nearest: 2.5 gives 2500.
    fetch_deadline_ = std::chrono::milliseconds(std::llround(
        1000 * installation_seconds("remote_config_deadline_seconds", 10.0, options_.installation)));
}

Game::~Game() {
    // Components go first: their teardown may still reach the services.
    runtime_.reset();
    services_.reset();
    touch_kit_.reset();
    // Null entries are the console and file sinks that the options left off. Detaching comes this
    // late so that lines logged during the teardown above still reach the sinks.
    for (const std::shared_ptr<engine::LogSink>& sink : {std::shared_ptr<engine::LogSink>(capture_), console_, file_log_})
        if (sink) engine::remove_log_sink(sink);
}

void Game::set_remote_config_source(std::string source) { remote_source_ = std::move(source); }

void Game::start() {
    ServiceOptions services;
    services.queue = runtime_->queue();
    services.data_dir = data_dir_;
    services.remote_source = remote_source_;
    services.seed = options_.seed;
    services.clock = runtime_->clock_ptr();
    services.assets_dir = options_.assets_dir;
    services.fetch_deadline = fetch_deadline_;
    if (options_.scripted_clock) {
        // The closure keeps a bare pointer, so it may be called only while the runtime lives.
        // Without the scripted clock it stays empty, and the ad services below receive it empty
        // too.
        engine::Runtime* runtime = runtime_.get();
        services.script_clock = [runtime] { return runtime->unscaled_time(); };
        services.fetch_latency = remote_latency_;
    }
    services_ = start_services(services);
    AdServiceOptions ad_options{options_.assets_dir, data_dir_, {}, options_.seed, !options_.has_window, true, services.script_clock};
    // The pair keeps the earlier services alive beside the ad services under one pointer. Its
    // second member is destroyed first, so the ad services are released before the others.
    services_ = std::make_shared<std::pair<std::shared_ptr<void>, std::shared_ptr<AdServices>>>(services_, start_ad_services(*runtime_, ad_options));
    // Comes last so that the scene's components start with the services already running.
    runtime_->load_scene_now(0);
}

}  // namespace brickyard
