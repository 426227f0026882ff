/*
 * Keeps a list's row objects in a map by key and refills them in place of building new ones.
 * SetData copies the record list and passes each record to AddItem, which finds or creates the
 * row, fills it, shows it and asks for a new height if a layout is present. Clear and Remove hide
 * rows without erasing them, so a later AddItem with the same key brings the same object back.
 */
#include "engagement/list_view.h"

namespace Quillon {

void UIBehaviour::awake() { rectTransform = game_object().get_component<engine::RectTransform>(); }

void UIBehaviour::bind(engine::TypeBinder<UIBehaviour>&) {}

void DataList::SetData(const DataListOptions* data) {
    if (!data) {
        _data.reset();
        return;
    }
    _data = *data;
    engine::GameObject* template_object = data->template_ ? &data->template_->game_object() : nullptr;
    // An empty list needs no template: the loop below then never runs, and the pointer is not
    // dereferenced.
    if (!template_object && !data->list.empty()) {
        engine::log_error("the list at '" + game_object().path() + "' has rows to show but no row template", this);
        return;
    }
    for (const UIBehaviourOptions& options : _data->list) AddItem(options, *template_object);
}

void DataList::AddItem(const UIBehaviourOptions& options, engine::GameObject& template_object) {
    if (!items) items.emplace();
    UIBehaviour* row = nullptr;
    if (auto it = items->find(options.index); it != items->end()) row = it->second.get();
    // Reached for a new key, and also for a known key whose row reference reads null. In the
    // second case the map entry is replaced and the key is not added to order_ again.
    if (!row) {
        engine::GameObject* created = CreateInstance(template_object, game_object(), true);
        if (created) created->set_name("Row" + std::to_string(options.index));
        row = created ? created->get_component<UIBehaviour>() : nullptr;
        if (!row) {
            engine::log_error("the row template '" + template_object.path() + "' gives no row for '" +
                                  game_object().path() + "'",
                              this);
            return;
        }
        if (!items->contains(options.index)) order_.push_back(options.index);
        (*items)[options.index] = row;
    }
    // Filled before it is shown, which also reactivates a row hidden by Clear or Remove.
    row->SetData(options);
    row->game_object().set_active(true);
    auto* own = game_object().get_component<engine::VerticalLayoutGroup>();
    auto* grid = game_object().get_component<engine::GridLayoutGroup>();
    if (own || grid) UpdateHeight();
}

engine::GameObject* DataList::CreateInstance(const engine::GameObject& template_object, engine::GameObject& parent,
                                             bool isActive) {
    engine::GameObject* copy = engine::instantiate_copy(template_object, &parent);
    if (copy) copy->set_active(isActive);
    return copy;
}

void DataList::Clear() {
    if (!items) return;
    for (auto& [key, row] : *items)
        if (row) row->game_object().set_active(false);
}

void DataList::Remove(int itemId) {
    if (UIBehaviour* row = GetItem(itemId)) row->game_object().set_active(false);
}

// Hidden rows are returned too; null means the key was never added or its row is gone.
UIBehaviour* DataList::GetItem(int itemId) const {
    if (!items) return nullptr;
    auto it = items->find(itemId);
    return it == items->end() ? nullptr : it->second.get();
}

void DataList::Refresh() {
    if (!items) return;
    for (int key : order_)
        if (UIBehaviour* row = GetItem(key)) row->Refresh();
}

void DataList::UpdateHeight() { start_routine(_UpdateHeight()); }

engine::Routine DataList::_UpdateHeight() {
    // SetData adds its rows in one go, so a measurement made after this delay covers them all
    // rather than a half-filled list.
    co_await engine::WaitForSeconds{0.1f};
    if (rectTransform) rectTransform->sizeDelta.y = engine::preferred_height(*rectTransform);
}

void DataList::bind(engine::TypeBinder<DataList>&) {}

}  // namespace Quillon
