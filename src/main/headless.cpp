#include "main/headless.h"

#include <fstream>
#include <iostream>
#include <optional>

#include "engine/application_scripted.h"
#include "engine/headless/script_driver.h"
#include "engine/log_sinks.h"
#include "engine/runtime.h"
#include "engine/wall_clocks.h"
#include "game/interrupt.h"
#include "game/temp_dir.h"
#include "json/bounded_json.h"
#include "sandbox/ads/ad_sandbox.h"

namespace brickyard {

namespace {

// What a script set before the game started; a relaunch applies it again.
struct ScriptOverrides {
    std::optional<std::string> remote_source;
    std::optional<double> remote_latency;
};

// `interrupt_hook` holds the frame hook that stops the run on Ctrl-C; each launch sets its own.
engine::ScriptHost host_for(std::unique_ptr<Game>& game, const GameOptions& options, std::shared_ptr<void>& interrupt_hook,
                            std::shared_ptr<ScriptOverrides> overrides = std::make_shared<ScriptOverrides>()) {
    if (overrides->remote_source) game->set_remote_config_source(*overrides->remote_source);
    if (overrides->remote_latency) game->set_remote_config_latency(*overrides->remote_latency);
    engine::ScriptHost host;
    host.runtime = &game->runtime();
    host.application = game->scripted_application();
    host.clock = game->manual_clock();
    host.log = game->capture();
    host.data_dir = game->data_dir();
    host.start = [&game] { game->start(); };
    host.set_remote_config_source = [&game, overrides](const std::string& source) {
        overrides->remote_source = source;
        game->set_remote_config_source(source);
    };
    host.set_remote_config_latency = [&game, overrides](double seconds) {
        overrides->remote_latency = seconds;
        game->set_remote_config_latency(seconds);
    };
    // The game built anew on the same data directory with `next` options; the ad fills and
    // latencies the script set are the game's, and the new one keeps them.
    auto rebuild = [&game, &interrupt_hook, overrides](const GameOptions& next) {
        interrupt_hook.reset();
        const sandbox::AdOverrides ads = sandbox::ad_overrides();
        game.reset();
        game = std::make_unique<Game>(next);
        sandbox::ad_overrides() = ads;
        return host_for(game, next, interrupt_hook, overrides);
    };
    host.relaunch = [rebuild, options] { return rebuild(options); };
    host.reseed = [rebuild, options](std::uint64_t seed) {
        GameOptions next = options;
        next.seed = seed;
        return rebuild(next);
    };
    host.reinstall = [rebuild, options](const std::filesystem::path& installation) {
        GameOptions next = options;
        next.installation = installation;
        return rebuild(next);
    };
    host.assets_dir = game->options().assets_dir;
    engine::Runtime* runtime = host.runtime;
    interrupt_hook = runtime->add_frame_hook([runtime] {
        if (InterruptGuard::interrupted()) runtime->request_quit();
    });
    return host;
}

}  // namespace

int run_headless_script(GameOptions options, const std::filesystem::path& script,
                        std::function<void(const engine::ScriptFrame&)> after_frame) {
    // Checked before anything is made: a mistyped script name (or a directory, a device, a FIFO)
    // leaves no folder behind. The driver reads and checks every line before the first frame.
    std::string why;
    if (!bounded_json::read_file(script, engine::ScriptDriver::kMaxScriptBytes, why)) {
        std::cerr << "brickyard: the script " << script.string() << " " << why << "\n";
        return 1;
    }
    options.scripted_clock = true;
    options.has_window = false;
    // Without --data-dir a scripted run gets a store of its own, never the player's: scripts
    // delete and overwrite stored settings.
    std::optional<TempDir> temp;
    if (options.data_dir.empty()) {
        temp.emplace("brickyard-headless-");
        options.data_dir = temp->path();
    }
    std::shared_ptr<void> interrupt_hook;
    int code = 0;
    {
        auto game = std::make_unique<Game>(options);
        options.data_dir = game->data_dir();
        engine::ScriptHost host = host_for(game, options, interrupt_hook);
        host.after_frame = std::move(after_frame);
        engine::ScriptDriver driver(std::move(host), script);
        code = driver.run();
        interrupt_hook.reset();
    }
    if (InterruptGuard::interrupted()) {
        std::cerr << "brickyard: interrupted\n";
        return InterruptGuard::exit_code();
    }
    return code;
}

namespace {

// The build list's index of `name`, or -1; `names` gets the list for the error line.
int build_index(const GameOptions& options, const std::string& name, std::string& names) {
    engine::Runtime probe(engine::RuntimeOptions{options.assets_dir.empty() ? default_assets_dir() : options.assets_dir, 1});
    probe.load_build_list();
    for (const std::string& scene : probe.build_list()) names += (names.empty() ? "" : ", ") + scene;
    return probe.build_index_of(name);
}

// Without a display, `play --scene NAME` runs the launch scene's first frame (remote
// configuration, ad start-up, supervisor), opens the scene and plays it for a few seconds.
int run_scene_headless(GameOptions options, const std::string& scene) {
    TempDir dir("brickyard-scene-");
    std::ofstream(dir.path() / "scene.script") << "frames 1\nload-scene \"" << scene << "\"\nexpect scene \"" << scene
                                               << "\"\nwait 5\n";
    return run_headless_script(std::move(options), dir.path() / "scene.script");
}

}  // namespace

int run_play(GameOptions options, const PlayRequest& request) {
    if (!request.first_scene.empty()) {
        std::string names;
        if (build_index(options, request.first_scene, names) < 0) {
            std::cerr << "brickyard: no scene '" << request.first_scene << "' in the build list (" << names << ")\n";
            return 2;
        }
    }
    // A screenshot or a recording needs the window even without a display, to say what is missing.
    if (window_available() || !request.screenshot.empty() || !request.record.empty()) return run_window(std::move(options), request);
    if (!request.first_scene.empty()) return run_scene_headless(std::move(options), request.first_scene);
    // Without a display, play runs the tour; on a data folder of its own unless one was named
    // (run_headless_script makes and removes it), so the consent screen shows every time.
    std::filesystem::path tour = (options.assets_dir.empty() ? default_assets_dir() : options.assets_dir) / "scripts" / "tour.script";
    std::cerr << "brickyard: no display, so the headless tour runs instead (" << tour.string()
              << "): consent, intro, main menu, a banner, an interstitial and a rewarded video, on "
              << (options.data_dir.empty() ? "a fresh data directory" : options.data_dir.string()) << "\n";
    // One result line on standard output, whatever the outcome.
    int code = 1;
    try {
        code = run_headless_script(std::move(options), tour);
    } catch (...) {
        std::cout << "tour failed" << std::endl;
        throw;
    }
    if (code == 0) std::cout << "tour passed" << std::endl;
    else if (InterruptGuard::interrupted()) std::cout << "tour interrupted" << std::endl;
    else std::cout << "tour failed" << std::endl;
    return code;
}

}  // namespace brickyard
