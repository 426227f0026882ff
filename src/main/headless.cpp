#include "main/headless.h"

#include <cstdlib>
#include <unistd.h>
#include <iostream>

#include "engine/application_scripted.h"
#include "engine/data_dir.h"
#include "engine/headless/script_driver.h"
#include "engine/log_sinks.h"
#include "engine/wall_clocks.h"

namespace brickyard {

namespace {

engine::ScriptHost host_for(std::unique_ptr<Game>& game, const GameOptions& options) {
    engine::ScriptHost host;
    host.runtime = &game->runtime();
    host.application = game->scripted_application();
    host.clock = game->manual_clock();
    host.log = game->capture();
    host.data_dir = game->data_dir();
    host.start = [&game] { game->start(); };
    host.set_remote_config_source = [&game](const std::string& source) { game->set_remote_config_source(source); };
    host.relaunch = [&game, options] {
        game.reset();
        game = std::make_unique<Game>(options);
        return host_for(game, options);
    };
    return host;
}

}  // namespace

int run_headless_script(GameOptions options, const std::filesystem::path& script) {
    options.headless = true;
    if (options.data_dir.empty()) options.data_dir = engine::prepare_data_dir();
    auto game = std::make_unique<Game>(options);
    // Relaunches keep the data directory the first start resolved.
    options.data_dir = game->data_dir();
    engine::ScriptDriver driver(host_for(game, options), script);
    return driver.run();
}

int run_play(GameOptions options, const PlayRequest& request) {
    // A screenshot needs the window even without a display, to say what is missing.
    if (window_available() || !request.screenshot.empty()) return run_window(std::move(options), request);
    // Without a display, play runs the tour on a fresh data folder of its own unless one was
    // named, so the consent screen shows every time.
    std::filesystem::path temp;
    if (options.data_dir.empty()) {
        temp = std::filesystem::temp_directory_path() / ("brickyard-tour-" + std::to_string(::getpid()));
        options.data_dir = temp;
    }
    std::filesystem::path tour = (options.assets_dir.empty() ? default_assets_dir() : options.assets_dir) / "scripts" / "tour.script";
    int code = run_headless_script(options, tour);
    if (!temp.empty()) std::filesystem::remove_all(temp);
    return code;
}

}  // namespace brickyard
