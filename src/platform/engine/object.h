// Game objects: a name, an own active flag, a parent and children, a transform and components.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/ref.h"

namespace engine {

class Component;
class GameObject;

// Local position, euler rotation (degrees) and scale; world values derive from the parents.
class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(owner) {}

    Vector3 local_position;
    Vector3 local_euler_angles;
    Vector3 local_scale{1, 1, 1};

    Vector3 position() const;
    void set_position(Vector3 world);
    // Turns the object about its own axes by these degrees.
    void rotate(Vector3 euler_degrees);
    Vector3 forward() const;
    Vector3 right() const;
    Vector3 up() const;
    // A point in this object's local space to world space.
    Vector3 transform_point(Vector3 local) const;

    GameObject& game_object() const { return owner_; }

private:
    GameObject& owner_;
};

class GameObject final : public Object {
public:
    explicit GameObject(std::string name);
    ~GameObject() override;

    const std::string& name() const { return name_; }
    void set_name(std::string name) { name_ = std::move(name); }
    // Slash-separated names from the root, e.g. "Canvas/Menu/Play".
    std::string path() const;

    bool active_self() const { return active_self_; }
    bool active_in_hierarchy() const;
    // Showing or hiding an object runs enable/disable (and first-activation creation) on every
    // component below it whose hierarchy state changes.
    void set_active(bool active);

    GameObject* parent() const { return parent_; }
    // Moves this object under another parent (nullptr = root of its scene).
    void set_parent(GameObject* parent);
    std::vector<GameObject*> children() const;
    // The children as this object holds them, without a copy: for walks over the tree that
    // neither add nor remove children while they hold the list.
    const std::vector<std::unique_ptr<GameObject>>& owned_children() const { return children_; }
    // A descendant by relative slash path ("Panel/Text"), or nullptr.
    GameObject* find_child(std::string_view relative_path) const;

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    // Adds a component; it is created (and enabled) at once when the object is active.
    template <class T>
    T* add_component() {
        auto owned = std::make_unique<T>();
        T* raw = owned.get();
        attach(std::move(owned), std::type_index(typeid(T)));
        return raw;
    }
    // Adds a component by its registered type name; nullptr when the name is unknown.
    Component* add_component(std::string_view type_name);

    template <class T>
    T* get_component() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    T* get_component_in_children(bool include_inactive = false) const;
    Component* get_component(std::string_view type_name) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Survives scene loads (only meaningful for root objects; a child is moved to the root).
    void dont_destroy_on_load();
    bool pending_destroy() const { return pending_destroy_; }
    // The template file this object was built from ("" when it was not), so a copy can be built.
    const std::string& source_template() const { return template_; }

private:
    friend class Runtime;
    friend class SceneLoader;
    friend struct ObjectAccess;
    friend class Component;
    void attach(std::unique_ptr<Component> component, std::type_index type);
    void refresh_hierarchy_state(bool was_active);
    // Recomputes active_in_hierarchy_ here and below, after this object's flag or parent changed.
    void refresh_active_in_hierarchy();

    std::string name_;
    std::string template_;
    bool active_self_ = true;
    // This object's flag and every parent's, kept up to date on each change: every frame asks it
    // of every component, and walking up the parents each time was most of a frame's cost.
    bool active_in_hierarchy_ = true;
    bool survives_ = false;
    bool pending_destroy_ = false;
    bool created_ = false;   // part of the live world (scene loading finished building it)
    GameObject* parent_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    Transform transform_{*this};
};

template <class T>
T* GameObject::get_component_in_children(bool include_inactive) const {
    if (!include_inactive && !active_in_hierarchy()) return nullptr;
    if (auto* t = get_component<T>()) return t;
    for (auto& child : children_)
        if (auto* t = child->get_component_in_children<T>(include_inactive)) return t;
    return nullptr;
}

}  // namespace engine
