// BrickwiseDemos.FoeController: gives its foe a navigation agent and, about once every hundred
// frames, sends it towards the voxel world's main camera. Called on the main thread.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/engine/registry.h"

namespace world {
class NavigationAgent;
}

namespace BrickwiseDemos {

class FoeController final : public engine::Component {
public:
    engine::Ref<world::NavigationAgent> agent;   // added when first started

    static void bind(engine::TypeBinder<FoeController>& b);

protected:
    void start() override;
    void update() override;
};

}  // namespace BrickwiseDemos
