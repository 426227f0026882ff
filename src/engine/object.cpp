/*
 * Places objects in a tree and keeps their transforms, active flags and components in step with
 * it. World positions and directions are worked out on demand by walking up the parents, whereas
 * active_in_hierarchy_ is cached and must be refreshed downwards after a change to active_self_ or
 * parent_. A parent owns its children through unique_ptr, and the runtime holds the roots. The
 * runtime is asked to activate or deactivate only after the tree and the flags are up to date.
 */
#include "platform/engine/object.h"

#include <algorithm>
#include <cmath>

#include "engine/runtime.h"
#include "platform/engine/component.h"
#include "platform/engine/registry.h"

namespace engine {

namespace {

struct Mat3 {
    float m[3][3];
    Vector3 apply(Vector3 v) const {
        return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
    }
    // Vectors are columns, so a * b applies b first. r must start at zero because the loop adds
    // into it.
    Mat3 operator*(const Mat3& o) const {
        Mat3 r{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k) r.m[i][j] += m[i][k] * o.m[k][j];
        return r;
    }
};

constexpr float kDegToRad = 3.14159265358979f / 180.0f;

// Rotation from euler degrees, applied about z, then x, then y (the usual order of component engines).
Mat3 rotation(Vector3 e) {
    float cx = std::cos(e.x * kDegToRad), sx = std::sin(e.x * kDegToRad);
    float cy = std::cos(e.y * kDegToRad), sy = std::sin(e.y * kDegToRad);
    float cz = std::cos(e.z * kDegToRad), sz = std::sin(e.z * kDegToRad);
    Mat3 rx{{{1, 0, 0}, {0, cx, -sx}, {0, sx, cx}}};
    Mat3 ry{{{cy, 0, sy}, {0, 1, 0}, {-sy, 0, cy}}};
    Mat3 rz{{{cz, -sz, 0}, {sz, cz, 0}, {0, 0, 1}}};
    // With e = (0, 90, 0) this takes (0, 0, 1) to (1, 0, 0).
    return ry * rx * rz;
}

// Parent rotations multiply from the left, so the object's own turn is applied first. Scale plays
// no part, which keeps forward, right and up at unit length.
Mat3 world_rotation(const GameObject& o) {
    Mat3 r = rotation(o.transform().local_euler_angles);
    return o.parent() ? world_rotation(*o.parent()) * r : r;
}

Vector3 scaled(Vector3 a, Vector3 s) { return {a.x * s.x, a.y * s.y, a.z * s.z}; }

}  // namespace

// Scales, rotates, then shifts, and repeats this in each ancestor's space. With scale 2, a 90
// degree turn about y and position (5, 0, 0), the point (1, 0, 0) becomes (2, 0, 0), then (0, 0,
// -2), then (5, 0, -2).
Vector3 Transform::transform_point(Vector3 local) const {
    Vector3 p = rotation(local_euler_angles).apply(scaled(local, local_scale)) + local_position;
    return owner_.parent() ? owner_.parent()->transform().transform_point(p) : p;
}

Vector3 Transform::position() const {
    return owner_.parent() ? owner_.parent()->transform().transform_point(local_position) : local_position;
}

void Transform::set_position(Vector3 world) {
    if (!owner_.parent()) {
        local_position = world;
        return;
    }
    // Inverse of the parent's rotation is its transpose; scale is divided out per axis.
    const Transform& p = owner_.parent()->transform();
    Vector3 rel = world - p.position();
    Mat3 r = world_rotation(*owner_.parent());
    Vector3 local{r.m[0][0] * rel.x + r.m[1][0] * rel.y + r.m[2][0] * rel.z,
                  r.m[0][1] * rel.x + r.m[1][1] * rel.y + r.m[2][1] * rel.z,
                  r.m[0][2] * rel.x + r.m[1][2] * rel.y + r.m[2][2] * rel.z};
    Vector3 s = p.local_scale;
    // An axis with zero scale gets 0 instead of a division by zero.
    local_position = {s.x != 0 ? local.x / s.x : 0, s.y != 0 ? local.y / s.y : 0, s.z != 0 ? local.z / s.z : 0};
}

void Transform::rotate(Vector3 euler_degrees) {
    local_euler_angles += euler_degrees;
    // fmod keeps the sign, so 370 becomes 10 and -370 becomes -10.
    auto wrap = [](float a) { return std::fmod(a, 360.0f); };
    local_euler_angles = {wrap(local_euler_angles.x), wrap(local_euler_angles.y), wrap(local_euler_angles.z)};
}

Vector3 Transform::forward() const { return world_rotation(owner_).apply({0, 0, 1}); }
Vector3 Transform::right() const { return world_rotation(owner_).apply({1, 0, 0}); }
Vector3 Transform::up() const { return world_rotation(owner_).apply({0, 1, 0}); }

GameObject::GameObject(std::string name) : name_(std::move(name)) {}

GameObject::~GameObject() {
    // Components go before children so no component outlives an object it may point into.
    components_.clear();
    children_.clear();
}

std::string GameObject::path() const {
    return parent_ ? parent_->path() + "/" + name_ : name_;
}

bool GameObject::active_in_hierarchy() const { return active_in_hierarchy_; }

// An object is settled before its children, since each child reads its parent's cached flag. The
// parent's own flag must already be up to date when this is called.
void GameObject::refresh_active_in_hierarchy() {
    active_in_hierarchy_ = active_self_ && (!parent_ || parent_->active_in_hierarchy_);
    for (auto& child : children_) child->refresh_active_in_hierarchy();
}

void GameObject::set_active(bool active) {
    if (active == active_self_) return;
    // Read before the change: switching an object under an inactive parent then compares false
    // with false, and the runtime is not called.
    bool was = active_in_hierarchy();
    active_self_ = active;
    refresh_active_in_hierarchy();
    refresh_hierarchy_state(was);
}

void GameObject::refresh_hierarchy_state(bool was_active) {
    bool now = active_in_hierarchy();
    if (now == was_active || !Runtime::exists()) return;
    if (now)
        Runtime::current().activate_tree(*this);
    else
        Runtime::current().deactivate_tree(*this);
}

// Local position, rotation and scale are left alone, so the object's place in the world can
// change. Asking for the present parent, the object itself or one of its descendants does nothing.
void GameObject::set_parent(GameObject* new_parent) {
    if (new_parent == parent_ || new_parent == this) return;
    for (GameObject* p = new_parent; p; p = p->parent_)
        if (p == this) return;   // would make a cycle
    bool was = active_in_hierarchy();
    // Holds ownership between the two lists; without it, erasing the old entry would destroy this
    // object.
    std::unique_ptr<GameObject> self;
    if (parent_) {
        auto& siblings = parent_->children_;
        auto it = std::find_if(siblings.begin(), siblings.end(), [&](auto& c) { return c.get() == this; });
        self = std::move(*it);
        siblings.erase(it);
    }
    Runtime& rt = Runtime::current();
    if (!self) self = rt.take_root(this);
    rt.tree_changed();
    parent_ = new_parent;
    if (new_parent)
        new_parent->children_.push_back(std::move(self));
    else
        rt.adopt_root(std::move(self));
    refresh_active_in_hierarchy();
    refresh_hierarchy_state(was);
}

std::vector<GameObject*> GameObject::children() const {
    std::vector<GameObject*> out;
    out.reserve(children_.size());
    for (auto& c : children_) out.push_back(c.get());
    return out;
}

// Follows one name per step, so "Panel/Title" looks for Panel among the children, then for Title
// among Panel's. Among siblings of the same name the first is taken, and an empty path gives the
// object itself.
GameObject* GameObject::find_child(std::string_view relative_path) const {
    const GameObject* at = this;
    while (!relative_path.empty()) {
        auto slash = relative_path.find('/');
        std::string_view part = relative_path.substr(0, slash);
        const GameObject* next = nullptr;
        for (auto& c : at->children_)
            if (c->name_ == part) {
                next = c.get();
                break;
            }
        if (!next) return nullptr;
        at = next;
        relative_path = slash == std::string_view::npos ? std::string_view{} : relative_path.substr(slash + 1);
    }
    return const_cast<GameObject*>(at);
}

void GameObject::attach(std::unique_ptr<Component> component, std::type_index type) {
    component->owner_ = this;
    component->type_ = Registry::global().find(type);
    Component* raw = component.get();
    components_.push_back(std::move(component));
    if (!Runtime::exists()) return;
    Runtime::current().tree_changed();
    // Comes last, so that activation finds the owner, the type and the list entry in place.
    if (created_ && active_in_hierarchy()) Runtime::current().activate_component(*raw);
}

Component* GameObject::add_component(std::string_view type_name) {
    const TypeInfo* info = Registry::global().find(type_name);
    if (!info) return nullptr;
    auto owned = info->create();
    Component* raw = owned.get();
    attach(std::move(owned), info->type);
    return raw;
}

Component* GameObject::get_component(std::string_view type_name) const {
    for (auto& c : components_)
        if (c->type() && c->type()->name == type_name) return c.get();
    return nullptr;
}

void GameObject::dont_destroy_on_load() {
    // Only a root is handed to the runtime as surviving, so the object leaves its parent first and
    // takes its subtree along.
    if (parent_) set_parent(nullptr);
    survives_ = true;
    if (Runtime::exists()) Runtime::current().make_surviving(this);
}

}  // namespace engine
