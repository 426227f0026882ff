// The inventory bar at the bottom of the gameplay screen: one slot per voxel definition the
// player can place, a highlight on the selected one and its name above the bar. Number keys 1-9
// and the mouse wheel select; the bar is built under this object (which needs a RectTransform)
// when the voxel world is there, each slot showing the average colour of its voxel's top face.
// Called on the main thread.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/engine/registry.h"
#include "platform/engine/ui.h"
#include "platform/world/definition.h"
#include "platform/world/voxel_world.h"

namespace player {

class PlayerInventory : public engine::Component {
public:
    std::vector<std::string> items;   // definition names, in slot order (at most 9 keys select)
    int selected = 0;
    float slotSize = 96;
    float slotGap = 12;

    // Selects a slot by index, 0 up; out-of-range indices are ignored.
    void Select(int index);
    void SelectNext();
    void SelectPrevious();
    std::string selected_name() const;
    // The selected item's definition in the live world, or nullptr.
    world::VoxelDefinition* selected_definition() const;

    static void bind(engine::TypeBinder<PlayerInventory>& b);

protected:
    void update() override;

private:
    void build(const world::VoxelWorld& w);
    void show_selection();

    bool built_ = false;
    std::vector<engine::Ref<engine::GameObject>> slots_;
    engine::Ref<engine::RectTransform> highlight_;
    engine::Ref<engine::Text> label_;
};

}  // namespace player
