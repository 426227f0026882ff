// A point light for the voxel world's shaders. It registers itself with the light manager while
// it is enabled, either as a virtual light (colour, intensity and range of its own) or through
// the engine point light on its object. Called on the main thread.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/light.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"
#include "platform/engine/registry.h"

namespace Brickwise {

class BrickwiseLight : public engine::Component {
public:
    engine::Ref<engine::Light> pointLight;   // looked up when enabled
    bool virtualLight = false;
    engine::Color lightColor{1, 1, 1, 1};    // high dynamic range: channels may exceed 1
    float lightIntensity = 1;
    float lightRange = 10;                   // world units

    // Values edited (by the inspector or a script): intensity and range are clamped to 0 or
    // more (a value that is not a number becomes 0) and the light registers again.
    void OnValidate();

    static void bind(engine::TypeBinder<BrickwiseLight>& b);

protected:
    void on_enable() override;
    void on_disable() override;
};

}  // namespace Brickwise
