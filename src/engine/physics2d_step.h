// The runtime's once-a-frame 2D trigger check (see platform/engine/physics2d.h).
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "platform/engine/physics2d.h"
#include "platform/engine/ref.h"

namespace engine {

using TouchingPair = std::pair<Ref<BoxCollider2D>, Ref<BoxCollider2D>>;

// `touching` holds the pairs that overlapped at the previous check and is replaced by the
// pairs overlapping now; `enter` is called for every live component of both objects of each
// new pair.
void step_triggers_2d(const std::vector<Component*>& frame_components, std::vector<TouchingPair>& touching,
                      const std::function<void(Component&, BoxCollider2D&)>& enter);

}  // namespace engine
