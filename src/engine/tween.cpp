/*
 * Animates the scale and rotation of the object's own transform. play() rewinds and shows the
 * first pose at once, and update() then adds frame time until the duration is reached; both write
 * the pose through apply(), which derives it from elapsed_.
 */
#include "platform/engine/tween.h"

#include <algorithm>

#include "platform/engine/log.h"
#include "platform/engine/registry.h"
#include "platform/engine/time.h"

namespace engine {

void Tween::play(std::string_view state) {
    if (state != clip) {
        log_warning("'" + game_object().path() + "' has no animation state '" + std::string(state) + "'", this);
        return;
    }
    playing_ = true;
    elapsed_ = 0;
    apply();
}

// A duration of zero or less counts as finished, which also avoids dividing by zero.
float Tween::normalized_time() const { return duration > 0 ? std::clamp(elapsed_ / duration, 0.0f, 1.0f) : 1.0f; }

void Tween::update() {
    if (!playing_) return;
    elapsed_ += delta_time();
    apply();
    // Tested after apply(), so the frame that passes the end still writes the final pose, with the
    // time clamped to 1.
    if (elapsed_ >= duration) playing_ = false;
}

void Tween::apply() {
    float p = curve.Evaluate(normalized_time());
    float s = fromScale + (toScale - fromScale) * p;
    Transform& t = transform();
    // The z scale is kept. From 1 to 3 with the curve at 0.5, s is 2.
    t.local_scale = {s, s, t.local_scale.z};
    t.local_euler_angles.z = fromAngle + (toAngle - fromAngle) * p;
}

void Tween::bind(TypeBinder<Tween>& b) {
    b.setting("clip", &Tween::clip)
        .setting("duration", &Tween::duration)
        .setting("curve", &Tween::curve)
        .setting("fromScale", &Tween::fromScale)
        .setting("toScale", &Tween::toScale)
        .setting("fromAngle", &Tween::fromAngle)
        .setting("toAngle", &Tween::toAngle);
}

}  // namespace engine
