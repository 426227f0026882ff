/*
 * Evaluates keyframed curves by cubic Hermite interpolation and reads them from settings. The
 * reader refuses descending key times, because the search in Evaluate() relies on their order.
 */
#include "platform/engine/curve.h"

#include "platform/engine/registry.h"

namespace engine {

float AnimationCurve::Evaluate(float time) const {
    if (keys.empty()) return 0;
    if (time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    // The clamps above leave time strictly between the first and last key, so the search stops by
    // the last key without a bounds check.
    std::size_t i = 1;
    while (keys[i].time < time) ++i;
    const Keyframe& k0 = keys[i - 1];
    const Keyframe& k1 = keys[i];
    float span = k1.time - k0.time;
    if (span <= 0) return k1.value;
    float t = (time - k0.time) / span;
    float t2 = t * t, t3 = t2 * t;
    // At t = 0.5 the weights are 0.5, 0.125, 0.5 and -0.125, so ease_in_out() gives 0.5 and
    // ease_out() 0.875. Tangents are slopes per unit of time, hence their factor span below.
    float h00 = 2 * t3 - 3 * t2 + 1, h10 = t3 - 2 * t2 + t, h01 = -2 * t3 + 3 * t2, h11 = t3 - t2;
    return h00 * k0.value + h10 * span * k0.outTangent + h01 * k1.value + h11 * span * k1.inTangent;
}

AnimationCurve AnimationCurve::ease_out() { return AnimationCurve({{0, 0, 3, 3}, {1, 1, 0, 0}}); }

AnimationCurve AnimationCurve::ease_in_out() { return AnimationCurve({{0, 0, 0, 0}, {1, 1, 0, 0}}); }

void read_setting(const SettingValue& v, AnimationCurve& out) {
    if (!v.is_array()) throw SettingError("expected [[time, value, inTangent, outTangent], ...]");
    out.keys.clear();
    for (std::size_t i = 0; i < v.size(); ++i) {
        const SettingValue& k = v.at(i);
        if (!k.is_array() || (k.size() != 2 && k.size() != 4))
            throw SettingError("key " + std::to_string(i) + ": expected [time, value] or [time, value, in, out]");
        Keyframe key;
        read_setting(k.at(0), key.time);
        read_setting(k.at(1), key.value);
        // A two-element key keeps the default tangents of Keyframe.
        if (k.size() == 4) {
            read_setting(k.at(2), key.inTangent);
            read_setting(k.at(3), key.outTangent);
        }
        // Equal times are accepted. On a throw, out keeps the keys read so far.
        if (!out.keys.empty() && key.time < out.keys.back().time)
            throw SettingError("key " + std::to_string(i) + ": keys must be in ascending time");
        out.keys.push_back(key);
    }
}

}  // namespace engine
