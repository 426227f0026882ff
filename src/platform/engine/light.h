// Lights: an engine light component on an object. The window's world renderer does not read
// these directly; a light manager of the game turns them into the point-light shader globals.
// Called on the main thread.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace engine {

template <class T>
class TypeBinder;

enum class LightType { Spot = 0, Directional = 1, Point = 2, Area = 3 };

class Light : public Component {
public:
    LightType type = LightType::Point;
    Color color{1, 1, 1, 1};
    float intensity = 1;
    float range = 10;   // world units; point and spot lights only

    static void bind(TypeBinder<Light>& b);
};

// Registers the light type with the registry (the engine does this at start).
void register_light_types();

}  // namespace engine
