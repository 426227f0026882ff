/*
 * Finds the 2D box colliders that begin to overlap and tells the components on both objects. Each
 * live box becomes four canvas corners, the pairs are tested with separating axes, and the result
 * is compared with the pairs kept from the previous check, so a contact is announced when it
 * starts and not while it lasts. The kept pairs are replaced before any listener runs.
 */
#include "platform/engine/physics2d.h"

#include <algorithm>
#include <limits>

#include "engine/physics2d_step.h"
#include "platform/engine/registry.h"
#include "platform/engine/ui.h"
#include "platform/engine/ui_layout.h"

namespace engine {

std::array<Vector2, 4> BoxCollider2D::corners() const {
    auto* rect = game_object().get_component<RectTransform>();
    Vector2 rect_size = rect ? rect->rect_size() : Vector2{};
    // One positive axis is enough to select size for both axes; otherwise the rect's own size is
    // used.
    Vector2 box = size.x > 0 || size.y > 0 ? size : rect_size;
    Vector2 centre{rect_size.x / 2 + offset.x, rect_size.y / 2 + offset.y};
    Affine2 to_canvas = rect ? rect_to_canvas(*rect) : Affine2::translation({transform().local_position.x, transform().local_position.y});
    float hx = box.x / 2, hy = box.y / 2;
    // The corners go round the box in order, because the overlap test takes neighbouring entries
    // as edges.
    return {to_canvas.apply({centre.x - hx, centre.y - hy}), to_canvas.apply({centre.x + hx, centre.y - hy}),
            to_canvas.apply({centre.x + hx, centre.y + hy}), to_canvas.apply({centre.x - hx, centre.y + hy})};
}

void BoxCollider2D::bind(TypeBinder<BoxCollider2D>& b) {
    b.setting("size", &BoxCollider2D::size).setting("offset", &BoxCollider2D::offset).setting("isTrigger", &BoxCollider2D::isTrigger);
}

namespace {

// Separating axes: the edge normals of both quads.
bool separated_on_axes_of(const std::array<Vector2, 4>& edges_of, const std::array<Vector2, 4>& a,
                          const std::array<Vector2, 4>& b) {
    for (std::size_t i = 0; i < 4; ++i) {
        Vector2 e = edges_of[(i + 1) % 4] - edges_of[i];
        // The axis needs no unit length, since both quads are projected on the same one and only
        // compared with each other.
        Vector2 axis{-e.y, e.x};
        auto project = [&](const std::array<Vector2, 4>& q) {
            float lo = std::numeric_limits<float>::max(), hi = std::numeric_limits<float>::lowest();
            for (Vector2 p : q) {
                float d = p.x * axis.x + p.y * axis.y;
                lo = std::min(lo, d);
                hi = std::max(hi, d);
            }
            return std::pair{lo, hi};
        };
        auto [a_lo, a_hi] = project(a);
        auto [b_lo, b_hi] = project(b);
        // The strict comparisons count a shared edge as overlap: 0 to 10 and 10 to 20 are not
        // separated.
        if (a_hi < b_lo || b_hi < a_lo) return true;
    }
    return false;
}

}  // namespace

// Two convex quads are apart exactly when an edge normal of one or the other separates them, so
// both sets must be tried.
bool quads_overlap(const std::array<Vector2, 4>& a, const std::array<Vector2, 4>& b) {
    return !separated_on_axes_of(a, a, b) && !separated_on_axes_of(b, a, b);
}

void step_triggers_2d(const std::vector<Component*>& frame_components, TriggerState& state,
                      const std::function<void(Component&, BoxCollider2D&)>& enter) {
    state.live.clear();
    // Every component of the scene passes here each frame: its registered type tells colliders
    // apart far faster than a dynamic_cast (no registered type derives from BoxCollider2D; only
    // a component made outside the registry needs the cast).
    const TypeInfo* box_type = Registry::global().find(typeid(BoxCollider2D));
    for (Component* c : frame_components) {
        if (c->type() && c->type() != box_type) continue;
        auto* box = c->type() ? static_cast<BoxCollider2D*>(c) : dynamic_cast<BoxCollider2D*>(c);
        if (box && box->is_active_and_enabled()) state.live.push_back(box);
    }
    // With no live box but old pairs left, the check goes on so that those pairs are dropped; a
    // collider switched on again can then enter anew.
    if (state.live.empty() && state.touching.empty()) return;

    state.quads.clear();
    for (BoxCollider2D* box : state.live) state.quads.push_back(box->corners());

    state.now.clear();
    state.entered.clear();
    for (std::size_t i = 0; i < state.live.size(); ++i)
        for (std::size_t j = i + 1; j < state.live.size(); ++j) {
            BoxCollider2D* a = state.live[i];
            BoxCollider2D* b = state.live[j];
            // One trigger in the pair is enough.
            if (!a->isTrigger && !b->isTrigger) continue;
            if (&a->game_object() == &b->game_object()) continue;
            if (!quads_overlap(state.quads[i], state.quads[j])) continue;
            // A pair's order follows frame_components and may differ from last time, so both
            // orders are compared.
            bool was = std::any_of(state.touching.begin(), state.touching.end(), [&](const TouchingPair& p) {
                return (p.first.get() == a && p.second.get() == b) || (p.first.get() == b && p.second.get() == a);
            });
            // Continuing contacts are recorded too; left out, they would be announced again at the
            // next check.
            state.now.emplace_back(a, b);
            if (!was) state.entered.emplace_back(a, b);
        }
    state.touching.swap(state.now);
    if (state.entered.empty()) return;

    // Listeners may switch colliders off or destroy objects: everything is re-checked by handle.
    auto entered = state.entered;
    for (auto& [a, b] : entered) {
        Ref<BoxCollider2D> ra(a), rb(b);
        auto tell = [&](BoxCollider2D& self, BoxCollider2D& other) {
            // The list is collected before the first call, since a listener may add or remove
            // components.
            std::vector<Ref<Component>> listeners;
            for (auto& c : self.game_object().components()) listeners.emplace_back(c.get());
            Ref<BoxCollider2D> keep(&other);
            for (auto& l : listeners)
                if (l && keep && l->is_active_and_enabled()) enter(*l, *keep);
        };
        if (ra && rb) tell(*ra, *rb);
        if (ra && rb) tell(*rb, *ra);
    }
}

}  // namespace engine
