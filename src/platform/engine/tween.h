// A small tween: the animator-like state switch of the UI. It has one named state (its clip);
// playing that state restarts it from its beginning and runs it over `duration` seconds of
// game time (standing still while the time scale is 0), shaping the object's uniform scale
// and its rotation about the screen axis through `curve` (0 at the start, 1 at the end).
#pragma once

#include <string>
#include <string_view>

#include "platform/engine/component.h"
#include "platform/engine/curve.h"

namespace engine {

template <class T>
class TypeBinder;

class Tween : public Component {
public:
    std::string clip = "clip";
    float duration = 0.35f;
    AnimationCurve curve = AnimationCurve::ease_out();
    float fromScale = 1, toScale = 1;
    float fromAngle = 0, toAngle = 0;

    // Starts the state from its beginning. An unknown state name is a warning naming the
    // object, and nothing changes.
    void play(std::string_view state);
    bool is_playing() const { return playing_; }
    // 0 at the start of the state, 1 once it has run its duration.
    float normalized_time() const;

    static void bind(TypeBinder<Tween>& b);

protected:
    void update() override;

private:
    void apply();
    bool playing_ = false;
    float elapsed_ = 0;
};

}  // namespace engine
