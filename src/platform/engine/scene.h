// Scenes, the build list, and creating, finding and destroying objects.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/object.h"

namespace engine {

class Component;

// Asks for the scene with this name (or build index) to replace the current one at the end of
// the frame. An unknown name or index is logged as an error and the current scene stays.
void load_scene(std::string_view name);
void load_scene(int build_index);

std::string active_scene_name();
int active_scene_index();
int scene_count_in_build();

// The scene-loaded notification: called after the new scene's objects are created and enabled.
// The subscription ends when the returned handle is dropped.
using SceneLoadedHandler = std::function<void(const std::string& name, int build_index)>;
std::shared_ptr<void> on_scene_loaded(SceneLoadedHandler handler);

// Whether a game is running, so objects can be created and found (false before the engine is
// up and after it is gone: services outlive it and must not touch scenes then).
bool game_running();

// A new, empty object (a root of the active scene when parent is nullptr).
GameObject* create_object(std::string name, GameObject* parent = nullptr);
// Builds the template assets/templates/NAME.json under parent; nullptr (and an error line)
// when the template is missing or malformed.
GameObject* instantiate(std::string_view template_name, GameObject* parent = nullptr);
// A copy of an object built from a template (a row template of a list): the same template
// built again as the last child of `parent`, with the original's local position, rotation and
// scale. Changes made to the original at run time are not copied. nullptr (and an error line)
// when the original was not built from a template.
GameObject* instantiate_copy(const GameObject& original, GameObject* parent);
// Destroys the object with its children and components at the end of the frame.
void destroy(GameObject* object);
void destroy(Component* component);

// The object at a slash path from a root ("Canvas/Menu/Play"), searched in the active scene
// and among surviving objects; inactive objects are found too.
GameObject* find_object(std::string_view path);

// The first component of type T on an object active in the hierarchy, in scene order.
Component* find_first_component(const std::function<bool(Component&)>& match);
// The same among the components of one registered type: the others are passed over without a
// call of `match` (a search that runs every frame over the whole scene).
Component* find_first_component(const TypeInfo& type, const std::function<bool(Component&)>& match);
template <class T>
T* find_first_of_type() {
    return static_cast<T*>(find_first_component([](Component& c) { return dynamic_cast<T*>(&c) != nullptr; }));
}

}  // namespace engine
