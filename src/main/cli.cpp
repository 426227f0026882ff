/*
 * Turns the command line into a run of the game, of a headless script or of the ad simulator, and
 * the outcome into an exit code. run_cli first declares the subcommands with their options bound
 * to local variables, then parses, and then copies those variables into the option structs of the
 * chosen run. Validators look at an option's text during the parse, so malformed text ends the
 * process with code 2 before a run begins. Presses, pad plans and log levels are parsed twice:
 * once to check them, and again after the parse to get the value. Failures of a run arrive as
 * exceptions and become messages on standard error at the end of run_cli.
 */
#include "main/cli.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/installation.h"
#include "engine/log_sinks.h"
#include "engine/scene_loader.h"
#include "game/game.h"
#include "main/headless.h"
#include "main/window_replay.h"
#include "game/interrupt.h"
#include "platform/engine/version.h"
#include "simulator/sweep.h"
#include "simulator/simulate.h"

namespace brickyard {

namespace {

// Number checks run on the option's text before CLI11 converts it: its own conversion takes
// "-3" for an unsigned seed (wrapping it) and clamps numbers too large for the type.
CLI::Validator whole_number(unsigned long long min, unsigned long long max) {
    // CLI11 takes an empty string from a validator as success and other text as the error message.
    // The bounds are captured by value because the lambda runs long after this function has
    // returned.
    return CLI::Validator(
        [min, max](std::string& text) -> std::string {
            // Stays 0 when nothing could be converted, so the tests below also look at `error` and
            // `end`.
            unsigned long long v = 0;
            // For an unsigned target from_chars accepts no sign and no leading space, and it
            // reports overflow in `error` rather than clamping.
            auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
            const std::string range = std::to_string(min) + " to " + std::to_string(max);
            // from_chars stops quietly at the first character it can't use: "12x" gives 12 without
            // an error, and the comparison of `end` is what refuses it. With a range of 1 to
            // 100000, "0" converts but falls below `min`, and "100001" is above `max`.
            if (text.empty() || error != std::errc() || end != text.data() + text.size() || v < min || v > max)
                return "takes a whole number from " + range + ", seen '" + text + "'";
            return {};
        },
        "", "whole number");
}

// A finite number from `min` (or just above it, when `min_allowed` is false) to `max`.
CLI::Validator number_in(double min, bool min_allowed, double max, const std::string& what) {
    // Captures by copy, `what` included, since the validator outlives the arguments.
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            // Stays null for empty text, which the test below refuses. strtod itself would answer
            // 0 for "" with `end` on the terminator, and an empty value would pass as zero.
            char* end = nullptr;
            const double v = text.empty() ? NAN : std::strtod(text.c_str(), &end);
            // With `min_allowed` false the bound itself is refused: for a minimum of 0, "0" fails
            // and "0.001" passes.
            const bool low = min_allowed ? v < min : v <= min;
            // isfinite is needed beside the range test: strtod reads "nan", and a NaN compares
            // false with both bounds, so it would get through. `end` must be at the terminator, or
            // "5s" would count as 5.
            if (!end || *end != '\0' || !std::isfinite(v) || low || v > max)
                return "takes " + what + " from " + (min_allowed ? "" : "more than ") + CLI::detail::to_string(min) + " to " +
                       CLI::detail::to_string(max) + ", seen '" + text + "'";
            return {};
        },
        "", what);
}

// The range covers the whole 64-bit type, so it turns no number away by itself. What this check
// refuses is a sign, trailing characters or a number that doesn't fit.
const CLI::Validator kSeed = whole_number(0, UINT64_MAX);

// "PATH@SECONDS,PATH@SECONDS...", times from 0 to 1e6 and in order; nothing when malformed.
std::optional<std::vector<PlannedPress>> parse_presses(const std::string& text) {
    // Filled in the order of the text; the order check below compares each new time with the last
    // one stored here.
    std::vector<PlannedPress> presses;
    std::stringstream list(text);
    // getline yields no item after a trailing comma, so "a@1," is one press. An empty item in the
    // middle, as in "a@1,,b@2", has no '@' and makes the whole text malformed.
    for (std::string item; std::getline(list, item, ',');) {
        const std::size_t at = item.rfind('@');
        if (at == std::string::npos || at == 0) return std::nullopt;
        const std::string time = item.substr(at + 1);
        char* end = nullptr;
        // As in number_in, empty text must not reach strtod, which would read "Menu/Play@" as a
        // press at 0 seconds.
        const double seconds = time.empty() ? NAN : std::strtod(time.c_str(), &end);
        if (!end || *end != '\0' || !std::isfinite(seconds) || seconds < 0 || seconds > 1e6) return std::nullopt;
        // Equal times are allowed and keep their order: "a@1,b@1" passes, while "a@2,b@1" is
        // refused.
        if (!presses.empty() && seconds < presses.back().after) return std::nullopt;
        presses.push_back({item.substr(0, at), seconds});
    }
    // Reached with no presses when the text is empty, which counts as malformed rather than as an
    // empty plan.
    if (presses.empty()) return std::nullopt;
    return presses;
}

// Drops the parsed list and keeps just the verdict. run_cli parses the same text again and
// dereferences the result unchecked, which holds because this validator has accepted it; both must
// go on using the same parser.
const CLI::Validator kPresses(
    [](std::string& text) -> std::string {
        return parse_presses(text) ? std::string() : "takes PATH@SECONDS[,PATH@SECONDS...] in time order, seen '" + text + "'";
    },
    "", "PATH@SECONDS,...");

// Shared by the game commands, through GameArgs, and by simulate. CLI11 keeps a reference to
// `assets_dir` and writes it during the parse, so the string must live until then. It stays empty
// when the option isn't given, and the directory check doesn't run in that case.
void add_assets_dir_option(CLI::App& command, std::string& assets_dir) {
    command.add_option("--assets-dir", assets_dir,
                       "The game's data (scenes, sounds, installation...); default: $BRICKYARD_ASSETS_DIR, else the "
                       "PREFIX/share/brickyard of an installed PREFIX/bin/brickyard, else the source tree's assets/ for a build")
        ->type_name("DIR")
        ->check(CLI::ExistingDirectory);
}

// The options that play and headless have in common. add_to hands CLI11 references to these
// members, so the object must neither move nor die before the parse is over; options() gives the
// command line's values only after it.
struct GameArgs {
    std::string data_dir, installation, log, log_level = "info", assets_dir;
    bool quiet = false;
    std::uint64_t seed = 1;

    // `data_dir_default` says what the command uses without --data-dir.
    void add_to(CLI::App& command, const std::string& data_dir_default) {
        command.add_option("--data-dir", data_dir, "Stored settings and caches; default: " + data_dir_default)
            ->type_name("DIR");
        command.add_option("--installation", installation, "Installation settings; default: assets/installation/default.json")
            ->type_name("FILE");
        add_assets_dir_option(command, assets_dir);
        command.add_option("--seed", seed, "Seed of the sandbox ad networks and the game's randomness")
            ->type_name("N")
            ->check(kSeed)
            ->capture_default_str();
        command.add_option("--log", log, "Also write the game's log to this file")->type_name("FILE");
        // The pointer is kept so that --quiet can exclude this option.
        CLI::Option* level = command.add_option("--log-level", log_level,
                                                "Lowest level the console and --log write: info, warning or error; "
                                                "each line names its category (ads, world, engine, ...)")
                                 ->type_name("LEVEL")
                                 ->check(CLI::Validator(
                                     [](std::string& text) -> std::string {
                                         // Besides refusing bad names, this makes the unchecked
                                         // dereference in options() hold. The default "info"
                                         // doesn't pass through here, so a changed default has to
                                         // be a name parse_log_level knows.
                                         return engine::parse_log_level(text) ? std::string()
                                                                              : "takes info, warning or error, seen '" + text + "'";
                                     },
                                     "", "LEVEL"))
                                 ->capture_default_str();
        // Giving both options is a parse error, so options() never has to choose between two
        // explicit wishes.
        command.add_flag("--quiet", quiet, "Log errors only (as --log-level error)")->excludes(level);
    }

    // Call after the parse; before it, this returns the defaults.
    GameOptions options() const {
        GameOptions o;
        o.data_dir = data_dir;
        o.installation = installation;
        o.assets_dir = assets_dir;
        o.log_file = log;
        // --quiet comes first because `log_level` still holds its default text then.
        o.log_level = quiet ? engine::LogLevel::Error : *engine::parse_log_level(log_level);
        o.seed = seed;
        return o;
    }
};

// A task of a Slurm array job plays its shard: the array's tasks in order, whatever their ids.
std::optional<sim::Shard> slurm_array_shard() {
    const char* id = std::getenv("SLURM_ARRAY_TASK_ID");
    const char* count = std::getenv("SLURM_ARRAY_TASK_COUNT");
    const char* min = std::getenv("SLURM_ARRAY_TASK_MIN");
    // Without an id and a count this is no array task, and the run isn't split. The minimum may be
    // absent and then counts as 0.
    if (!id || !count) return std::nullopt;
    // True when the whole text is a number: from_chars must have stopped at the end of the text,
    // so "3a" and "" fail.
    auto whole = [](const char* text, long long& out) {
        const std::string_view s(text);
        return !s.empty() && std::from_chars(s.data(), s.data() + s.size(), out).ptr == s.data() + s.size();
    };
    long long task = 0, tasks = 0, first = 0;
    // Thrown inside run_cli's second try block, which turns it into exit code 2 like a bad option.
    if (!whole(id, task) || !whole(count, tasks) || (min && !whole(min, first)))
        throw sim::SimulationInputError("SLURM_ARRAY_TASK_ID, _COUNT or _MIN is not a whole number");
    // Shard indices start at 0, array ids need not. For ids 5 to 8, task 7 has a minimum of 5 and
    // a count of 4 and becomes "2/4". The text goes through the same parser as --shard, so both
    // follow the same rules.
    return sim::parse_shard(std::to_string(task - first) + "/" + std::to_string(tasks));
}

}  // namespace

// Exit codes: 0 for help and version, 2 for a bad command line or bad simulation input, the
// guard's own code after an interrupt, 1 for other exceptions, else what the chosen run returns.
// The variables bound to options below must be declared before the parse and outlive it, since
// CLI11 writes through references.
int run_cli(int argc, char** argv) {
    CLI::App app("Brickyard: a voxel sandbox game, its screens and its ads.", "brickyard");
    // Exactly one command. The dispatch at the end relies on it: what is not play, headless or
    // simulate-merge must be simulate.
    app.require_subcommand(1, 1);
    app.set_version_flag("--version", "brickyard " + std::string(engine::app_version()), "Print the version and exit");
    app.footer("Run `brickyard COMMAND --help` for a command's options. Results go to standard output, "
               "diagnostics to standard error.");

    GameArgs play_args;
    PlayRequest request;
    // Kept apart from the request and copied over only when a screenshot was asked for.
    double after = 0;
    CLI::App* play = app.add_subcommand("play", "Play in a window; without a display, run the headless tour");
    play_args.add_to(*play, "the per-user data directory (the tour: a fresh temporary one)");
    play->add_option("--scene", request.first_scene, "Open this scene of the build list first")
        ->type_name("NAME")
        ->check(CLI::Validator([](std::string& name) { return name.empty() ? std::string("a scene name is needed") : std::string(); }, ""));
    CLI::Option* screenshot = play->add_option("--screenshot", request.screenshot, "Write a PNG of the window and quit")->type_name("FILE");
    CLI::Option* after_option =
        play->add_option("--after", after, "Seconds of game time before the screenshot (the run steps 1/60 s a frame)")->type_name("SECONDS")->check(number_in(0, true, 1e6, "seconds"));
    std::string presses;
    play->add_option("--press", presses, "Click these buttons by object path at these seconds of game time (the run steps 1/60 s a frame), as the mouse would")
        ->type_name("PATH@SECONDS,...")
        ->check(kPresses);
    play->add_flag("--debug-overlay", request.debug_overlay, "Start with the debug overlay (F3) shown");
    play->add_option("--record", request.record,
                     "Write the session to FILE as a headless script while it runs; `brickyard headless --script FILE` replays it")
        ->type_name("FILE");
    std::string pad_plan;
    play->add_option("--pad", pad_plan,
                     "Play these controls of a virtual gamepad at these seconds: BUTTON@S presses, CONTROL=VALUE@S holds")
        ->type_name("CONTROL[=VALUE]@SECONDS,...")
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                return parse_pad_plan(text) ? std::string()
                                            : "takes BUTTON@SECONDS or CONTROL=VALUE@SECONDS (-1..1), comma-separated in "
                                              "time order, seen '" + text + "'";
            },
            "", "PAD"));
    // The two options need each other, so giving one alone is a parse error and a screenshot is
    // never taken without a chosen time.
    screenshot->needs(after_option);
    after_option->needs(screenshot);
    // Must be declared after the options it excludes: CLI11 looks the names up at once and throws
    // for one that doesn't exist yet. The common options (--data-dir, --seed, --log and so on) are
    // not excluded and still reach the replay.
    std::string replay;
    play->add_option("--replay", replay,
                     "Show this headless script (a recording, or any script) in the window at its own pace, run as "
                     "`headless --script` runs it: Space pauses and resumes, Right steps one frame while paused, "
                     "Escape or closing the window stops; exit code 0 when every line passed")
        ->type_name("FILE")
        ->excludes("--scene")
        ->excludes(screenshot)
        ->excludes(after_option)
        ->excludes("--press")
        ->excludes("--pad")
        ->excludes("--debug-overlay")
        ->excludes("--record");
    play->footer("Without --data-dir the window uses the per-user data directory, and the tour and --replay a fresh "
                 "one of their own.");

    // A second GameArgs rather than a shared one, so that headless has its own bindings and its
    // own help text for the data directory.
    GameArgs headless_args;
    std::string script;
    CLI::App* headless = app.add_subcommand("headless", "Run a script against the game without a window");
    headless->add_option("--script", script, "The script to run (see README.md for its commands)")->type_name("FILE")->required();
    headless_args.add_to(*headless, "a fresh temporary directory, removed when the run ends");
    headless->footer("Without --data-dir the run uses a fresh temporary data directory, removed when it ends, so a "
                     "script never touches the player's store. Exit code 0 when every line passed, 1 otherwise.");

    // This variable has the same name as the namespace `sim`. A name in front of `::` is looked up
    // among namespaces and types only, so sim::parse_shard below still finds the namespace.
    SimulateOptions sim;
    std::string remote_config, profile, player, out, sim_assets_dir;
    CLI::App* simulate = app.add_subcommand("simulate", "Run the ad-policy simulator over headless sessions");
    add_assets_dir_option(*simulate, sim_assets_dir);
    simulate->add_option("--remote-config", remote_config, "Remote configuration; default: the bundled one")->type_name("FILE");
    simulate->add_option("--profile", profile, "Sandbox ad behaviour profile; default: the bundled one")->type_name("FILE");
    simulate->add_option("--player", player, "Player model; default: the bundled assets/simulator/player.json")->type_name("FILE");
    // Two spellings of one option; both write `sim.players`.
    simulate->add_option("--players,--sessions", sim.players,
                         "Players per configuration; the same players (indices and seeds) play every configuration")
        ->type_name("N")
        ->check(whole_number(1, 100000))
        ->capture_default_str();
    simulate->add_option("--sessions-per-player", sim.sessions_per_player,
                         "Sessions of each player, a day apart, in one data directory (a returning player); "
                         "0: as many and as far apart as the player model says")
        ->type_name("K")
        ->check(whole_number(0, 1000))
        ->capture_default_str();
    simulate->add_option("--minutes", sim.minutes, "Minutes per session; 0: the lengths the player model draws")
        ->type_name("M")
        ->check(number_in(0, true, 24 * 60, "minutes"))
        ->capture_default_str();
    simulate->add_option("--seed", sim.seed, "Seed of the run: every player's random streams derive from it")
        ->type_name("S")
        ->check(kSeed)
        ->capture_default_str();
    simulate->add_option("--threads", sim.threads, "Players played at once; default: one per hardware thread")
        ->type_name("N")
        ->check(whole_number(1, 4096));
    simulate->add_option("--out", out, "Also write report.txt, report.html, sessions.csv, events.csv, sweep.csv and timeline PNGs here")
        ->type_name("DIR");
    // A vector option would go on taking the arguments after it; expected(1) limits each --sweep
    // to a single one, and TakeAll gathers the repeats instead of refusing them.
    simulate
        ->add_option("--sweep", sim.sweeps,
                     "Sweep a key over values; repeat for a grid of every combination. KEY is a remote key (AdInter), "
                     "profile:/json/pointer (profile:/admob/formats/interstitial/fill) or setting:NAME (setting:ConsentAd)")
        ->type_name("KEY=v1,v2,...")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                try {
                    // The result is dropped; this call is made for its exception, so that a bad
                    // sweep is refused during the parse.
                    sim::parse_sweep(text);
                } catch (const sim::SimulationInputError& e) {
                    // CLI11 names the option itself.
                    const std::string message = e.what();
                    // rfind with position 0 tests for a prefix, and 8 is the length of "--sweep "
                    // with its space. Without the cut the option would be named twice in the
                    // message.
                    return message.rfind("--sweep ", 0) == 0 ? message.substr(8) : message;
                }
                return {};
            },
            "", "sweep"));
    // Collected like --sweep, but without a validator: the texts go to run_simulate as they were
    // typed.
    simulate
        ->add_option("--limit", sim.limits,
                     "Rank only configurations whose player mean meets this; repeatable (time_in_ads<0.15, forced_ads_per_min<=0.5)")
        ->type_name("MEASURE<VALUE")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    simulate->add_flag("--minimise,--minimize", sim.minimise, "Rank by the lowest objective (as does -MEASURE)");
    simulate->add_flag("--allow-faults", sim.allow_faults,
                       "Rank configurations whose never-counters fired (two full-screen ads at once, ...); by default they are not ranked");
    simulate->add_option("--objective", sim.objective, "Measure to rank configurations by, higher first; -MEASURE for lower first")
        ->type_name("MEASURE")
        ->capture_default_str();
    // Empty means not given, and then the Slurm variables are asked. The text isn't checked by the
    // parse but by parse_shard, after it.
    std::string shard;
    simulate->add_option("--shard", shard,
                         "Play shard I of N (I from 0 to N-1) of the players of every configuration and write a partial "
                         "result under --out for simulate-merge; default: the Slurm array task's when run as one")
        ->type_name("I/N");
    simulate->add_option("--events", sim.events, "What events.csv holds: all sessions, one player in ten (sampled), or none")
        ->type_name("all|sampled|none")
        ->check(CLI::IsMember({"all", "sampled", "none"}))
        ->capture_default_str();
    simulate->footer("The report goes to standard output, progress to standard error. A bad --sweep, --limit or "
                     "--objective is refused with exit code 2 before any session runs.");

    // "inputs" has no dashes, so CLI11 treats it as positional: the bare arguments after the
    // command land here, and at least one is required.
    std::vector<std::string> merge_inputs;
    std::string merge_out;
    CLI::App* merge = app.add_subcommand("simulate-merge", "Merge the partial results of every shard of one simulate run");
    merge->add_option("inputs", merge_inputs, "Partial result files, or folders holding partial-*.jsonl")
        ->type_name("DIR...")
        ->required();
    merge->add_option("--out", merge_out, "Write report.txt, report.html, sessions.csv, events.csv, sweep.csv and timeline PNGs here")
        ->type_name("DIR");
    merge->footer("The report is the one a single run of all players writes, byte for byte but for the machine time "
                  "(the shards' sum). A shard of another run, a shard given twice, a missing or incomplete shard is "
                  "refused with exit code 2, naming the file.");

    // Parsing has a try block of its own, because its failures also print the help, which would be
    // noise after a failed run.
    try {
        // CLI11 would only say that a command is required, for an unknown command and for an
        // unknown option before any command alike.
        if (argc > 1) {
            const std::string first = argv[1];
            // Cuts off a value, so that "--seed=5" is reported as '--seed'.
            const std::string name = first.substr(0, first.find('='));
            // With a filter, get_subcommands searches the declared commands; without one it lists
            // those already parsed, and none are at this point. An empty first argument is no
            // command name either and is refused here.
            if (first[0] != '-' && app.get_subcommands([&](CLI::App* command) { return command->check_name(first); }).empty())
                throw CLI::ParseError("unknown command '" + first + "'", CLI::ExitCodes::ExtrasError);
            // These three are the options that may stand before a command; parse handles them
            // below by throwing CallForHelp or CallForVersion.
            if (first[0] == '-' && name != "-h" && name != "--help" && name != "--version")
                throw CLI::ParseError("unknown option '" + name + "' (options follow the command: brickyard COMMAND --help)",
                                      CLI::ExitCodes::ExtrasError);
        }
        // Runs the validators and fills the bound variables. Nothing above may read them, and
        // everything below may.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        // This handler and the next must stand before the one for ParseError, which is a base
        // class of both and would turn a request for help into exit code 2. After `brickyard play
        // --help`, help() prints the text of play.
        std::cout << app.help();
        return 0;
    } catch (const CLI::CallForVersion& e) {
        std::cout << e.what() << "\n";
        return 0;
    } catch (const CLI::ParseError& e) {
        // Goes to standard error with the help, so a script reading standard output sees no text
        // from a refused command line.
        std::cerr << "brickyard: " << e.what() << "\n" << app.help();
        return 2;
    }

    // Declared outside the try block so that it is still alive in the handlers below, which ask
    // whether the run was interrupted.
    InterruptGuard interrupts;
    try {
        // An App reads as true when its command was on the command line.
        if (*play) {
            GameOptions options = play_args.options();
            if (!request.screenshot.empty()) request.screenshot_after = after;
            // The dereferences here and on the next line hold because the validators have accepted
            // the same text with the same parsers.
            if (!presses.empty()) request.presses = *parse_presses(presses);
            if (!pad_plan.empty()) request.pad = *parse_pad_plan(pad_plan);
            // The request isn't passed on: the excludes of --replay have made sure that its
            // options were not given.
            if (!replay.empty()) return run_window_replay(options, replay);
            return run_play(options, request);
        }
        if (*headless) return run_headless_script(headless_args.options(), script);
        if (*merge) {
            std::vector<std::filesystem::path> inputs(merge_inputs.begin(), merge_inputs.end());
            return run_simulate_merge(inputs, merge_out);
        }
        // An explicit --shard wins, and the environment isn't read at all then, so a malformed
        // Slurm variable matters only without it.
        if (!shard.empty()) sim.shard = sim::parse_shard(shard);
        else if (std::optional<sim::Shard> task = slurm_array_shard()) {
            sim.shard = *task;
            // Said on standard error, since the report goes to standard output.
            std::cerr << "brickyard: shard " << task->index << "/" << task->count << " of the Slurm array job\n";
        }
        // An option that wasn't given is passed on as an empty value.
        sim.remote_config = remote_config;
        sim.profile = profile;
        sim.player = player;
        sim.out = out;
        sim.assets_dir = sim_assets_dir;
        return run_simulate(sim);
    } catch (const sim::SimulationInputError& e) {
        // Bad input found after the parse gets the same code as a bad command line, so a caller
        // can tell it from a run that failed.
        std::cerr << "brickyard: " << e.what() << "\n";
        return 2;
    } catch (const engine::SceneError& e) {
        // The first matching handler wins, so the specific types stand before std::exception. This
        // one and the next don't return and end in the 1 at the bottom.
        std::cerr << "brickyard: bad scene data: " << e.what() << "\n";
    } catch (const engine::InstallationError& e) {
        std::cerr << "brickyard: bad installation settings: " << e.what() << "\n";
    } catch (const std::exception& e) {
        // An exception that ends an interrupted run is reported as the interrupt: its own message
        // is dropped and the guard supplies the exit code.
        if (InterruptGuard::interrupted()) {
            std::cerr << "brickyard: interrupted\n";
            return InterruptGuard::exit_code();
        }
        std::cerr << "brickyard: " << e.what() << "\n";
    }
    return 1;
}

}  // namespace brickyard
