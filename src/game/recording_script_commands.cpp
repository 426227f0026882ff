/*
 * Replays a recorded session: each handler checks its words, throws ScriptFailure on bad input and
 * then acts on the script context. `seed`, `installation`, `remote-config` and `clock start` set
 * up the run and are refused once a frame has run, while `frame`, `slider` and `load-scene now`
 * first make sure the game has started. File names from the script pass through `asset_file`,
 * which keeps them inside the assets folder. The two wall time functions convert between text and
 * clock values, and `clock start` reads its moment through one of them.
 */
#include "game/recording_script_commands.h"

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "engine/headless/script_commands.h"
#include "engine/runtime.h"
#include "engine/wall_clocks.h"
#include "game/frame_inputs.h"
#include "platform/engine/engine.h"
#include "platform/touch_input.h"
#include "sandbox/touch/touch_kit.h"

namespace brickyard {

namespace {

using engine::EngineScriptContext;
using engine::ScriptFailure;
using Args = engine::ScriptArgs;

// The longest frame a recording holds: the window counts a stall as a quarter second.
constexpr double kLongestFrame = 1;

// A file of the assets folder named relative to it; a name that leaves the folder is refused.
std::filesystem::path asset_file(EngineScriptContext& context, const std::string& name) {
    // Normalizing first exposes a climb hidden in the middle: "a/../../b" becomes "../b" and is
    // refused, while "a/../b" becomes "b" and passes. The test for an empty path must come before
    // `*relative.begin()`, which needs a first element.
    const std::filesystem::path relative = std::filesystem::path(name).lexically_normal();
    if (name.empty() || relative.is_absolute() || relative.empty() || *relative.begin() == "..")
        throw ScriptFailure("'" + name + "' is no file name inside the assets folder");
    const std::filesystem::path file = context.assets_dir() / relative;
    std::error_code error;
    // With the error_code overload, a missing or unreadable path yields false and ends in the
    // script's own failure instead of a filesystem exception.
    if (!std::filesystem::is_regular_file(file, error))
        throw ScriptFailure("the assets folder holds no file '" + name + "'");
    return file;
}

// `what` is the command's name as the failure message shows it.
void before_first_frame(EngineScriptContext& context, const char* what) {
    if (!context.before_first_frame()) throw ScriptFailure(std::string(what) + " must come before the first frame");
}

void frame(EngineScriptContext& context, const Args& args) {
    if (args.empty()) args.fail_usage();
    const double dt = engine::number_arg(args[0], "expected a frame's seconds (0 to 1), got", 0, kLongestFrame);
    context.ensure_started();
    // The kit stays null when none is installed or the installed one is not the sandbox's, and
    // `apply_frame_inputs` is handed that null.
    sandbox::TouchKit* kit = touch::has_kit() ? dynamic_cast<sandbox::TouchKit*>(&touch::kit()) : nullptr;
    // The inputs go in before `run_frame`, so the frame they were recorded with is the one that
    // sees them.
    apply_frame_inputs(std::vector<std::string>(args.begin() + 1, args.end()), context.runtime().input(), kit);
    context.run_frame(dt);
}

void slider(EngineScriptContext& context, const Args& args) {
    args.need(2);
    context.ensure_started();
    engine::GameObject* object = engine::find_object(args[0]);
    if (!object) throw ScriptFailure("no object at '" + args[0] + "'");
    auto* control = object->get_component<engine::Slider>();
    if (!control) throw ScriptFailure("'" + args[0] + "' has no slider");
    // An object that is inactive through a parent is refused too, since the test covers the whole
    // hierarchy.
    if (!object->active_in_hierarchy() || !control->interactable)
        throw ScriptFailure("slider '" + args[0] + "' is inactive or not interactable");
    control->set_value(static_cast<float>(engine::number_arg(args[1], "expected a slider value, got")));
}

// At once, between frames, as `play --scene` opens its scene after the launch scene's first frame.
void load_scene_now(EngineScriptContext& context, const Args& args) {
    args.need(1);
    context.ensure_started();
    engine::Runtime& runtime = context.runtime();
    const int index = runtime.build_index_of(args[0]);
    if (index < 0) throw ScriptFailure("no scene '" + args[0] + "' in the build list");
    runtime.load_scene_now(index);
}

void seed(EngineScriptContext& context, const Args& args) {
    args.need(1);
    before_first_frame(context, "seed");
    const std::string& word = args[0];
    std::uint64_t value = 0;
    for (const char c : word) {
        // The bound is tested before the multiplication: any value that passes still fits 64 bits
        // after `value * 10 + 9`, so the digit step cannot wrap around to a different seed.
        if (c < '0' || c > '9' || value > (~std::uint64_t{0} - 9) / 10)
            throw ScriptFailure("expected a seed from 0 up, got '" + word + "'");
        value = value * 10 + std::uint64_t(c - '0');
    }
    // An empty word passes through the loop untouched and would otherwise seed the run with 0.
    if (word.empty()) args.fail_usage();
    context.set_seed(value);
}

void installation(EngineScriptContext& context, const Args& args) {
    args.need(1);
    before_first_frame(context, "installation");
    context.set_installation(asset_file(context, args[0]));
}

void remote_config_asset(EngineScriptContext& context, const Args& args) {
    args.need(1);
    before_first_frame(context, "remote-config asset");
    context.set_remote_config_source(asset_file(context, args[0]).string());
}

// The payload goes to a file of the run's data directory, which the fetch then reads.
void remote_config_inline(EngineScriptContext& context, const Args& args) {
    args.need(1);
    before_first_frame(context, "remote-config inline");
    const std::filesystem::path file = context.data_dir() / kInlineRemoteConfigFile;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << args[0];
    // A failed open or write leaves the stream in a failed state, so this one test covers opening,
    // writing and flushing. It runs before the path is handed on, so the fetch is not pointed at a
    // half-written file.
    if (!out.flush()) throw ScriptFailure("cannot write " + file.string());
    context.set_remote_config_source(file.string());
}

void clock_start(EngineScriptContext& context, const Args& args) {
    args.need(2);
    before_first_frame(context, "clock start");
    const std::optional<engine::WallTime> start = parse_wall_time(args[0]);
    if (!start) throw ScriptFailure("expected seconds since 1970 (UTC) with at most 9 decimals, got '" + args[0] + "'");
    // The offset may be up to a day (86400 s) either way.
    const int offset = engine::int_arg(args[1], "expected the local offset in seconds, got", -86400, 86400);
    context.clock().restart(*start, std::chrono::seconds(offset));
}

}  // namespace

std::string wall_time_text(engine::WallTime time) {
    using namespace std::chrono;
    const long long ns = duration_cast<nanoseconds>(time.time_since_epoch()).count();
    // Moments before 1970 have no form in this format and are written as "0".
    if (ns < 0) return "0";
    std::string text = std::to_string(ns / 1000000000);
    if (const long long fraction = ns % 1000000000) {
        std::string digits = std::to_string(fraction);
        // The fraction loses its leading zeros as a number, so they are put back before the
        // trailing ones go: 1 s and 50000000 ns gives "50000000", then "050000000", then "05", and
        // the text is "1.05".
        digits.insert(0, 9 - digits.size(), '0');
        digits.erase(digits.find_last_not_of('0') + 1);
        text += "." + digits;
    }
    return text;
}

std::optional<engine::WallTime> parse_wall_time(const std::string& text) {
    const std::size_t dot = text.find('.');
    // Without a dot, `substr(0, npos)` takes the whole text and the fraction stays empty. A dot
    // with nothing after it, as in "1.", is told apart from that below and refused.
    const std::string whole = text.substr(0, dot), fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
    auto digits = [](const std::string& s) { return s.find_first_not_of("0123456789") == std::string::npos; };
    if (whole.empty() || whole.size() > 11 || !digits(whole) || fraction.size() > 9 || !digits(fraction) ||
        (dot != std::string::npos && fraction.empty()))
        return std::nullopt;
    long long ns = std::stoll(whole) * 1000000000;
    // Padding on the right turns the decimals into nanoseconds: "05" becomes "050000000", which is
    // 50000000 ns.
    if (!fraction.empty()) ns += std::stoll(fraction + std::string(9 - fraction.size(), '0'));
    return engine::WallTime(std::chrono::duration_cast<engine::WallTime::duration>(std::chrono::nanoseconds(ns)));
}

// The arguments a handler receives start after the command's own words, so for `remote-config
// asset NAME` the name is `args[0]`.
void register_recording_script_commands() {
    engine::register_engine_script_command("frame", "frame SECONDS [INPUT...]", frame);
    engine::register_engine_script_command("slider", "slider PATH VALUE", slider);
    engine::register_engine_script_command("load-scene now", "load-scene now NAME", load_scene_now);
    engine::register_engine_script_command("seed", "seed N", seed);
    engine::register_engine_script_command("installation", "installation NAME", installation);
    engine::register_engine_script_command("remote-config asset", "remote-config asset NAME", remote_config_asset);
    engine::register_engine_script_command("remote-config inline", "remote-config inline \"JSON\"",
                                           remote_config_inline);
    engine::register_engine_script_command("clock start", "clock start UTC_SECONDS LOCAL_OFFSET", clock_start);
}

}  // namespace brickyard
