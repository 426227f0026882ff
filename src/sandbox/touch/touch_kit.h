// The desktop's touch-input kit: presses of the on-screen buttons and joystick (fed by the
// window and by scripts) and the keyboard mapped onto it: W A S D and the arrows to the
// joystick axes, B to virtual key 98, and named buttons to keys listed in a data file.
// Main thread only.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/input.h"
#include "platform/touch_input.h"

namespace sandbox {

// One feed of the kit between frames, as the session recorder notes it.
struct TouchFeed {
    enum class Kind { Press, Release, Key, Axis };
    Kind kind = Kind::Press;
    std::string name;   // the button or axis
    int code = 0;       // the key
    float value = 0;    // the axis value fed (before clamping)
};

class TouchKit : public touch::Kit {
public:
    static constexpr const char* kHorizontal = "Horizontal";
    static constexpr const char* kVertical = "Vertical";

    // Named buttons and their keys: {"Jump": "space", ...} (keys as the engine names them).
    // A missing or malformed file is reported and leaves only the built-in mapping.
    void load_button_keys(const std::filesystem::path& file);

    // Feeds, between frames: a press lands in the next frame.
    void press_button(std::string_view name);
    void release_button(std::string_view name);
    void press_key(int code);
    void set_axis(std::string_view name, float value);   // clamped to -1..1

    // Told of every feed above, whoever made it (none by default).
    std::function<void(const TouchFeed&)> on_feed;

    // Reads the engine keyboard of the frame that has just begun (a frame hook).
    void poll_keyboard();

    bool button_down(std::string_view name) override;
    bool button_down_in_step(std::string_view name) override;
    bool button(std::string_view name) override;
    bool key_down(int code) override;
    bool key_down_in_step(int code) override;
    float axis(std::string_view name) override;

private:
    struct Press {
        long frame = -1;        // the frame the press counts in
        long step_frame = -1;   // the frame whose physics steps took it
    };
    static bool down_now(const Press& press);
    static bool down_in_step(Press& press);
    void land(Press& press, bool during_frame);

    std::map<std::string, Press, std::less<>> buttons_;
    std::map<std::string, bool, std::less<>> held_;
    std::map<int, Press> keys_;
    std::map<std::string, float, std::less<>> axes_;
    std::vector<std::pair<engine::Key, std::string>> button_keys_;
};

}  // namespace sandbox
