/*
 * Writes one frame's input as a line of short words and applies such words to an input state
 * again. The recorder remembers which keys and mouse buttons were held after the last line and
 * writes only what changed, so lines must be replayed in order, each on the held state the one
 * before left. Touch input is taken from the collected feeds and goes back through the touch kit.
 */
#include "game/frame_inputs.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

#include "platform/script_commands.h"

namespace brickyard {

namespace {

using engine::Key;
using engine::ScriptFailure;

constexpr int kKeys = static_cast<int>(Key::Count);

// The name `key` reads back (key_from_name), for every key but Key::None.
std::string_view key_name(int key) {
    // Built once, at the first call. The letter and digit loops need A to Z and Num0 to Num9 to be
    // consecutive in Key. A new key needs a name here, or it would be written as a bare sign that
    // cannot be read back.
    static const std::array<std::string_view, kKeys> names = [] {
        std::array<std::string_view, kKeys> n{};
        n[int(Key::Space)] = "space", n[int(Key::Escape)] = "escape", n[int(Key::Return)] = "return";
        n[int(Key::Backspace)] = "backspace", n[int(Key::Tab)] = "tab", n[int(Key::Up)] = "up";
        n[int(Key::Down)] = "down", n[int(Key::Left)] = "left", n[int(Key::Right)] = "right";
        n[int(Key::LeftShift)] = "shift", n[int(Key::LeftControl)] = "ctrl";
        static constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyz", digits = "0123456789";
        for (int i = 0; i < 26; ++i) n[int(Key::A) + i] = letters.substr(std::size_t(i), 1);
        for (int i = 0; i < 10; ++i) n[int(Key::Num0) + i] = digits.substr(std::size_t(i), 1);
        return n;
    }();
    return names[std::size_t(key)];
}

// Without a precision, to_chars writes the shortest text that reads back as the same value of that
// type. That is why float has its own overload: 0.1f gives "0.1", but widened to double it would
// give "0.10000000149011612".
template <typename Number>
std::string shortest_of(Number value) {
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

[[noreturn]] void bad_word(std::string_view word, std::string_view why) {
    throw ScriptFailure("frame: " + std::string(why) + " in '" + std::string(word) + "'");
}

// The whole text must be one finite number: "", "1.5x" and "inf" are all refused. word is there
// only for the message.
float float_word(std::string_view text, std::string_view word) {
    float value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        bad_word(word, "not a number");
    return value;
}

// "A,B" into two floats.
std::pair<float, float> float_pair(std::string_view text, std::string_view word) {
    // Splits at the first comma; in "1,2,3" the second half is "2,3", which float_word refuses.
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) bad_word(word, "expected two numbers");
    return {float_word(text.substr(0, comma), word), float_word(text.substr(comma + 1), word)};
}

sandbox::TouchKit& need_kit(sandbox::TouchKit* kit, std::string_view word) {
    if (!kit) bad_word(word, "the game has no touch kit");
    return *kit;
}

// A kit's names come from its data: one with a blank, a quote or a '#' goes in quotes, as the
// script's words do.
std::string one_word(const std::string& text) {
    // The prefix is quoted along with the name: tb=My Button becomes "tb=My Button" in quotes, as
    // one script word.
    if (text.find_first_of(" \t\"#\\") == std::string::npos) return text;
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

std::string shortest(double value) { return shortest_of(value); }
std::string shortest(float value) { return shortest_of(value); }

// Call it once per frame, in order: it moves the remembered held state on to this frame and uses
// up the collected touch feeds.
std::string FrameInputRecorder::frame_line(double dt, const engine::InputState& input) {
    std::string line = "frame " + shortest(dt);
    auto word = [&line](std::string_view prefix, std::string_view name) {
        line += ' ';
        line += prefix;
        line += name;
    };
    for (int k = 1; k < kKeys; ++k) {
        const bool down = input.down[k], up = input.up[k], held = input.held[k];
        // A key that merely stays held, or stays up, costs no word.
        if (!down && !up && held == held_[k]) continue;
        const std::string_view name = key_name(k);
        // The replay's held state after these words: + holds, - lets go, ^ turns it over.
        bool replayed = held_[k];
        if (down && up) {
            // Both in one frame: the order that ends in the state held now.
            word(held ? "-" : "+", name);
            word(held ? "+" : "-", name);
            replayed = held;
        } else if (down || up) {
            word(down ? "+" : "-", name);
            replayed = down;
        }
        // Covers a held state that the flags do not explain: a key that stops being held without
        // an up flag is written as ^space, which replays without a press or a release.
        if (replayed != held) word("^", name);
        held_[k] = held;
    }
    static constexpr std::string_view buttons[3] = {"m0", "m1", "m2"};
    for (int b = 0; b < 3; ++b) {
        const bool down = input.mouse_down[b], held = input.mouse_held[b];
        // Buttons differ from keys: a press and release within one frame gives "+m0 -m0", and a
        // button found held without a press gives "=m0".
        if (!down && held == mouse_held_[b]) continue;
        if (down) word("+", buttons[b]);  // holds it
        if (!held && (down || mouse_held_[b]))
            word("-", buttons[b]);
        else if (held && !down)
            word("=", buttons[b]);
        mouse_held_[b] = held;
    }
    if (input.mouse_delta.x != 0 || input.mouse_delta.y != 0)
        word("l=", shortest(input.mouse_delta.x) + "," + shortest(input.mouse_delta.y));
    if (input.mouse_wheel != 0) word("w=", shortest(input.mouse_wheel));
    for (const sandbox::TouchFeed& feed : feeds_) {
        std::string text;
        switch (feed.kind) {
            case sandbox::TouchFeed::Kind::Press: text = "tb=" + feed.name; break;
            case sandbox::TouchFeed::Kind::Release: text = "tr=" + feed.name; break;
            case sandbox::TouchFeed::Kind::Key: text = "tk=" + std::to_string(feed.code); break;
            case sandbox::TouchFeed::Kind::Axis: text = "ta=" + feed.name + "," + shortest(feed.value); break;
        }
        word("", one_word(text));
    }
    // Cleared so that each feed appears in one line only.
    feeds_.clear();
    return line;
}

// Sets press and release flags and adds to the mouse movement, but does not reset them, so the
// caller must clear them between frames and carry the held state over. A bad word throws, with the
// words before it already applied.
void apply_frame_inputs(const std::vector<std::string>& words, engine::InputState& input, sandbox::TouchKit* kit) {
    for (const std::string& w : words) {
        const std::string_view word = w;
        if (word.size() >= 2 && (word[0] == '+' || word[0] == '-' || word[0] == '^' || word[0] == '=')) {
            const std::string_view name = word.substr(1);
            // Tested before key names; the M key is just "m", so "+m" and "+m0" cannot be
            // confused.
            if (name.size() == 2 && name[0] == 'm' && name[1] >= '0' && name[1] <= '2') {
                const int b = name[1] - '0';
                if (word[0] == '+')
                    input.mouse_down[b] = input.mouse_held[b] = true;
                else if (word[0] == '-')
                    input.mouse_held[b] = false;
                else if (word[0] == '=')
                    input.mouse_held[b] = true;
                else
                    bad_word(word, "a mouse button is held (=), pressed (+) or let go (-)");
                continue;
            }
            const Key key = engine::key_from_name(name);
            // "=" belongs to mouse buttons alone; a key's held state is changed without a press by
            // "^".
            if (key == Key::None || word[0] == '=') bad_word(word, "unknown key");
            const int k = static_cast<int>(key);
            if (word[0] == '+')
                input.down[k] = input.held[k] = true;
            else if (word[0] == '-')
                input.up[k] = true, input.held[k] = false;
            else
                input.held[k] = !input.held[k];
            continue;
        }
        // Splits at the first "=", so a name may hold one itself: "tb=a=b" presses "a=b".
        const std::size_t equals = word.find('=');
        if (equals == std::string_view::npos) bad_word(word, "unknown input");
        const std::string_view what = word.substr(0, equals), value = word.substr(equals + 1);
        if (what == "l") {
            const auto [x, y] = float_pair(value, word);
            input.mouse_delta = input.mouse_delta + engine::Vector2{x, y};
        } else if (what == "w") {
            input.mouse_wheel += float_word(value, word);
        } else if (what == "tb" && !value.empty()) {
            need_kit(kit, word).press_button(value);
        } else if (what == "tr" && !value.empty()) {
            need_kit(kit, word).release_button(value);
        } else if (what == "tk") {
            const std::optional<int> code = engine::parse_script_int(value);
            if (!code) bad_word(word, "not a key code");
            need_kit(kit, word).press_key(*code);
        } else if (what == "ta") {
            // Splits at the last comma, because an axis name may contain commas: "ta=Move,X,0.5"
            // sets "Move,X" to 0.5.
            const std::size_t comma = value.rfind(',');
            if (comma == std::string_view::npos || comma == 0) bad_word(word, "expected an axis name and a value");
            need_kit(kit, word).set_axis(value.substr(0, comma), float_word(value.substr(comma + 1), word));
        } else {
            bad_word(word, "unknown input");
        }
    }
}

}  // namespace brickyard
