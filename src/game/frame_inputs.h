// The inputs of one frame as the `frame DT [INPUT...]` script command carries them: what the
// window fed the engine's input state and the touch kit between two frames. The session recorder
// writes the words, the `frame` command reads them back into the same state.
//
// The words, in this order (none at all for a frame without input):
//   +KEY -KEY ^KEY   a key went down (and is held), went up (released), or is held / let go
//                    without either (KEY as `key` names it: space, escape, a, 1, shift, ...)
//   +mN -mN =mN      mouse button N (0 left, 1 right, 2 middle) went down and is held, was let
//                    go, or is held without going down
//   l=DX,DY          the look delta (the mouse's motion, the right stick's look), in pixels
//   w=STEPS          the wheel
//   tb=NAME tr=NAME  the touch kit's button NAME pressed / released
//   tk=CODE          the touch kit's virtual key CODE pressed
//   ta=NAME,VALUE    the touch kit's axis NAME holds VALUE from now on
// Numbers are written in their shortest form that reads back to the same float (std::to_chars),
// so a replay feeds the game exactly what the window did.
#pragma once

#include <string>
#include <vector>

#include "engine/runtime.h"
#include "sandbox/touch/touch_kit.h"

namespace brickyard {

// Writes frame lines from the engine's input state of the coming frame. It remembers what is
// held, as a replay's input state does between frames.
class FrameInputRecorder {
public:
    // A feed of the touch kit between frames (the window's joystick drag, the gamepad).
    void kit_feed(const sandbox::TouchFeed& feed) { feeds_.push_back(feed); }
    // "frame DT" and the words for `input` (the runtime's input state of the coming frame) and
    // the kit's feeds since the last call, which it forgets.
    std::string frame_line(double dt, const engine::InputState& input);

private:
    bool held_[static_cast<int>(engine::Key::Count)] = {};
    bool mouse_held_[3] = {};
    std::vector<sandbox::TouchFeed> feeds_;
};

// Puts a frame line's input words into the input state of the coming frame and feeds the touch
// kit (none: a kit word fails). Throws engine::ScriptFailure naming a word it cannot read.
void apply_frame_inputs(const std::vector<std::string>& words, engine::InputState& input, sandbox::TouchKit* kit);

// A number in its shortest form that reads back to the same value.
std::string shortest(double value);
std::string shortest(float value);

}  // namespace brickyard
