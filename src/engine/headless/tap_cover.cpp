/*
 * Finds the canvas that would swallow a tap meant for another object, and describes it for a
 * message. canvas_covering() compares the sorting orders of the root canvases with that of the
 * target's own root, then searches the candidates' children for a stretched image that takes taps.
 * describe_cover() adds the first visible text to the canvas path.
 */
#include "engine/headless/tap_cover.h"

#include "engine/runtime.h"
#include "platform/engine/engine.h"

namespace engine {

namespace {

GameObject& root_of(GameObject& object) {
    GameObject* at = &object;
    while (at->parent()) at = at->parent();
    return *at;
}

// A root without a canvas counts as order 0.
int sorting_order(GameObject& root) {
    const Canvas* canvas = root.get_component<Canvas>();
    return canvas ? canvas->sortingOrder : 0;
}

// An active image that takes taps and stretches over the whole canvas.
bool takes_every_tap(GameObject& object) {
    if (!object.active_in_hierarchy()) return false;
    const Image* image = object.get_component<Image>();
    const RectTransform* rect = object.get_component<RectTransform>();
    // With anchors at 0 and 1 the size is the parent's plus sizeDelta, so a negative delta would
    // leave an edge uncovered.
    if (image && image->raycastTarget && rect && rect->anchorMin.x <= 0 && rect->anchorMin.y <= 0 && rect->anchorMax.x >= 1 &&
        rect->anchorMax.y >= 1 && rect->sizeDelta.x >= 0 && rect->sizeDelta.y >= 0)
        return true;
    for (GameObject* child : object.children())
        if (takes_every_tap(*child)) return true;
    return false;
}

// Depth first, with an object's own text before its children's; inactive branches and empty texts
// are skipped.
const Text* first_text(GameObject& object) {
    if (!object.active_in_hierarchy()) return nullptr;
    if (const Text* text = object.get_component<Text>(); text && !text->text.empty()) return text;
    for (GameObject* child : object.children())
        if (const Text* text = first_text(*child)) return text;
    return nullptr;
}

}  // namespace

GameObject* canvas_covering(Runtime& runtime, GameObject& target) {
    GameObject& own_root = root_of(target);
    const int own_order = sorting_order(own_root);
    GameObject* cover = nullptr;
    for (GameObject* root : runtime.roots()) {
        if (root == &own_root || !root->active_in_hierarchy() || !root->get_component<Canvas>()) continue;
        // Equal order does not cover the target, and between covers of equal order the first found
        // stays. For a target at 0 and covers at 5, 10 and 10, the first 10 is returned.
        if (sorting_order(*root) <= own_order || (cover && sorting_order(*root) <= sorting_order(*cover))) continue;
        for (GameObject* child : root->children())
            if (takes_every_tap(*child)) {
                cover = root;
                break;
            }
    }
    return cover;
}

std::string describe_cover(GameObject& cover) {
    const Text* text = first_text(cover);
    return "'" + cover.path() + "'" + (text ? " showing \"" + text->text + "\"" : std::string());
}

}  // namespace engine
