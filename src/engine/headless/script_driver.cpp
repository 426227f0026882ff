#include "engine/headless/script_driver.h"

#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>

#include "engine/application_scripted.h"
#include "engine/log_sinks.h"
#include "engine/runtime.h"
#include "engine/wall_clocks.h"
#include "platform/engine/engine.h"

namespace engine {

namespace {

std::string join(const std::vector<std::string>& words, std::size_t from) {
    std::string out;
    for (std::size_t i = from; i < words.size(); ++i) out += (i > from ? " " : "") + words[i];
    return out;
}

double parse_number(const std::string& word, const char* what) {
    try {
        std::size_t used = 0;
        double v = std::stod(word, &used);
        if (used != word.size() || !std::isfinite(v)) throw std::invalid_argument(word);
        return v;
    } catch (const std::exception&) {
        throw ScriptFailure(std::string("expected ") + what + ", got '" + word + "'");
    }
}

int parse_int(const std::string& word, const char* what) {
    double v = parse_number(word, what);
    if (v != std::floor(v) || std::fabs(v) > 2147483647.0) throw ScriptFailure(std::string("expected ") + what + ", got '" + word + "'");
    return static_cast<int>(v);
}

void need(const std::vector<std::string>& words, std::size_t count, const char* usage) {
    if (words.size() != count) throw ScriptFailure(std::string("usage: ") + usage);
}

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

std::pair<std::string, std::string> split_dotted(const std::string& word) {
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
        return a == seen.size() && b == expected.size() && std::fabs(x - y) <= 1e-5 * std::max(1.0, std::fabs(y));
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

std::vector<std::string> split_script_line(const std::string& line) {
    std::vector<std::string> words;
    std::string current;
    bool in_word = false, quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char ch = line[i];
        if (quoted) {
            if (ch == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                current += line[++i];
            } else if (ch == '"') {
                quoted = false;
            } else {
                current += ch;
            }
        } else if (ch == '"') {
            quoted = in_word = true;
        } else if (ch == '#' && !in_word) {
            break;
        } else if (std::isspace(static_cast<unsigned char>(ch))) {
            if (in_word) words.push_back(std::move(current));
            current.clear();
            in_word = false;
        } else {
            current += ch;
            in_word = true;
        }
    }
    if (quoted) throw ScriptFailure("unterminated string");
    if (in_word) words.push_back(std::move(current));
    return words;
}

ScriptDriver::ScriptDriver(ScriptHost host, std::filesystem::path script_file)
    : host_(std::move(host)), script_file_(std::move(script_file)), script_dir_(script_file_.parent_path()) {}

int ScriptDriver::run() {
    std::ifstream in(script_file_);
    if (!in) {
        std::cerr << script_file_.string() << ": cannot read the script\n";
        return 1;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        try {
            auto words = split_script_line(line);
            if (words.empty()) continue;
            execute(words);
        } catch (const ScriptFailure& failure) {
            std::cerr << script_file_.string() << ":" << number << ": " << failure.what() << "  [" << line << "]\n";
            return 1;
        }
        if (host_.runtime->quit_requested()) break;
    }
    return 0;
}

const std::vector<std::string>& ScriptDriver::log_messages() const {
    messages_.clear();
    for (auto& entry : host_.log->entries()) messages_.push_back(entry.message);
    return messages_;
}

void ScriptDriver::ensure_started() {
    if (started_) return;
    started_ = true;
    host_.start();
}

void ScriptDriver::frame() {
    ensure_started();
    // Work in flight on service threads lands before the frame, so every run sees it on the
    // same frame.
    host_.runtime->queue()->wait_until_idle(std::chrono::seconds(30));
    host_.clock->advance(kFrameSeconds);
    host_.runtime->step(kFrameSeconds);
    InputState& input = host_.runtime->input();
    for (int k : tapped_keys_) {
        input.held[k] = false;
        input.up[k] = true;
    }
    tapped_keys_.clear();
}

void ScriptDriver::run_frames(long frames) {
    for (long i = 0; i < frames && !host_.runtime->quit_requested(); ++i) frame();
}

void ScriptDriver::run_for(double seconds) {
    ensure_started();
    run_frames(static_cast<long>(std::llround(seconds / kFrameSeconds)));
}

bool ScriptDriver::run_until(const std::function<bool()>& done, double max_seconds) {
    ensure_started();
    long limit = static_cast<long>(std::llround(max_seconds / kFrameSeconds));
    for (long i = 0; i < limit; ++i) {
        if (done()) return true;
        frame();
    }
    return done();
}

void ScriptDriver::execute(const std::vector<std::string>& w) {
    // Commands registered by other parts of the game: the longest matching name wins.
    const ScriptCommand* registered = nullptr;
    std::size_t matched = 0;
    for (auto& [name, command] : script_commands()) {
        auto parts = split_script_line(name);
        if (parts.size() > w.size() || parts.size() <= matched) continue;
        if (std::equal(parts.begin(), parts.end(), w.begin())) {
            registered = &command;
            matched = parts.size();
        }
    }
    if (registered) {
        (*registered)(*this, std::vector<std::string>(w.begin() + static_cast<long>(matched), w.end()));
        return;
    }

    Runtime& rt = *host_.runtime;
    const std::string& cmd = w[0];
    if (cmd == "wait") {
        need(w, 2, "wait SECONDS");
        run_for(parse_number(w[1], "seconds"));
    } else if (cmd == "frames") {
        need(w, 2, "frames N");
        run_frames(parse_int(w[1], "a frame count"));
    } else if (cmd == "network") {
        need(w, 2, "network none|carrier|wifi");
        if (w[1] == "none")
            host_.application->set_reachability(NetworkReachability::NotReachable);
        else if (w[1] == "carrier")
            host_.application->set_reachability(NetworkReachability::ReachableViaCarrierDataNetwork);
        else if (w[1] == "wifi")
            host_.application->set_reachability(NetworkReachability::ReachableViaLocalAreaNetwork);
        else
            throw ScriptFailure("usage: network none|carrier|wifi");
    } else if (cmd == "memory") {
        need(w, 2, "memory MB");
        if (started_) throw ScriptFailure("memory must come before the first wait");
        host_.application->set_memory_mb(parse_int(w[1], "megabytes"));
    } else if (cmd == "remote-config") {
        need(w, 2, "remote-config FILE|URL|unreachable");
        if (started_) throw ScriptFailure("remote-config must come before the first wait");
        std::string source = w[1];
        bool address = source.rfind("http://", 0) == 0 || source.rfind("https://", 0) == 0;
        if (!address && source != "unreachable") source = (script_dir_ / source).lexically_normal().string();
        host_.set_remote_config_source(source);
    } else if (cmd == "focus") {
        need(w, 2, "focus lost|gained");
        if (w[1] != "lost" && w[1] != "gained") throw ScriptFailure("usage: focus lost|gained");
        rt.set_focus(w[1] == "gained");
    } else if (cmd == "clock") {
        need(w, 2, "clock +SECONDS");
        if (w[1].empty() || w[1][0] != '+') throw ScriptFailure("usage: clock +SECONDS");
        host_.clock->advance(parse_number(w[1].substr(1), "seconds"));
    } else if (cmd == "setting") {
        if (w.size() == 2 && w[1] == "delete-all") {
            rt.settings().delete_all();
            return;
        }
        need(w, 4, "setting int|float|string KEY VALUE | setting delete-all");
        if (w[1] == "int")
            rt.settings().set_int(w[2], parse_int(w[3], "an int"));
        else if (w[1] == "float")
            rt.settings().set_float(w[2], static_cast<float>(parse_number(w[3], "a number")));
        else if (w[1] == "string")
            rt.settings().set_string(w[2], w[3]);
        else
            throw ScriptFailure("usage: setting int|float|string KEY VALUE");
    } else if (cmd == "key") {
        need(w, 2, "key NAME");
        Key key = key_from_name(w[1]);
        if (key == Key::None) throw ScriptFailure("unknown key '" + w[1] + "'");
        InputState& input = rt.input();
        input.down[static_cast<int>(key)] = input.held[static_cast<int>(key)] = true;
        // Released after the frame that sees it go down.
        tapped_keys_.push_back(static_cast<int>(key));
    } else if (cmd == "click") {
        need(w, 2, "click PATH");
        ensure_started();
        GameObject& o = object_at(w[1]);
        auto* button = o.get_component<Button>();
        if (!button) throw ScriptFailure("'" + w[1] + "' has no button");
        if (!o.active_in_hierarchy()) throw ScriptFailure("button '" + w[1] + "' is inactive");
        if (!button->interactable) throw ScriptFailure("button '" + w[1] + "' is not interactable");
        if (!button->click()) throw ScriptFailure("button '" + w[1] + "' did not take the click");
    } else if (cmd == "call") {
        if (w.size() < 2 || w.size() > 4) throw ScriptFailure("usage: call [PATH] TYPE.HANDLER [INT]");
        ensure_started();
        GameObject* on = nullptr;
        std::size_t at = 1;
        // "call PATH TYPE.HANDLER [INT]" when the second word is a handler name too.
        if (w.size() >= 3 && w[2].find('.') != std::string::npos && w[2].find_first_not_of("-0123456789") != std::string::npos) {
            on = &object_at(w[1]);
            at = 2;
        }
        auto [type, handler] = split_dotted(w[at]);
        Component& c = component_named(type, on);
        const HandlerInfo* h = c.type()->handler(handler);
        if (!h) throw ScriptFailure("'" + type + "' has no handler '" + handler + "'");
        std::optional<int> arg;
        if (w.size() > at + 1) arg = parse_int(w[at + 1], "an int argument");
        if (h->takes_int && !arg) throw ScriptFailure("'" + type + "." + handler + "' takes an int");
        call_handler(c, handler, arg);
    } else if (cmd == "load-scene") {
        need(w, 2, "load-scene NAME|INDEX");
        ensure_started();
        bool numeric = w[1].find_first_not_of("0123456789") == std::string::npos;
        int index = numeric ? parse_int(w[1], "a build index") : rt.build_index_of(w[1]);
        if (index < 0 || index >= static_cast<int>(rt.build_list().size()))
            throw ScriptFailure("no scene '" + w[1] + "' in the build list");
        rt.request_scene(index);
        run_frames(1);
    } else if (cmd == "relaunch") {
        need(w, 1, "relaunch");
        host_.runtime->settings().save();
        host_ = host_.relaunch();
        started_ = false;
        cursor_ = 0;
        tapped_keys_.clear();
    } else if (cmd == "expect") {
        if (w.size() < 2) throw ScriptFailure("usage: expect WHAT ...");
        ensure_started();
        const std::string& what = w[1];
        if (what == "scene") {
            need(w, 3, "expect scene NAME");
            if (rt.active_scene_name() != w[2])
                throw ScriptFailure("expected scene '" + w[2] + "', seen '" + rt.active_scene_name() + "'");
        } else if (what == "scene-index") {
            need(w, 3, "expect scene-index N");
            int n = parse_int(w[2], "a build index");
            if (rt.active_scene_index() != n)
                throw ScriptFailure("expected scene index " + w[2] + ", seen " + std::to_string(rt.active_scene_index()));
        } else if (what == "log" || what == "no-log") {
            need(w, 3, "expect log|no-log \"TEXT\"");
            const auto& lines = log_messages();
            std::size_t found = lines.size();
            for (std::size_t i = cursor_; i < lines.size(); ++i)
                if (lines[i] == w[2]) {
                    found = i;
                    break;
                }
            if (what == "log") {
                if (found == lines.size()) {
                    std::string last = lines.empty() ? "(none)" : "\"" + lines.back() + "\"";
                    throw ScriptFailure("expected a log line \"" + w[2] + "\"; the last line seen was " + last);
                }
                cursor_ = found + 1;
            } else if (found != lines.size()) {
                throw ScriptFailure("expected no log line \"" + w[2] + "\", but it was logged");
            }
        } else if (what == "active" || what == "inactive") {
            need(w, 3, "expect active|inactive PATH");
            bool active = object_at(w[2]).active_in_hierarchy();
            if (active != (what == "active"))
                throw ScriptFailure("expected '" + w[2] + "' " + what + ", seen " + (active ? "active" : "inactive"));
        } else if (what == "text") {
            need(w, 4, "expect text PATH \"TEXT\"");
            auto* text = object_at(w[2]).get_component<Text>();
            if (!text) throw ScriptFailure("'" + w[2] + "' has no text");
            if (text->text != w[3]) throw ScriptFailure("expected text \"" + w[3] + "\", seen \"" + text->text + "\"");
        } else if (what == "setting") {
            need(w, 4, "expect setting KEY VALUE");
            StoredSettings& s = rt.settings();
            std::string seen;
            if (!s.has_key(w[2]))
                seen = "0";   // an absent int reads 0
            else if (!s.get_string(w[2]).empty())
                seen = s.get_string(w[2]);
            else if (s.get_int(w[2], INT32_MIN) != INT32_MIN)
                seen = std::to_string(s.get_int(w[2]));
            else
                seen = describe_setting(s.get_float(w[2]));
            if (!same_value(seen, w[3])) throw ScriptFailure("expected setting " + w[2] + " = " + w[3] + ", seen " + seen);
        } else if (what == "field") {
            need(w, 4, "expect field TYPE.FIELD VALUE");
            auto [type, field] = split_dotted(w[2]);
            Component& c = component_named(type, nullptr);
            const SettingInfo* info = c.type()->setting(field);
            if (!info) throw ScriptFailure("'" + type + "' has no field '" + field + "'");
            std::string seen = info->describe(c);
            if (!same_value(seen, w[3])) throw ScriptFailure("expected " + w[2] + " = " + w[3] + ", seen " + seen);
        } else if (what == "time-scale") {
            need(w, 3, "expect time-scale VALUE");
            std::string seen = describe_setting(rt.time_scale());
            if (!same_value(seen, w[2])) throw ScriptFailure("expected time scale " + w[2] + ", seen " + seen);
        } else if (what == "opened-url") {
            need(w, 3, "expect opened-url \"ADDRESS\"");
            const auto& opened = host_.application->opened_addresses();
            if (std::find(opened.begin(), opened.end(), w[2]) == opened.end())
                throw ScriptFailure("expected the address \"" + w[2] + "\" to have been opened");
        } else {
            throw ScriptFailure("unknown expectation '" + join(w, 1) + "'");
        }
    } else {
        throw ScriptFailure("unknown command '" + cmd + "'");
    }
}

}  // namespace engine
