/*
 * Implements the built-in commands of test scripts and hands them, by name, to a registration
 * callback. A command checks its words, converts them, acts on the game through the script context
 * or the runtime, and throws ScriptFailure when the input is wrong or an expectation is not met.
 * Commands wrapped in started() bring the game up first; setup commands are left bare so they can
 * come before it. The log expectations share a cursor kept by the context, so their order in a
 * script matters.
 */
#include "engine/headless/builtin_script_commands.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/application_scripted.h"
#include "engine/headless/tap_cover.h"
#include "engine/runtime.h"
#include "engine/wall_clocks.h"
#include "platform/engine/engine.h"

namespace engine {

namespace {

using Args = std::vector<std::string>;

// Accepts a finite number that fills the whole word, so "1.5s", "inf" and an empty word fail. The
// text in what completes the message "expected ...".
double parse_number(const std::string& word, const char* what) {
    try {
        std::size_t used = 0;
        double v = std::stod(word, &used);
        // This throw is caught just below, so trailing characters and non-finite values give the
        // same message as a word std::stod refuses.
        if (used != word.size() || !std::isfinite(v)) throw std::invalid_argument(word);
        return v;
    } catch (const std::exception&) {
        throw ScriptFailure(std::string("expected ") + what + ", got '" + word + "'");
    }
}

// Reads through double, so "3.0" and "1e3" count as 3 and 1000 while "2.5" fails.
int parse_int(const std::string& word, const char* what) {
    double v = parse_number(word, what);
    // The range is tested before the cast, because converting an out-of-range double to int is
    // undefined. The test is symmetric, so -2147483648 is refused too.
    if (v != std::floor(v) || std::fabs(v) > 2147483647.0) throw ScriptFailure(std::string("expected ") + what + ", got '" + word + "'");
    return static_cast<int>(v);
}

GameObject& object_at(const std::string& path) {
    GameObject* o = find_object(path);
    if (!o) throw ScriptFailure("no object at '" + path + "'");
    return *o;
}

// The first live component whose registered type has this name, optionally on one object.
Component& component_named(const std::string& type, GameObject* on) {
    // Without an object the search skips inactive and dying ones, unlike
    // first_component_anywhere(). An unregistered component has a null type, so that is tested
    // before its name.
    Component* c = on ? on->get_component(type)
                      : find_first_component([&](Component& x) { return x.type() && x.type()->name == type; });
    if (!c) throw ScriptFailure("no live component of type '" + type + "'" + (on ? " on '" + on->path() + "'" : ""));
    return *c;
}

// `call` reaches a component as a button bound in the scene would: the first of that type in
// scene order, on an inactive panel too.
Component* first_component_anywhere(GameObject& object, const std::string& type) {
    // A dying object rules out its children as well, while inactive ones are searched like the
    // rest.
    if (object.pending_destroy()) return nullptr;
    if (Component* c = object.get_component(type)) return c;
    for (GameObject* child : object.children())
        if (Component* c = first_component_anywhere(*child, type)) return c;
    return nullptr;
}

std::pair<std::string, std::string> split_dotted(const std::string& word) {
    // The last dot splits the word, so "a.b.c" gives "a.b" and "c". Neither half may be empty.
    auto dot = word.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == word.size())
        throw ScriptFailure("expected TYPE.NAME, got '" + word + "'");
    return {word.substr(0, dot), word.substr(dot + 1)};
}

// Numbers compare as numbers; everything else as text.
bool same_value(const std::string& seen, const std::string& expected) {
    if (seen == expected) return true;
    try {
        std::size_t a = 0, b = 0;
        double x = std::stod(seen, &a), y = std::stod(expected, &b);
        // Both words must be numbers to their end, so "10s" does not equal "10". The tolerance is
        // 0.00001 up to an expected size of 1 and grows with it beyond: expecting 1000 allows a
        // difference of 0.01.
        return a == seen.size() && b == expected.size() && std::fabs(x - y) <= 1e-5 * std::max(1.0, std::fabs(y));
    } catch (const std::exception&) {
        return false;
    }
}

// A command that needs the game running: the first one starts it.
ScriptCommand started(ScriptCommand command) {
    return [command = std::move(command)](ScriptContext& context, const Args& args) {
        // Runs before the command looks at its words, so a malformed line still starts the game.
        context.ensure_started();
        command(context, args);
    };
}

void wait(ScriptContext& context, const Args& args) {
    need(args, 1, "wait SECONDS");
    context.run_for(parse_number(args[0], "seconds"));
}

void frames(ScriptContext& context, const Args& args) {
    need(args, 1, "frames N");
    context.run_frames(parse_int(args[0], "a frame count"));
}

void network(ScriptContext& context, const Args& args) {
    need(args, 1, "network none|carrier|wifi");
    if (args[0] == "none")
        context.application().set_reachability(NetworkReachability::NotReachable);
    else if (args[0] == "carrier")
        context.application().set_reachability(NetworkReachability::ReachableViaCarrierDataNetwork);
    else if (args[0] == "wifi")
        context.application().set_reachability(NetworkReachability::ReachableViaLocalAreaNetwork);
    else
        throw ScriptFailure("usage: network none|carrier|wifi");
}

void memory(ScriptContext& context, const Args& args) {
    need(args, 1, "memory MB");
    // Refused once a frame has run, so the size cannot change under a game that may already have
    // read it.
    if (!context.before_first_frame()) throw ScriptFailure("memory must come before the first wait");
    context.application().set_memory_mb(parse_int(args[0], "megabytes"));
}

void remote_config(ScriptContext& context, const Args& args) {
    need(args, 1, "remote-config FILE|URL|unreachable");
    if (!context.before_first_frame()) throw ScriptFailure("remote-config must come before the first wait");
    std::string source = args[0];
    // Searching backwards from position 0 can match there alone, which makes this a prefix test.
    bool address = source.rfind("http://", 0) == 0 || source.rfind("https://", 0) == 0;
    // A file name is taken from the script's folder, not the working directory: "../a.json" in a
    // script under tests/run becomes "tests/a.json". Addresses and the word "unreachable" pass
    // through unchanged.
    if (!address && source != "unreachable") source = (context.script_dir() / source).lexically_normal().string();
    context.set_remote_config_source(source);
}

void remote_config_latency(ScriptContext& context, const Args& args) {
    need(args, 1, "remote-config latency SECONDS");
    if (!context.before_first_frame()) throw ScriptFailure("remote-config latency must come before the first wait");
    double seconds = parse_number(args[0], "seconds");
    // parse_number() lets negative values through, so the lower bound is tested here.
    if (seconds < 0) throw ScriptFailure("expected seconds, 0 or more, got '" + args[0] + "'");
    context.set_remote_config_latency(seconds);
}

void focus(ScriptContext& context, const Args& args) {
    need(args, 1, "focus lost|gained");
    // Both words are checked first, so comparing with "gained" alone is enough below.
    if (args[0] != "lost" && args[0] != "gained") throw ScriptFailure("usage: focus lost|gained");
    context.runtime().set_focus(args[0] == "gained");
}

void clock(ScriptContext& context, const Args& args) {
    need(args, 1, "clock +SECONDS");
    // The plus marks a step from the current time: "+60" moves the clock on by a minute.
    if (args[0].empty() || args[0][0] != '+') throw ScriptFailure("usage: clock +SECONDS");
    context.clock().advance(parse_number(args[0].substr(1), "seconds"));
}

constexpr const char* kSettingUsage = "setting int|float|string KEY VALUE | setting delete-all";

void setting(ScriptContext& context, const Args& args) {
    need(args, 3, kSettingUsage);
    StoredSettings& s = context.runtime().settings();
    if (args[0] == "int")
        s.set_int(args[1], parse_int(args[2], "an int"));
    else if (args[0] == "float")
        s.set_float(args[1], static_cast<float>(parse_number(args[2], "a number")));
    else if (args[0] == "string")
        s.set_string(args[1], args[2]);
    else
        throw ScriptFailure("usage: setting int|float|string KEY VALUE");
}

void setting_delete_all(ScriptContext& context, const Args& args) {
    need(args, 0, kSettingUsage);
    context.runtime().settings().delete_all();
}

void key(ScriptContext& context, const Args& args) {
    need(args, 1, "key NAME");
    Key key = key_from_name(args[0]);
    // Key::None is what key_from_name() returns for an unknown name, so it must not be tapped.
    if (key == Key::None) throw ScriptFailure("unknown key '" + args[0] + "'");
    context.tap_key(static_cast<int>(key));
}

// Presses a button only if a player could. The checks run from a missing button to a covered one,
// so the message names the first obstacle met.
void click(ScriptContext& context, const Args& args) {
    need(args, 1, "click PATH");
    GameObject& o = object_at(args[0]);
    auto* button = o.get_component<Button>();
    if (!button) throw ScriptFailure("'" + args[0] + "' has no button");
    if (!o.active_in_hierarchy()) throw ScriptFailure("button '" + args[0] + "' is inactive");
    if (!button->interactable) throw ScriptFailure("button '" + args[0] + "' is not interactable");
    // A tap at this place would go to the covering canvas, so calling the button directly would
    // let a script pass where a player is stuck.
    if (GameObject* cover = canvas_covering(context.runtime(), o))
        throw ScriptFailure("button '" + args[0] + "' is behind " + describe_cover(*cover) + ", which takes the tap");
    // The button can still refuse, so its own answer is checked as well.
    if (!button->click()) throw ScriptFailure("button '" + args[0] + "' did not take the click");
}

void call(ScriptContext& context, const Args& args) {
    if (args.empty() || args.size() > 3) throw ScriptFailure("usage: call [PATH] TYPE.HANDLER [INT]");
    GameObject* on = nullptr;
    // Index of the TYPE.HANDLER word, with the int right after it. In "call Menu Shop.open 3" it
    // is 1 and the int is word 2; in "call Shop.open 3" it is 0 and the int is word 1.
    std::size_t at = 0;
    // "call PATH TYPE.HANDLER [INT]" when the second word is a handler name too.
    if (args.size() >= 2 && args[1].find('.') != std::string::npos && args[1].find_first_not_of("-0123456789") != std::string::npos) {
        on = &object_at(args[0]);
        at = 1;
    }
    auto [type, handler] = split_dotted(args[at]);
    Component* anywhere = nullptr;
    if (!on)
        for (GameObject* root : context.runtime().roots())
            if ((anywhere = first_component_anywhere(*root, type))) break;
    // When an object was named, or the wide search found nothing, component_named() decides and
    // throws if it finds nothing either.
    Component& c = anywhere ? *anywhere : component_named(type, on);
    const HandlerInfo* h = c.type()->handler(handler);
    if (!h) throw ScriptFailure("'" + type + "' has no handler '" + handler + "'");
    std::optional<int> arg;
    if (args.size() > at + 1) arg = parse_int(args[at + 1], "an int argument");
    // A missing int fails here, before the handler runs. An int given to a handler that takes none
    // is still passed to call_handler().
    if (h->takes_int && !arg) throw ScriptFailure("'" + type + "." + handler + "' takes an int");
    call_handler(c, handler, arg);
}

void load_scene_command(ScriptContext& context, const Args& args) {
    need(args, 1, "load-scene NAME|INDEX");
    Runtime& rt = context.runtime();
    // Digits alone mean a build index: "2" is an index, "level2" a name. A scene named with digits
    // only can therefore not be reached by its name.
    bool numeric = args[0].find_first_not_of("0123456789") == std::string::npos;
    int index = numeric ? parse_int(args[0], "a build index") : rt.build_index_of(args[0]);
    // Covers both routes: an unknown name comes back negative, and a typed index may be past the
    // end of the list.
    if (index < 0 || index >= static_cast<int>(rt.build_list().size()))
        throw ScriptFailure("no scene '" + args[0] + "' in the build list");
    rt.request_scene(index);
    // A frame passes before the next script line, so that line does not look at the state from the
    // moment of the request.
    context.run_frames(1);
}

void relaunch(ScriptContext& context, const Args& args) {
    need(args, 0, "relaunch");
    context.relaunch();
}

// "expect" followed by no registered expectation.
void expect_unknown(ScriptContext&, const Args& args) {
    if (args.empty()) throw ScriptFailure("usage: expect WHAT ...");
    std::string what;
    // The words are joined again with single spaces, so the message shows the expectation as
    // typed.
    for (const std::string& w : args) what += (what.empty() ? "" : " ") + w;
    throw ScriptFailure("unknown expectation '" + what + "'");
}

void expect_scene(ScriptContext& context, const Args& args) {
    need(args, 1, "expect scene NAME");
    const std::string seen = context.runtime().active_scene_name();
    if (seen != args[0]) throw ScriptFailure("expected scene '" + args[0] + "', seen '" + seen + "'");
}

void expect_scene_index(ScriptContext& context, const Args& args) {
    need(args, 1, "expect scene-index N");
    // Parsed before the comparison, so a malformed number is reported as such and not as a wrong
    // scene.
    int n = parse_int(args[0], "a build index");
    int seen = context.runtime().active_scene_index();
    if (seen != n) throw ScriptFailure("expected scene index " + args[0] + ", seen " + std::to_string(seen));
}

// The first line with this message at or after the cursor, or the number of lines.
std::size_t find_log_line(ScriptContext& context, const std::string& text) {
    const auto& lines = context.log_messages();
    for (std::size_t i = context.log_cursor(); i < lines.size(); ++i)
        if (lines[i] == text) return i;
    return lines.size();
}

void expect_log(ScriptContext& context, const Args& args) {
    need(args, 1, "expect log|no-log \"TEXT\"");
    const std::size_t found = find_log_line(context, args[0]);
    const auto& lines = context.log_messages();
    if (found == lines.size()) {
        // This is the last line of the whole log, which can lie before the cursor.
        std::string last = lines.empty() ? "(none)" : "\"" + lines.back() + "\"";
        throw ScriptFailure("expected a log line \"" + args[0] + "\"; the last line seen was " + last);
    }
    // Moves past the match, so the same text must be logged again to satisfy a second "expect
    // log". After a match at index 4 the next search starts at 5.
    context.log_cursor() = found + 1;
}

void expect_no_log(ScriptContext& context, const Args& args) {
    need(args, 1, "expect log|no-log \"TEXT\"");
    // Looks only at lines after the last matched "expect log" and leaves the cursor where it is,
    // so a later "expect log" still sees them.
    if (find_log_line(context, args[0]) != context.log_messages().size())
        throw ScriptFailure("expected no log line \"" + args[0] + "\", but it was logged");
}

ScriptCommand expect_activity(bool want_active) {
    // The flag is captured by value because the returned command outlives this call.
    return [want_active](ScriptContext&, const Args& args) {
        need(args, 1, "expect active|inactive PATH");
        bool active = object_at(args[0]).active_in_hierarchy();
        if (active != want_active)
            throw ScriptFailure("expected '" + args[0] + "' " + (want_active ? "active" : "inactive") + ", seen " +
                                (active ? "active" : "inactive"));
    };
}

void expect_text(ScriptContext&, const Args& args) {
    need(args, 2, "expect text PATH \"TEXT\"");
    auto* text = object_at(args[0]).get_component<Text>();
    if (!text) throw ScriptFailure("'" + args[0] + "' has no text");
    // Text is compared exactly, so "1.0" does not match "1" here, unlike in the field and setting
    // expectations.
    if (text->text != args[1]) throw ScriptFailure("expected text \"" + args[1] + "\", seen \"" + text->text + "\"");
}

void expect_setting(ScriptContext& context, const Args& args) {
    need(args, 2, "expect setting KEY VALUE");
    StoredSettings& s = context.runtime().settings();
    // The value is tried as text, then as an int, then as a float. An empty string therefore falls
    // through to the number reads, and INT32_MIN serves as the mark for "no int", so a key holding
    // that very number goes on to the float read.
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

void expect_field(ScriptContext&, const Args& args) {
    need(args, 2, "expect field TYPE.FIELD VALUE");
    auto [type, field] = split_dotted(args[0]);
    // With several components of the type, the first live one in scene order is the one examined.
    Component& c = component_named(type, nullptr);
    const SettingInfo* info = c.type()->setting(field);
    if (!info) throw ScriptFailure("'" + type + "' has no field '" + field + "'");
    std::string seen = info->describe(c);
    // The description is text, but same_value() compares numbers with a tolerance, so "1" also
    // matches "1.0".
    if (!same_value(seen, args[1])) throw ScriptFailure("expected " + args[0] + " = " + args[1] + ", seen " + seen);
}

void expect_time_scale(ScriptContext& context, const Args& args) {
    need(args, 1, "expect time-scale VALUE");
    std::string seen = describe_setting(context.runtime().time_scale());
    if (!same_value(seen, args[0])) throw ScriptFailure("expected time scale " + args[0] + ", seen " + seen);
}

void expect_opened_url(ScriptContext& context, const Args& args) {
    need(args, 1, "expect opened-url \"ADDRESS\"");
    const auto& opened = context.application().opened_addresses();
    // One opening anywhere in the list is enough; order and repeats are not checked.
    if (std::find(opened.begin(), opened.end(), args[0]) == opened.end())
        throw ScriptFailure("expected the address \"" + args[0] + "\" to have been opened");
}

}  // namespace

void add_builtin_script_commands(const std::function<void(const std::string& name, ScriptCommand command)>& add) {
    add("wait", wait);
    add("frames", frames);
    add("network", network);
    // Wrapping this in started() would bring the game up before the memory size is set. The same
    // holds for the two remote-config commands.
    add("memory", memory);
    add("remote-config", remote_config);
    add("remote-config latency", remote_config_latency);
    add("focus", focus);
    add("clock", clock);
    add("setting", setting);
    add("setting delete-all", setting_delete_all);
    add("key", key);
    // Needs objects of a loaded scene, as do the commands below that look up paths or components,
    // so the game must be up first.
    add("click", started(click));
    add("call", started(call));
    add("load-scene", started(load_scene_command));
    add("relaunch", relaunch);
    // Catches a line whose words match none of the longer "expect" names, so a misspelt
    // expectation fails instead of passing unnoticed.
    add("expect", started(expect_unknown));
    add("expect scene", started(expect_scene));
    add("expect scene-index", started(expect_scene_index));
    add("expect log", started(expect_log));
    add("expect no-log", started(expect_no_log));
    // expect_activity() is called here, once for each wanted state, and its result is what gets
    // wrapped.
    add("expect active", started(expect_activity(true)));
    add("expect inactive", started(expect_activity(false)));
    add("expect text", started(expect_text));
    add("expect setting", started(expect_setting));
    add("expect field", started(expect_field));
    add("expect time-scale", started(expect_time_scale));
    add("expect opened-url", started(expect_opened_url));
}

}  // namespace engine
