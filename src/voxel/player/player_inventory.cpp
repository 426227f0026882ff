/*
 * Lays out a row of slots from a list of voxel definition names and keeps one index into that list
 * selected. The first update that finds a live world builds the row once; from then on number keys
 * and the wheel change the index through Select, which also moves the highlight and rewrites the
 * label. Selecting works before the row exists, because the drawing part waits until it is built.
 * The definition to place is looked up by name at each request, so no pointer to it is kept here.
 */
#include "voxel/player/player_inventory.h"

#include <algorithm>

#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"

namespace player {
namespace {

using engine::Key;

// The average colour of a definition's top texture, as the slot's swatch.
engine::Color swatch(const world::VoxelWorld& w, const world::VoxelDefinition& d) {
    const auto& layers = w.texture_layers();
    const int layer = d.texture_index[static_cast<int>(world::FaceDirection::Top)];
    // A texture index outside the layer list gives plain magenta instead of reading past the end.
    if (layer < 0 || static_cast<size_t>(layer) >= layers.size()) return {1, 0, 1, 1};
    const auto& pixels = layers[static_cast<size_t>(layer)].pixels;
    double sum[3] = {0, 0, 0};
    const size_t count = pixels.size() / 4;
    for (size_t i = 0; i < count; ++i)
        for (int c = 0; c < 3; ++c) sum[c] += pixels[i * 4 + c];
    // Pixels are four bytes each and the fourth is left out of the sums. Dividing by count times
    // 255 brings a mean into 0..1: two pixels with red 255 and 0 sum to 255, and 255 / (2 * 255)
    // is 0.5.
    auto mean = [&](int c) { return static_cast<float>(sum[c] / (count * 255.0)); };
    return {mean(0), mean(1), mean(2), 1};
}

engine::RectTransform* add_rect(engine::GameObject* o, engine::Vector2 anchor, engine::Vector2 position,
                                engine::Vector2 size) {
    auto* rect = o->add_component<engine::RectTransform>();
    // With both anchors on one point the rect does not stretch with its parent, so sizeDelta is
    // its full size.
    rect->anchorMin = rect->anchorMax = anchor;
    rect->anchoredPosition = position;
    rect->sizeDelta = size;
    return rect;
}

engine::Text* add_text(engine::GameObject* o, std::string text, float size, engine::Color color) {
    auto* t = o->add_component<engine::Text>();
    t->text = std::move(text);
    t->fontSize = size;
    t->color = color;
    t->wrap = false;
    return t;
}

}  // namespace

void PlayerInventory::bind(engine::TypeBinder<PlayerInventory>& b) {
    b.setting("items", &PlayerInventory::items)
        .setting("selected", &PlayerInventory::selected)
        .setting("slotSize", &PlayerInventory::slotSize)
        .setting("slotGap", &PlayerInventory::slotGap)
        .handler("Select", &PlayerInventory::Select)
        .handler("SelectNext", &PlayerInventory::SelectNext)
        .handler("SelectPrevious", &PlayerInventory::SelectPrevious);
}

void PlayerInventory::Select(int index) {
    if (index < 0 || static_cast<size_t>(index) >= items.size()) return;
    selected = index;
    show_selection();
}

void PlayerInventory::SelectNext() {
    if (!items.empty()) Select((selected + 1) % static_cast<int>(items.size()));
}

void PlayerInventory::SelectPrevious() {
    // The size is added before the modulo so that stepping back from slot 0 does not go negative:
    // with 5 items, (0 + 5 - 1) % 5 is 4, the last slot.
    if (!items.empty()) Select((selected + static_cast<int>(items.size()) - 1) % static_cast<int>(items.size()));
}

std::string PlayerInventory::selected_name() const {
    // The index is a public setting and may lie outside the list; the empty name then makes
    // selected_definition return nullptr.
    return selected >= 0 && static_cast<size_t>(selected) < items.size() ? items[static_cast<size_t>(selected)] : "";
}

world::VoxelDefinition* PlayerInventory::selected_definition() const {
    const world::VoxelWorld* w = world::VoxelWorld::instance();
    return w && !selected_name().empty() ? w->find_definition(selected_name()) : nullptr;
}

void PlayerInventory::build(const world::VoxelWorld& w) {
    built_ = true;
    engine::GameObject& bar = game_object();
    const float step = slotSize + slotGap;
    // One gap more than there are slots, so both ends have a margin: 5 slots of 96 with gaps of 12
    // give 108 * 5 + 12 = 552.
    const float width = step * static_cast<float>(items.size()) + slotGap;
    if (auto* rect = bar.get_component<engine::RectTransform>()) rect->sizeDelta = {width, slotSize + 2 * slotGap};
    auto* highlight_object = engine::create_object("Highlight", &bar);
    // Larger than a slot by one gap, so half a gap shows on each side as a frame.
    highlight_ = add_rect(highlight_object, {0, 0.5f}, {}, {slotSize + slotGap, slotSize + slotGap});
    highlight_object->add_component<engine::Image>()->color = {0.96f, 0.84f, 0.28f, 1};
    for (size_t i = 0; i < items.size(); ++i) {
        const world::VoxelDefinition* d = w.find_definition(items[i]);
        // An unknown name still gets a slot, in grey, so that slot numbers keep matching the
        // indices of items.
        if (!d) engine::log_warning("inventory: no voxel definition named '" + items[i] + "'", &bar);
        auto* slot = engine::create_object("Slot" + std::to_string(i + 1), &bar);
        // Positions are slot centres measured from the bar's left edge: 12 + 48 = 60 for the
        // first, 168 for the second.
        add_rect(slot, {0, 0.5f}, {slotGap + step * static_cast<float>(i) + slotSize / 2, 0}, {slotSize, slotSize});
        slot->add_component<engine::Image>()->color = d ? swatch(w, *d) : engine::Color{0.3f, 0.3f, 0.3f, 1};
        // Only nine number keys select, so slots from the tenth on carry no number and are reached
        // with the wheel.
        if (i < 9) {
            auto* key = engine::create_object("Key", slot);
            add_rect(key, {0, 1}, {16, -16}, {28, 28});
            auto* shade = key->add_component<engine::Image>();
            shade->color = {0, 0, 0, 0.55f};
            shade->raycastTarget = false;
            auto* number = engine::create_object("Number", key);
            add_rect(number, {0.5f, 0.5f}, {}, {28, 28});
            add_text(number, std::to_string(i + 1), 22, {1, 1, 1, 1});
        }
        slots_.emplace_back(slot);
    }
    // The selected item's name, on a dark plate so that it reads over bright ground.
    auto* plate = engine::create_object("SelectedPlate", &bar);
    add_rect(plate, {0.5f, 1}, {0, 32}, {280, 46});
    auto* shade = plate->add_component<engine::Image>();
    shade->color = {0, 0, 0, 0.55f};
    shade->raycastTarget = false;
    auto* label = engine::create_object("Selected", &bar);
    add_rect(label, {0.5f, 1}, {0, 32}, {280, 46});
    label_ = add_text(label, "", 34, {1, 1, 1, 1});
    show_selection();
}

void PlayerInventory::show_selection() {
    if (!built_) return;
    // Checked against the slots built, not items: a name added after the build has no slot, so the
    // highlight stays put while the label still changes. Highlight and slots share an anchor,
    // which lets the position be copied as it is.
    if (selected >= 0 && static_cast<size_t>(selected) < slots_.size())
        if (engine::GameObject* slot = slots_[static_cast<size_t>(selected)].get())
            if (highlight_)
                highlight_->anchoredPosition = slot->get_component<engine::RectTransform>()->anchoredPosition;
    if (label_) label_->text = selected_name();
}

void PlayerInventory::update() {
    const world::VoxelWorld* w = world::VoxelWorld::instance();
    if (!built_ && w) build(*w);
    // Relies on the key codes for 1 to 9 being consecutive; a key beyond the last item is ignored
    // by Select.
    for (int k = 0; k < 9; ++k)
        if (engine::get_key_down(static_cast<Key>(static_cast<int>(Key::Num1) + k))) Select(k);
    // Only the sign counts, so a frame moves the selection by one slot however far the wheel
    // turned.
    const float wheel = engine::mouse_wheel();
    // Wheel away from the player moves left along the bar, as in most such games.
    if (wheel > 0) SelectPrevious();
    if (wheel < 0) SelectNext();
}

}  // namespace player
