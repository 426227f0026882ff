/*
 * Implements the commands a headless script has from the start, as free functions taking the
 * driver's context and the words left after the command's name. They check their arguments, act on
 * the runtime, the application, the wall clock or scene objects, and report trouble by throwing
 * ScriptFailure, which the driver turns into a message and a failed run.
 * add_builtin_script_commands enters them under their names with a usage line. Those wrapped in
 * started make sure the game is running first; the others are entered bare, so that memory and
 * remote-config can shape a run before its first frame.
 */
#include "engine/headless/builtin_script_commands.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iostream>

#include "engine/application_scripted.h"
#include "engine/headless/tap_cover.h"
#include "engine/runtime.h"
#include "engine/wall_clocks.h"
#include "platform/engine/engine.h"

namespace engine {

namespace {

using Args = ScriptArgs;
using Context = EngineScriptContext;

// A missing path becomes a ScriptFailure here, so callers get a reference and need no null check
// of their own.
GameObject& object_at(const std::string& path) {
    GameObject* o = find_object(path);
    if (!o) throw ScriptFailure("no object at '" + path + "'");
    return *o;
}

// The first live component whose registered type has this name, optionally on one object.
Component& component_named(const std::string& type, GameObject* on) {
    Component* c = on ? on->get_component(type)
                      : find_first_component([&](Component& x) { return x.type() && x.type()->name == type; });
    if (!c) throw ScriptFailure("no live component of type '" + type + "'" + (on ? " on '" + on->path() + "'" : ""));
    return *c;
}

// `call` reaches a component as a button bound in the scene would: the first of that type in
// scene order, on an inactive panel too.
Component* first_component_anywhere(GameObject& object, const std::string& type) {
    // An object waiting to be destroyed hides its whole subtree, because the walk returns before
    // it looks at the children.
    if (object.pending_destroy()) return nullptr;
    if (Component* c = object.get_component(type)) return c;
    for (GameObject* child : object.children())
        if (Component* c = first_component_anywhere(*child, type)) return c;
    return nullptr;
}

// Splits at the last dot, so the type may itself hold dots: `a.B.Open` gives `a.B` and `Open`. A
// word with no dot, or with nothing on one side of the last one (`.Open`, `Shop.`), is refused.
std::pair<std::string, std::string> split_dotted(const std::string& word) {
    auto dot = word.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == word.size())
        throw ScriptFailure("expected TYPE.NAME, got '" + word + "'");
    return {word.substr(0, dot), word.substr(dot + 1)};
}

// Numbers compare as numbers; everything else as text.
bool same_value(const std::string& seen, const std::string& expected) {
    // Equal text passes at once, which is the one way two words that are not numbers can match.
    if (seen == expected) return true;
    const std::optional<double> x = parse_script_number(seen), y = parse_script_number(expected);
    // The tolerance is 1e-5 for expected values up to 1 in size and grows with them beyond that:
    // an expected 200 accepts a difference of 0.002. A float printed as 0.30000001 therefore
    // matches 0.3.
    return x && y && std::fabs(*x - *y) <= 1e-5 * std::max(1.0, std::fabs(*y));
}

// A command that needs the game running: the first one starts it.
EngineScriptCommand started(EngineScriptCommand command) {
    // ensure_started returns at once while the game is running. After a relaunch the driver counts
    // as not started again, so the next wrapped command starts the new game.
    return [command = std::move(command)](Context& context, const Args& args) {
        context.ensure_started();
        command(context, args);
    };
}

// Every registered command's usage, one a line, on standard output.
void help(Context&, const Args& args) {
    args.need(0);
    for (const ScriptCommandInfo& command : script_commands()) std::cout << command.usage << "\n";
    std::cout.flush();
}

// run_for rounds the time to the nearest whole frame, so a wait of less than half a frame starts
// the game but runs no frame.
void wait(Context& context, const Args& args) {
    args.need(1);
    context.run_for(number_arg(args[0], "expected seconds, got"));
}

// A count of 0 runs nothing and, unlike a wait of 0, does not start the game either, since the
// driver starts it from within a frame.
void frames(Context& context, const Args& args) {
    args.need(1);
    context.run_frames(int_arg(args[0], "expected a frame count, got"));
}

// Does not start the game, so a script can choose the network state that the game meets when it
// starts.
void network(Context& context, const Args& args) {
    args.need(1);
    if (args[0] == "none")
        context.application().set_reachability(NetworkReachability::NotReachable);
    else if (args[0] == "carrier")
        context.application().set_reachability(NetworkReachability::ReachableViaCarrierDataNetwork);
    else if (args[0] == "wifi")
        context.application().set_reachability(NetworkReachability::ReachableViaLocalAreaNetwork);
    else
        args.fail_usage();
}

void memory(Context& context, const Args& args) {
    args.need(1);
    if (!context.before_first_frame()) throw ScriptFailure("memory must come before the first wait");
    context.application().set_memory_mb(int_arg(args[0], "expected megabytes, got"));
}

void remote_config(Context& context, const Args& args) {
    args.need(1);
    if (!context.before_first_frame()) throw ScriptFailure("remote-config must come before the first wait");
    std::string source = args[0];
    // rfind with position 0 can match at the very start only, so this is a prefix test.
    bool address = source.rfind("http://", 0) == 0 || source.rfind("https://", 0) == 0;
    // A file name is taken from the script's own directory, not the working directory, so a script
    // runs the same from anywhere. With the script in `runs`, `../cfg/a.json` becomes
    // `cfg/a.json`; an absolute path replaces the directory.
    if (!address && source != "unreachable") source = (context.script_dir() / source).lexically_normal().string();
    context.set_remote_config_source(source);
}

void remote_config_latency(Context& context, const Args& args) {
    args.need(1);
    if (!context.before_first_frame()) throw ScriptFailure("remote-config latency must come before the first wait");
    double seconds = number_arg(args[0], "expected seconds, got");
    if (seconds < 0) throw ScriptFailure("expected seconds, 0 or more, got '" + args[0] + "'");
    context.set_remote_config_latency(seconds);
}

void focus(Context& context, const Args& args) {
    args.need(1);
    // Checked first because the next line would take any word other than `gained` as lost.
    if (args[0] != "lost" && args[0] != "gained") args.fail_usage();
    context.runtime().set_focus(args[0] == "gained");
}

void clock(Context& context, const Args& args) {
    args.need(1);
    if (args[0].empty() || args[0][0] != '+') args.fail_usage();
    // The sign is cut off because the number parser takes no '+'. `+3600` puts the wall clocks an
    // hour ahead without running a frame.
    context.clock().advance(number_arg(args[0].substr(1), "expected seconds, got"));
}

// Shared by both setting commands, so a wrong argument count in one shows the form of the other as
// well.
constexpr const char* kSettingUsage = "setting int|float|string KEY VALUE | setting delete-all";

void setting(Context& context, const Args& args) {
    need(args, 3, kSettingUsage);
    StoredSettings& s = context.runtime().settings();
    // A number must fill its whole word, so `12x` fails for int and float; a string is stored as
    // it stands.
    if (args[0] == "int")
        s.set_int(args[1], int_arg(args[2], "expected an int, got"));
    else if (args[0] == "float")
        s.set_float(args[1], static_cast<float>(number_arg(args[2], "expected a number, got")));
    else if (args[0] == "string")
        s.set_string(args[1], args[2]);
    else
        args.fail_usage();
}

void setting_delete_all(Context& context, const Args& args) {
    // The lookup prefers the longest matching name, so this line arrives here and not in setting,
    // with both of its words already taken off and no arguments left.
    need(args, 0, kSettingUsage);
    context.runtime().settings().delete_all();
}

// Runs no frame itself: the press waits for the next frame, and the driver releases the key after
// it.
void key(Context& context, const Args& args) {
    args.need(1);
    Key key = key_from_name(args[0]);
    if (key == Key::None) throw ScriptFailure("unknown key '" + args[0] + "'");
    context.tap_key(static_cast<int>(key));
}

void click(Context& context, const Args& args) {
    args.need(1);
    // The checks go from a missing object to a refused click, so the failure names the first thing
    // that stands in the way of a real tap.
    GameObject& o = object_at(args[0]);
    auto* button = o.get_component<Button>();
    if (!button) throw ScriptFailure("'" + args[0] + "' has no button");
    if (!o.active_in_hierarchy()) throw ScriptFailure("button '" + args[0] + "' is inactive");
    if (!button->interactable) throw ScriptFailure("button '" + args[0] + "' is not interactable");
    // An active, interactable button can still lie under another canvas, and a tap on the screen
    // would land on that one instead.
    if (GameObject* cover = canvas_covering(context.runtime(), o))
        throw ScriptFailure("button '" + args[0] + "' is behind " + describe_cover(*cover) + ", which takes the tap");
    // The button may still turn the click down; without this check the script would go on as if it
    // had been pressed.
    if (!button->click()) throw ScriptFailure("button '" + args[0] + "' did not take the click");
}

// Reaches a handler directly, with none of the checks click makes for an active, interactable or
// uncovered button.
void call(Context& context, const Args& args) {
    if (args.empty() || args.size() > 3) args.fail_usage();
    GameObject* on = nullptr;
    std::size_t at = 0;
    // "call PATH TYPE.HANDLER [INT]" when the second word is a handler name too.
    if (args.size() >= 2 && args[1].find('.') != std::string::npos && args[1].find_first_not_of("-0123456789") != std::string::npos) {
        // `call Panel Shop.Open 2` comes here: the second word is the handler, so `on` is Panel
        // and `at` is 1. `call Shop.Buy 3` does not, as `3` has no dot, so `on` stays null and
        // `at` stays 0.
        on = &object_at(args[0]);
        at = 1;
    }
    auto [type, handler] = split_dotted(args[at]);
    Component* anywhere = nullptr;
    if (!on)
        for (GameObject* root : context.runtime().roots())
            if ((anywhere = first_component_anywhere(*root, type))) break;
    // Without a path, the scene roots are searched first, inactive objects included; if they hold
    // no such type, component_named looks among the live components and throws when that fails
    // too. With a path, that object alone is asked.
    Component& c = anywhere ? *anywhere : component_named(type, on);
    const HandlerInfo* h = c.type()->handler(handler);
    if (!h) throw ScriptFailure("'" + type + "' has no handler '" + handler + "'");
    std::optional<int> arg;
    // The argument follows the handler word, so it is the second word without a path and the third
    // with one.
    if (args.size() > at + 1) arg = int_arg(args[at + 1], "expected an int argument, got");
    if (h->takes_int && !arg) throw ScriptFailure("'" + type + "." + handler + "' takes an int");
    call_handler(c, handler, arg);
}

void load_scene_command(Context& context, const Args& args) {
    args.need(1);
    Runtime& rt = context.runtime();
    // A word of digits alone is a build index, anything else a scene name. An empty word counts as
    // digits here and then fails in int_arg.
    bool numeric = args[0].find_first_not_of("0123456789") == std::string::npos;
    int index = numeric ? int_arg(args[0], "expected a build index, got") : rt.build_index_of(args[0]);
    // Catches a typed index outside the list before it is requested: with three scenes, 0 to 2
    // pass and 3 fails.
    if (index < 0 || index >= static_cast<int>(rt.build_list().size()))
        throw ScriptFailure("no scene '" + args[0] + "' in the build list");
    rt.request_scene(index);
    // The line above only places a request, so a frame is run before the next script line looks at
    // the scene.
    context.run_frames(1);
}

void relaunch(Context& context, const Args& args) {
    args.need(0);
    context.relaunch();
}

// "expect" followed by no registered expectation.
void expect_unknown(Context&, const Args& args) {
    // The one-word name `expect` matches when no longer one does, so a mistyped `expect scen Menu`
    // passes the check made before the script starts and fails when its line runs, reported as
    // `scen Menu`.
    if (args.empty()) args.fail_usage();
    std::string what;
    for (const std::string& w : args) what += (what.empty() ? "" : " ") + w;
    throw ScriptFailure("unknown expectation '" + what + "'");
}

void expect_scene(Context& context, const Args& args) {
    args.need(1);
    const std::string seen = context.runtime().active_scene_name();
    if (seen != args[0]) throw ScriptFailure("expected scene '" + args[0] + "', seen '" + seen + "'");
}

void expect_scene_index(Context& context, const Args& args) {
    args.need(1);
    int n = int_arg(args[0], "expected a build index, got");
    int seen = context.runtime().active_scene_index();
    if (seen != n) throw ScriptFailure("expected scene index " + args[0] + ", seen " + std::to_string(seen));
}

// The first line with this message at or after the cursor, or the number of lines.
std::size_t find_log_line(Context& context, const std::string& text) {
    const auto& lines = context.log_messages();
    for (std::size_t i = context.log_cursor(); i < lines.size(); ++i)
        if (lines[i] == text) return i;
    return lines.size();
}

void expect_log(Context& context, const Args& args) {
    need(args, 1, "expect log|no-log \"TEXT\"");
    const std::size_t found = find_log_line(context, args[0]);
    const auto& lines = context.log_messages();
    if (found == lines.size()) {
        std::string last = lines.empty() ? "(none)" : "\"" + lines.back() + "\"";
        throw ScriptFailure("expected a log line \"" + args[0] + "\"; the last line seen was " + last);
    }
    context.log_cursor() = found + 1;
}

void expect_no_log(Context& context, const Args& args) {
    need(args, 1, "expect log|no-log \"TEXT\"");
    // Looks from the cursor onwards, so lines passed by an earlier `expect log` do not count, and
    // leaves the cursor where it is.
    if (find_log_line(context, args[0]) != context.log_messages().size())
        throw ScriptFailure("expected no log line \"" + args[0] + "\", but it was logged");
}

// Makes both `expect active` and `expect inactive`. The object must exist for either: a missing
// path fails, it does not count as inactive.
EngineScriptCommand expect_activity(bool want_active) {
    return [want_active](Context&, const Args& args) {
        need(args, 1, "expect active|inactive PATH");
        bool active = object_at(args[0]).active_in_hierarchy();
        if (active != want_active)
            throw ScriptFailure("expected '" + args[0] + "' " + (want_active ? "active" : "inactive") + ", seen " +
                                (active ? "active" : "inactive"));
    };
}

void expect_text(Context&, const Args& args) {
    args.need(2);
    auto* text = object_at(args[0]).get_component<Text>();
    if (!text) throw ScriptFailure("'" + args[0] + "' has no text");
    // Compares exact text, not numbers: a label showing `1.0` does not match `1`.
    if (text->text != args[1]) throw ScriptFailure("expected text \"" + args[1] + "\", seen \"" + text->text + "\"");
}

// The script line does not say which kind of value it expects, so the kinds are tried in turn:
// string, int, then float. INT32_MIN is passed as the default to tell "no int here" from a stored
// 0.
void expect_setting(Context& context, const Args& args) {
    args.need(2);
    StoredSettings& s = context.runtime().settings();
    std::string seen;
    if (!s.has_key(args[0]))
        seen = "0";   // an absent int reads 0
    else if (!s.get_string(args[0]).empty())
        seen = s.get_string(args[0]);
    else if (s.get_int(args[0], INT32_MIN) != INT32_MIN)
        seen = std::to_string(s.get_int(args[0]));
    else
        seen = describe_setting(s.get_float(args[0]));
    if (!same_value(seen, args[1])) throw ScriptFailure("expected setting " + args[0] + " = " + args[1] + ", seen " + seen);
}

void expect_field(Context&, const Args& args) {
    args.need(2);
    auto [type, field] = split_dotted(args[0]);
    // With several components of the type alive, the first one found is the one compared.
    Component& c = component_named(type, nullptr);
    const SettingInfo* info = c.type()->setting(field);
    if (!info) throw ScriptFailure("'" + type + "' has no field '" + field + "'");
    std::string seen = info->describe(c);
    if (!same_value(seen, args[1])) throw ScriptFailure("expected " + args[0] + " = " + args[1] + ", seen " + seen);
}

void expect_time_scale(Context& context, const Args& args) {
    args.need(1);
    // Turned into text so that same_value can compare it, which lets `1` and `1.0` both match a
    // scale of one.
    std::string seen = describe_setting(context.runtime().time_scale());
    if (!same_value(seen, args[0])) throw ScriptFailure("expected time scale " + args[0] + ", seen " + seen);
}

void expect_opened_url(Context& context, const Args& args) {
    args.need(1);
    const auto& opened = context.application().opened_addresses();
    // Searches the whole list with no cursor, so order does not matter and one opening satisfies
    // repeated expectations.
    if (std::find(opened.begin(), opened.end(), args[0]) == opened.end())
        throw ScriptFailure("expected the address \"" + args[0] + "\" to have been opened");
}

}  // namespace

// The order of these calls does not matter, as lookup goes by the longest name. Commands that need
// live objects must be wrapped in started; wait and frames start the game through the driver
// instead.
void add_builtin_script_commands(
    const std::function<void(const std::string& name, std::string usage, EngineScriptCommand command)>& add) {
    add("help", "help", help);
    add("wait", "wait SECONDS", wait);
    add("frames", "frames N", frames);
    add("network", "network none|carrier|wifi", network);
    add("memory", "memory MB", memory);
    add("remote-config", "remote-config FILE|URL|unreachable", remote_config);
    add("remote-config latency", "remote-config latency SECONDS", remote_config_latency);
    add("focus", "focus lost|gained", focus);
    add("clock", "clock +SECONDS", clock);
    add("setting", "setting int|float|string KEY VALUE", setting);
    add("setting delete-all", "setting delete-all", setting_delete_all);
    add("key", "key NAME", key);
    add("click", "click PATH", started(click));
    add("call", "call [PATH] TYPE.HANDLER [INT]", started(call));
    add("load-scene", "load-scene NAME|INDEX", started(load_scene_command));
    add("relaunch", "relaunch", relaunch);
    add("expect", "expect WHAT ...", started(expect_unknown));
    add("expect scene", "expect scene NAME", started(expect_scene));
    add("expect scene-index", "expect scene-index N", started(expect_scene_index));
    add("expect log", "expect log \"TEXT\"", started(expect_log));
    add("expect no-log", "expect no-log \"TEXT\"", started(expect_no_log));
    add("expect active", "expect active PATH", started(expect_activity(true)));
    add("expect inactive", "expect inactive PATH", started(expect_activity(false)));
    add("expect text", "expect text PATH \"TEXT\"", started(expect_text));
    add("expect setting", "expect setting KEY VALUE", started(expect_setting));
    add("expect field", "expect field TYPE.FIELD VALUE", started(expect_field));
    add("expect time-scale", "expect time-scale VALUE", started(expect_time_scale));
    add("expect opened-url", "expect opened-url \"ADDRESS\"", started(expect_opened_url));
}

}  // namespace engine
