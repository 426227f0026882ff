// The runtime's once-a-frame 2D trigger check (see platform/engine/physics2d.h).
#pragma once

#include <array>
#include <functional>
#include <utility>
#include <vector>

#include "platform/engine/physics2d.h"
#include "platform/engine/ref.h"

namespace engine {

using TouchingPair = std::pair<Ref<BoxCollider2D>, Ref<BoxCollider2D>>;

// What one check keeps between frames: the touching pairs and scratch space re-used so a frame
// allocates nothing once the numbers of colliders and contacts have settled.
struct TriggerState {
    std::vector<TouchingPair> touching;
    std::vector<TouchingPair> now;
    std::vector<BoxCollider2D*> live;
    std::vector<std::array<Vector2, 4>> quads;
    std::vector<std::pair<BoxCollider2D*, BoxCollider2D*>> entered;
};

// `state.touching` holds the pairs that overlapped at the previous check and is replaced by the
// pairs overlapping now; `enter` is called for every live component of both objects of each
// new pair.
void step_triggers_2d(const std::vector<Component*>& frame_components, TriggerState& state,
                      const std::function<void(Component&, BoxCollider2D&)>& enter);

}  // namespace engine
