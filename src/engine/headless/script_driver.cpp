/*
 * Runs a script file against a headless game. run checks the whole file, then execute finds each
 * line's command and calls it with the driver as its context. Commands call back into the driver
 * to pass time, and all of that goes through frame, which starts the game if needed, steps it,
 * counts the frame, releases tapped keys and calls the after_frame hook. A new seed, installation
 * or relaunch swaps in another host but keeps that hook.
 */
#include "engine/headless/script_driver.h"

#include <cmath>
#include <iostream>
#include <optional>
#include <sstream>

#include "engine/application_scripted.h"
#include "engine/frame_step.h"
#include "engine/log_sinks.h"
#include "engine/runtime.h"
#include "engine/wall_clocks.h"
#include "json/bounded_json.h"
#include "platform/engine/engine.h"

namespace engine {

// Quotes may open and close inside a word: `text "a b"c # note` gives `text` and `a bc`. An empty
// pair of quotes still makes a word, and a `#` inside a word is kept.
std::vector<std::string> split_script_line(const std::string& line) {
    std::vector<std::string> words;
    std::string current;
    bool in_word = false, quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char ch = line[i];
        if (quoted) {
            // A backslash escapes just a quote or another backslash; before anything else it stays
            // in the text, so `\n` remains two characters.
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
            // A moved-from string has unspecified contents, so it must be emptied before the next
            // word.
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

// The whole script is read and split before its first line runs: a script that cannot be read
// (a directory, a device, a FIFO, more than kMaxScriptBytes), holds no command, or has a line that
// cannot be split or names no command fails before the first frame.
int ScriptDriver::run() {
    std::string why;
    const std::optional<std::string> text = bounded_json::read_file(script_file_, kMaxScriptBytes, why);
    if (!text) {
        std::cerr << script_file_.string() << ": the script " << why << "\n";
        return 1;
    }
    struct Line {
        int number;
        std::string text;
        std::vector<std::string> words;
    };
    std::vector<Line> lines;
    std::istringstream in(*text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        try {
            auto words = split_script_line(line);
            if (words.empty()) continue;
            if (!find_script_command(words)) throw ScriptFailure("unknown command '" + words[0] + "'");
            lines.push_back({number, line, std::move(words)});
        } catch (const ScriptFailure& failure) {
            std::cerr << script_file_.string() << ":" << number << ": " << failure.what() << "  [" << line << "]\n";
            return 1;
        }
    }
    if (lines.empty()) {
        std::cerr << script_file_.string() << ": the script holds no command\n";
        return 1;
    }
    for (const Line& l : lines) {
        line_number_ = l.number;
        line_text_ = l.text;
        try {
            execute(l.words);
        } catch (const ScriptFailure& failure) {
            std::cerr << script_file_.string() << ":" << l.number << ": " << failure.what() << "  [" << l.text << "]  (after frame "
                      << frames_run_ << ")\n";
            return 1;
        }
        // A game that has quit ends the script early as a success; the lines left are not run.
        if (host_.runtime->quit_requested()) break;
    }
    return 0;
}

// Refills one member vector on each call, so a reference from an earlier call shows the new
// contents and iterators into it do not last.
const std::vector<std::string>& ScriptDriver::log_messages() const {
    messages_.clear();
    for (auto& entry : host_.log->entries()) messages_.push_back(entry.message);
    return messages_;
}

void ScriptDriver::ensure_started() {
    if (started_) return;
    // Set before the start, so a call that comes back here while the game is starting returns at
    // once.
    started_ = true;
    host_.start();
}

void ScriptDriver::frame(double seconds) {
    ensure_started();
    step_clocked_frame(*host_.runtime, *host_.clock, seconds);
    ++frames_run_;
    InputState& input = host_.runtime->input();
    // Done after the step, so the frame just run saw the key held; the up flag is then there for
    // the next frame to read.
    for (int k : tapped_keys_) {
        input.held[k] = false;
        input.up[k] = true;
    }
    tapped_keys_.clear();
    if (host_.after_frame) host_.after_frame({*host_.runtime, frames_run_, seconds, line_number_, line_text_});
}

void ScriptDriver::run_frame(double seconds) {
    if (!host_.runtime->quit_requested()) frame(seconds);
}

void ScriptDriver::run_frames(long frames) {
    for (long i = 0; i < frames && !host_.runtime->quit_requested(); ++i) frame();
}

void ScriptDriver::run_for(double seconds) {
    ensure_started();
    // Rounded rather than cut off, since the division can land just under a whole number: 29.9999
    // must give 30 frames.
    run_frames(static_cast<long>(std::llround(seconds / kFrameSeconds)));
}

// Tests the condition before each frame and once more after the last, so a limit of 0 still checks
// once and success on the final frame counts.
bool ScriptDriver::run_until(const std::function<bool()>& done, double max_seconds) {
    ensure_started();
    long limit = static_cast<long>(std::llround(max_seconds / kFrameSeconds));
    for (long i = 0; i < limit; ++i) {
        if (done()) return true;
        frame();
    }
    return done();
}

void ScriptDriver::tap_key(int key) {
    InputState& input = host_.runtime->input();
    input.down[key] = input.held[key] = true;
    // Released after the frame that sees it go down.
    tapped_keys_.push_back(key);
}

void ScriptDriver::set_remote_config_source(const std::string& source) { host_.set_remote_config_source(source); }

void ScriptDriver::rebuild(ScriptHost host) {
    // The hook is moved out first because assigning the new host would overwrite it. The started
    // flag and frame count need no reset, as both callers refuse once the game has started.
    auto after_frame = std::move(host_.after_frame);
    host_ = std::move(host);
    host_.after_frame = std::move(after_frame);
    cursor_ = 0;
    tapped_keys_.clear();
}

void ScriptDriver::set_seed(std::uint64_t seed) {
    if (started_) throw ScriptFailure("seed must come before the first frame");
    rebuild(host_.reseed(seed));
}

void ScriptDriver::set_installation(const std::filesystem::path& file) {
    if (started_) throw ScriptFailure("installation must come before the first frame");
    rebuild(host_.reinstall(file));
}

// Saves the settings before the next host is made, while the old runtime still exists. The new
// game starts with the next command that needs it, and the frame count runs on across the
// relaunch.
void ScriptDriver::relaunch() {
    host_.runtime->settings().save();
    auto after_frame = std::move(host_.after_frame);
    host_ = host_.relaunch();
    host_.after_frame = std::move(after_frame);
    started_ = false;
    cursor_ = 0;
    tapped_keys_.clear();
}

void ScriptDriver::execute(const std::vector<std::string>& words) {
    auto found = find_script_command(words);
    if (!found) throw ScriptFailure("unknown command '" + words[0] + "'");
    // Drops the words of the name: for `clock back 5` the name takes two, and the command gets `5`
    // alone.
    std::vector<std::string> args(words.begin() + static_cast<long>(found->name_words), words.end());
    found->command(*this, ScriptArgs(std::move(args), std::move(found->usage)));
}

}  // namespace engine
