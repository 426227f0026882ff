#include "main/cli.h"

#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/headless/script_driver.h"
#include "engine/installation.h"
#include "engine/scene_loader.h"
#include "main/game.h"
#include "main/headless.h"
#include "main/simulate.h"

namespace brickyard {

namespace {

constexpr const char* kUsage =
    "usage:\n"
    "  brickyard play [--installation F] [--data-dir D] [--scene NAME] [--seed N] [--screenshot FILE --after SECONDS]\n"
    "  brickyard headless --script FILE [--data-dir DIR] [--installation FILE] [--seed N] [--log FILE]\n";

struct Args {
    std::map<std::string, std::string> values;
    std::optional<std::string> error;
};

// Parses "--name value" pairs; every name must be one of `allowed`.
Args parse(int argc, char** argv, int from, const std::vector<std::string>& allowed) {
    Args args;
    for (int i = from; i < argc; ++i) {
        std::string name = argv[i];
        if (name.rfind("--", 0) != 0 || std::find(allowed.begin(), allowed.end(), name.substr(2)) == allowed.end()) {
            args.error = "unknown option '" + name + "'";
            return args;
        }
        if (i + 1 >= argc) {
            args.error = "option '" + name + "' needs a value";
            return args;
        }
        args.values[name.substr(2)] = argv[++i];
    }
    return args;
}

std::optional<std::uint64_t> parse_seed(const Args& args) {
    auto it = args.values.find("seed");
    if (it == args.values.end()) return 1;
    try {
        std::size_t used = 0;
        unsigned long long seed = std::stoull(it->second, &used);
        if (used != it->second.size()) return std::nullopt;
        return seed;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<double> parse_seconds(const std::string& text) {
    try {
        std::size_t used = 0;
        double seconds = std::stod(text, &used);
        if (used != text.size() || !(seconds >= 0) || seconds > 1e6) return std::nullopt;
        return seconds;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

GameOptions game_options(const Args& args, std::uint64_t seed) {
    GameOptions options;
    auto get = [&](const char* key) {
        auto it = args.values.find(key);
        return it == args.values.end() ? std::string() : it->second;
    };
    options.data_dir = get("data-dir");
    options.installation = get("installation");
    options.log_file = get("log");
    options.seed = seed;
    return options;
}

int usage_error(const std::string& message) {
    std::cerr << "brickyard: " << message << "\n" << kUsage;
    return 2;
}

}  // namespace

int run_cli(int argc, char** argv) {
    if (argc < 2) return usage_error("no command given");
    std::string command = argv[1];
    try {
        if (command == "headless") {
            Args args = parse(argc, argv, 2, {"script", "data-dir", "installation", "seed", "log"});
            if (args.error) return usage_error(*args.error);
            if (!args.values.count("script")) return usage_error("headless needs --script FILE");
            auto seed = parse_seed(args);
            if (!seed) return usage_error("--seed takes a whole number");
            return run_headless_script(game_options(args, *seed), args.values["script"]);
        }
        if (command == "simulate") return run_simulate(argc, argv);
        if (command == "play") {
            Args args = parse(argc, argv, 2, {"data-dir", "installation", "scene", "seed", "log", "screenshot", "after"});
            if (args.error) return usage_error(*args.error);
            auto seed = parse_seed(args);
            if (!seed) return usage_error("--seed takes a whole number");
            PlayRequest request;
            if (args.values.count("scene")) request.first_scene = args.values["scene"];
            if (args.values.count("screenshot") != args.values.count("after"))
                return usage_error("--screenshot FILE and --after SECONDS go together");
            if (args.values.count("screenshot")) {
                auto after = parse_seconds(args.values["after"]);
                if (!after) return usage_error("--after takes a number of seconds, 0 or more");
                request.screenshot = args.values["screenshot"];
                request.screenshot_after = *after;
            }
            return run_play(game_options(args, *seed), request);
        }
        if (command == "--help" || command == "help") {
            std::cout << kUsage;
            return 0;
        }
        return usage_error("unknown command '" + command + "'");
    } catch (const engine::SceneError& e) {
        std::cerr << "brickyard: bad scene data: " << e.what() << "\n";
    } catch (const engine::InstallationError& e) {
        std::cerr << "brickyard: bad installation settings: " << e.what() << "\n";
    } catch (const std::exception& e) {
        std::cerr << "brickyard: " << e.what() << "\n";
    }
    return 1;
}

}  // namespace brickyard
