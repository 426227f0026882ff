/*
 * Turns a running session into script lines, kept in one string and, when a file is open, written
 * there too. The constructor sets down the starting environment, then hooks into the runtime and
 * the touch kit. The hooks write control lines or hand feeds to inputs_, which before_step() turns
 * into the frame line. stepping_, raised in before_step() and lowered in after_step(), tells the
 * player's actions from the game's own, so the two calls must come as a pair around the frame
 * step.
 */
#include "main/session_recorder.h"

#include <algorithm>
#include <stdexcept>
#include <variant>

#include "engine/headless/script_driver.h"
#include "engine/runtime.h"
#include "engine/settings_sqlite.h"
#include "game/recording_script_commands.h"
#include "game/world_script_commands.h"
#include "json/bounded_json.h"
#include "platform/engine/log.h"
#include "platform/engine/object.h"
#include "platform/touch_input.h"
#include "platform/world/voxel_world.h"
#include "sandbox/touch/touch_kit.h"

namespace brickyard {

namespace {

// The file is flushed after this many frames (a second at 60 frames a second).
constexpr long kFlushFrames = 60;
// The coins, which every recording pins at its end.
constexpr const char* kCoinsKey = "Coins";

// A word as the script reads it back: bare when it can be, else in quotes with \" and \\.
std::string script_word(std::string_view word) {
    // A blank would split the word and an empty one would vanish, hence the quotes: `Menu/Play`
    // stays bare, `Play Again` becomes `"Play Again"` and an empty word becomes `""`.
    const bool bare = !word.empty() && word.find_first_of(" \t\"#\\") == std::string_view::npos;
    if (bare) return std::string(word);
    std::string out = "\"";
    for (const char c : word) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

const char* network_word(engine::NetworkReachability reachability) {
    switch (reachability) {
        case engine::NetworkReachability::NotReachable: return "none";
        case engine::NetworkReachability::ReachableViaCarrierDataNetwork: return "carrier";
        case engine::NetworkReachability::ReachableViaLocalAreaNetwork: return "wifi";
    }
    return "wifi";
}

// "int 3", "float 0.5" or "string text" (quoted as needed): the words after `setting`.
std::string setting_words(const engine::SqliteSettings::Value& value) {
    if (const int* i = std::get_if<int>(&value)) return "int " + std::to_string(*i);
    // The float's exact value as a double, so the replay's float is the same one.
    if (const float* f = std::get_if<float>(&value)) return "float " + shortest(static_cast<double>(*f));
    return "string " + script_word(std::get<std::string>(value));
}

// The value as `expect setting` compares it.
std::string expected_value(const engine::SqliteSettings::Value& value) {
    if (const int* i = std::get_if<int>(&value)) return std::to_string(*i);
    if (const float* f = std::get_if<float>(&value)) return shortest(static_cast<double>(*f));
    return script_word(std::get<std::string>(value));
}

// `file` as a name relative to the assets folder, or empty when it lies outside it.
std::string name_in_assets(const std::filesystem::path& file, const std::filesystem::path& assets) {
    std::error_code error;
    const std::filesystem::path f = std::filesystem::weakly_canonical(file, error);
    const std::filesystem::path a = std::filesystem::weakly_canonical(assets, error);
    if (error) return {};
    const std::filesystem::path relative = f.lexically_relative(a);
    // With assets at `/g/assets`, `/g/assets/ads/a.json` gives `ads/a.json`, while
    // `/g/other/a.json` gives `../other/a.json` and is turned away by its leading `..`.
    if (relative.empty() || *relative.begin() == "..") return {};
    return relative.generic_string();
}

// A JSON text on one line (its line breaks and tabs are blanks, which JSON reads alike outside
// strings and does not allow inside them).
std::string one_line(std::string text) {
    // The recording holds one command per line, so a text with its line breaks left in would fall
    // apart into several commands.
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
    return text;
}

// Null when the runtime keeps its settings in another kind of store; the callers then skip the
// lines that need the full list.
engine::SqliteSettings* sqlite_settings(engine::Runtime& runtime) {
    return dynamic_cast<engine::SqliteSettings*>(&runtime.settings());
}

}  // namespace

// The engine's control hook and the touch kit's feed hook. What happens inside the frame step or
// inside a click's handlers is the game's doing, not the player's, and is not recorded: the replay
// does it again by itself.
struct SessionRecorder::Observers final : engine::ControlObserver {
    SessionRecorder& recorder;
    int click_depth = 0;

    explicit Observers(SessionRecorder& r) : recorder(r) {}
    bool players() const { return !recorder.stepping_ && click_depth == 0; }

    // The line is written before the depth goes up, so the player's own click passes the test. If
    // its handler clicks a second button, that call arrives at depth 1 and writes nothing.
    void clicked(engine::GameObject& button) override {
        if (players()) recorder.line("click " + script_word(button.path()));
        ++click_depth;
    }
    // Held at zero or above: players() tests for exactly zero, so a finish without its click would
    // otherwise silence the hooks.
    void click_finished() override { click_depth = std::max(0, click_depth - 1); }
    void slider_moved(engine::GameObject& slider, float value) override {
        if (players())
            recorder.line("slider " + script_word(slider.path()) + " " + shortest(static_cast<double>(value)));
    }
    // Feeds write no line of their own; they gather in inputs_ until before_step() asks for the
    // frame line.
    void kit_feed(const sandbox::TouchFeed& feed) {
        if (players()) recorder.inputs_.kit_feed(feed);
    }
};

// The order matters: the file is opened first and the hooks go in last. A constructor that throws
// gets no destructor call, so a hook installed before the file failed to open would be left
// pointing at a dead observer.
SessionRecorder::SessionRecorder(Game& game, const RecordingStart& start, const std::filesystem::path& file)
    : game_(game), observers_(std::make_unique<Observers>(*this)) {
    if (!file.empty()) {
        file_.open(file, std::ios::binary | std::ios::trunc);
        if (!file_) throw std::runtime_error("cannot write the recording " + file.string());
    }
    const GameOptions& options = game.options();
    line("# A window session recorded by `brickyard play --record`; `brickyard headless --script FILE` replays it.");
    line("seed " + std::to_string(options.seed));
    if (const std::string name = name_in_assets(options.installation, options.assets_dir); !name.empty())
        line("installation " + script_word(name));
    else
        line(
            "# the installation file lies outside the assets folder and is not named: the replay runs on the bundled "
            "one");
    const std::string& source = game.remote_config_source();
    const bool address = source.rfind("http://", 0) == 0 || source.rfind("https://", 0) == 0;
    if (source == "unreachable" || address) {
        line("remote-config " + script_word(source));
    } else if (const std::string name = name_in_assets(source, options.assets_dir); !name.empty()) {
        line("remote-config asset " + script_word(name));
    } else {
        // A file outside the assets folder goes in by its content, never by its path.
        std::string why;
        // When the read gives no text, the reason goes into a `#` line, flattened so that a line
        // break in it cannot turn its tail into a command.
        const std::optional<std::string> text = bounded_json::read_file(source, bounded_json::kMaxFileBytes, why);
        if (text)
            line("remote-config inline " + script_word(one_line(*text)));
        else
            line("# the remote configuration file could not be read (" + one_line(why) +
                 "): the replay fetches the installation's");
    }
    line("remote-config latency " + shortest(game.remote_config_latency()));
    line("clock start " + wall_time_text(start.clock_start) + " " + std::to_string(start.local_offset.count()));
    line("memory " + std::to_string(start.memory_mb));
    line(std::string("network ") + network_word(start.network));
    line("ads self-close no");
    line("setting delete-all");
    if (engine::SqliteSettings* settings = sqlite_settings(game.runtime())) {
        for (const auto& [key, value] : settings->values()) {
            const std::string words = setting_words(value);
            // The first blank ends the type word, so the key can go between type and value: key
            // `Coins` with `int 3` gives `setting int Coins 3`. Blanks inside a string value come
            // later and stay.
            const std::size_t blank = words.find(' ');
            line("setting " + words.substr(0, blank) + " " + script_word(key) + words.substr(blank));
            settings_at_start_[key] = words;
        }
    }
    // The runtime and the kit get bare pointers to observers_, which the destructor has to take
    // back. stepping_ is still true here, so the hooks record nothing before game_started().
    game.runtime().set_control_observer(observers_.get());
    if (touch::has_kit())
        if (auto* kit = dynamic_cast<sandbox::TouchKit*>(&touch::kit()))
            kit->on_feed = [observers = observers_.get()](const sandbox::TouchFeed& feed) {
                observers->kit_feed(feed);
            };
}

SessionRecorder::~SessionRecorder() {
    // An observer installed by someone else since then is left in place. No closing lines are
    // written here; finish() has to be called for those.
    if (game_.runtime().control_observer() == observers_.get()) game_.runtime().set_control_observer(nullptr);
    if (touch::has_kit())
        if (auto* kit = dynamic_cast<sandbox::TouchKit*>(&touch::kit())) kit->on_feed = nullptr;
}

void SessionRecorder::game_started() {
    stepping_ = false;
    // The scene the start has loaded is the baseline, so the first frame writes an expectation
    // only if it changes the scene.
    scene_ = game_.runtime().active_scene_name();
}

void SessionRecorder::line(const std::string& text) {
    if (finished_) return;
    // Taken before the text grows, so that the warning comes once, on the line that crosses the
    // limit.
    const bool within = text_.size() <= engine::ScriptDriver::kMaxScriptBytes;
    text_ += text;
    text_ += '\n';
    if (within && text_.size() > engine::ScriptDriver::kMaxScriptBytes)
        engine::log_warning("the session's recording is now longer than a replay reads (" +
                            std::to_string(engine::ScriptDriver::kMaxScriptBytes >> 20) + " MB); it goes on, but only a shorter one replays");
    if (file_.is_open()) file_ << text << '\n';
}

void SessionRecorder::network(engine::NetworkReachability reachability) {
    line(std::string("network ") + network_word(reachability));
}

void SessionRecorder::focus(bool gained) { line(gained ? "focus gained" : "focus lost"); }

void SessionRecorder::clock_jump(double seconds) {
    line(seconds >= 0 ? "clock +" + shortest(seconds) : "clock back " + shortest(-seconds));
}

void SessionRecorder::load_scene(const std::string& name) { line("load-scene now " + script_word(name)); }

void SessionRecorder::before_step(double dt) {
    // Clicks and slider moves made since the last frame already stand above this line, so the
    // replay meets them before the frame.
    line(inputs_.frame_line(dt, game_.runtime().input()));
    stepping_ = true;
}

void SessionRecorder::after_step() {
    stepping_ = false;
    ++frames_;
    engine::Runtime& runtime = game_.runtime();
    if (runtime.active_scene_name() != scene_) {
        scene_ = runtime.active_scene_name();
        line("expect scene " + script_word(scene_));
    }
    if (const world::VoxelWorld* world = world::VoxelWorld::instance(); world && world->edits_made() != edits_seen_) {
        edits_seen_ = world->edits_made();
        line("expect world-edits " + edits_hash_text(*world));
    } else if (!world) {
        // With no world loaded the count starts over, so the next world's edits are compared with
        // 0 and not with the last world's count.
        edits_seen_ = 0;
    }
    // Counted from the last flush: first true at frame 60, then at 120.
    if (file_.is_open() && frames_ - flushed_at_ >= kFlushFrames) {
        file_.flush();
        flushed_at_ = frames_;
    }
}

std::string SessionRecorder::closing_lines() const {
    engine::Runtime& runtime = game_.runtime();
    std::string out = "# The state the session ended in.\n";
    out += "expect scene " + script_word(runtime.active_scene_name()) + "\n";
    // One entry per key, in key order: Coins goes in first and is replaced if the loop below finds
    // it changed.
    std::map<std::string, std::string> expected;
    expected[kCoinsKey] = std::to_string(runtime.settings().get_int(kCoinsKey));
    if (engine::SqliteSettings* settings = sqlite_settings(runtime)) {
        for (const auto& [key, value] : settings->values()) {
            const auto before = settings_at_start_.find(key);
            // The type counts as well as the value: `int 1` at the start and `float 1` now are a
            // change.
            if (before == settings_at_start_.end() || before->second != setting_words(value))
                expected[key] = expected_value(value);
        }
        // A setting deleted during the session reads as 0.
        for (const auto& [key, words] : settings_at_start_)
            if (!settings->values().contains(key)) expected[key] = "0";
    }
    for (const auto& [key, value] : expected) out += "expect setting " + script_word(key) + " " + value + "\n";
    if (const world::VoxelWorld* world = world::VoxelWorld::instance())
        out += "expect world-edits " + edits_hash_text(*world) + "\n";
    return out;
}

std::string SessionRecorder::script_text() const { return text_ + closing_lines(); }

void SessionRecorder::finish() {
    if (finished_) return;
    // Worked out while the game is still there to be read, and added directly, not through line(),
    // which drops its text once finished_ is set.
    const std::string closing = closing_lines();
    text_ += closing;
    if (file_.is_open()) {
        file_ << closing;
        file_.close();
    }
    finished_ = true;
}

}  // namespace brickyard
