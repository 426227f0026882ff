// 2D trigger contacts in UI space: box colliders on UI rectangles. Once a frame, after every
// update(), the engine finds the pairs of active, enabled colliders that overlap (at least one
// of them a trigger) and, for each pair that did not overlap in the previous check, calls
// on_trigger_enter_2d on every live component of both objects with the other collider.
// A collider that is disabled or hidden leaves all its pairs, so it enters again when shown.
#pragma once

#include <array>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace engine {

template <class T>
class TypeBinder;

class BoxCollider2D : public Component {
public:
    // Size in canvas units; (0, 0) takes the object's rectangle. Offset moves the box's centre
    // from the rectangle's centre, in the rectangle's own (rotating) frame.
    Vector2 size;
    Vector2 offset;
    bool isTrigger = false;

    // The four corners in canvas units, counter-clockwise from the bottom left.
    std::array<Vector2, 4> corners() const;
    static void bind(TypeBinder<BoxCollider2D>& b);
};

// Whether two convex quadrilaterals overlap (touching edges count).
bool quads_overlap(const std::array<Vector2, 4>& a, const std::array<Vector2, 4>& b);

}  // namespace engine
