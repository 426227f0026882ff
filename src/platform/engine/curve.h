// Easing curves: keys of (time, value, in tangent, out tangent) joined by cubic Hermite
// segments. Before the first key the curve holds the first value, after the last key the last.
#pragma once

#include <vector>

namespace engine {

class SettingValue;

struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;    // slope arriving at the key (value per unit of time)
    float outTangent = 0;   // slope leaving the key
};

class AnimationCurve {
public:
    std::vector<Keyframe> keys;   // in ascending time

    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> k) : keys(std::move(k)) {}

    // 0 without keys.
    float Evaluate(float time) const;

    // 0 → 1 over [0, 1], leaving fast and arriving flat: 1 − (1 − t)³.
    static AnimationCurve ease_out();
    // 0 → 1 over [0, 1] with flat ends (smoothstep).
    static AnimationCurve ease_in_out();
};

// Scene form: [[time, value, inTangent, outTangent], ...] or [[time, value], ...] (flat
// tangents). Keys out of time order are an error.
void read_setting(const SettingValue& v, AnimationCurve& out);

}  // namespace engine
