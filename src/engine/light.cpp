/*
 * Exposes a light's type, color, intensity and range as named settings and registers the type as
 * "Light".
 */
#include "platform/engine/light.h"

#include "platform/engine/registry.h"

namespace engine {

void Light::bind(TypeBinder<Light>& b) {
    b.setting("type", &Light::type).setting("color", &Light::color).setting("intensity", &Light::intensity).setting("range", &Light::range);
}

void register_light_types() { register_type<Light>("Light"); }

}  // namespace engine
