// Throwing grenades: a grenade from the "Grenade" template sent from a point along a direction,
// and BrickwiseDemos.GrenadeThrower, which throws one from the voxel world's main camera when
// the player presses G. Called on the main thread.
#pragma once

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/registry.h"

namespace BrickwiseDemos {

// The grenade starts a little ahead of `from` and flies at `speed` along `direction`, with a
// small lift so it arcs; nullptr (the engine logs why) when the template cannot be built.
engine::GameObject* ThrowGrenade(engine::Vector3 from, engine::Vector3 direction, float speed = 14,
                                 const std::string& grenade_template = "Grenade");

class GrenadeThrower : public engine::Component {
public:
    std::string grenadeTemplate = "Grenade";
    float throwSpeed = 14;

    static void bind(engine::TypeBinder<GrenadeThrower>& b);

protected:
    void update() override;
};

}  // namespace BrickwiseDemos
