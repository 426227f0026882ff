// A pooled list view: `DataList` makes one row per option record from a row template, keeps the
// rows by their integer key so that showing the list again re-fills the same row objects, and
// refits its own height to its content when its object carries a vertical or grid layout.
// Rows derive from `UIBehaviour`. Main thread only.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/engine.h"

namespace Quillon {

class UIBehaviour;

// The record handed to one row.
struct UIBehaviourOptions {
    int index = 0;        // the row's key in its list
    std::string itemId;   // free identifier, reported by GetItemId
};

// A whole list. The inherited index and itemId are not read.
struct DataListOptions : UIBehaviourOptions {
    // The row template ("template" is a C++ keyword): each new row is a copy of its object.
    engine::Ref<UIBehaviour> template_;
    std::vector<UIBehaviourOptions> list;
};

class UIBehaviour : public engine::Component {
public:
    engine::Ref<engine::RectTransform> rectTransform;   // cached when the component is created

    virtual void SetData(const UIBehaviourOptions& options) { _options = options; }
    virtual void Refresh() {}

    const std::optional<UIBehaviourOptions>& _GetOptions() const { return _options; }
    std::string GetItemId() const { return _options ? _options->itemId : std::string(); }

    // The nearest T on this object or an ancestor, this object first.
    template <class T>
    T* Up() const {
        for (engine::GameObject* o = &game_object(); o; o = o->parent())
            if (T* t = o->template get_component<T>()) return t;
        return nullptr;
    }
    // The first T on this object or a descendant, depth first, hidden ones included.
    template <class T>
    T* Down() const {
        return game_object().template get_component_in_children<T>(true);
    }

    static void bind(engine::TypeBinder<UIBehaviour>& b);

protected:
    void awake() override;

    std::optional<UIBehaviourOptions> _options;
};

class DataList : public UIBehaviour {
public:
    std::optional<DataListOptions> _data;
    // Created on the first added row; rows stay for the life of the list.
    std::optional<std::map<int, engine::Ref<UIBehaviour>>> items;

    // Stores `data` and adds every record in order; none stores none and changes no row. Rows
    // whose keys are missing from the new list keep their content: rebuilds call Clear first.
    void SetData(const DataListOptions* data);
    // A new row object is named "Row" + its key ("Row3"), so screens and scripts can reach it.
    void AddItem(const UIBehaviourOptions& options, engine::GameObject& template_object);
    static engine::GameObject* CreateInstance(const engine::GameObject& template_object, engine::GameObject& parent,
                                              bool isActive);
    void Clear();
    void Remove(int itemId);
    UIBehaviour* GetItem(int itemId) const;
    // Every row's Refresh, hidden rows included, in the order the rows were first added.
    void Refresh() override;
    void UpdateHeight();

    // Row objects created over the list's life (a rebuild that re-uses its rows adds none).
    int created_rows() const { return static_cast<int>(order_.size()); }

    static void bind(engine::TypeBinder<DataList>& b);

private:
    engine::Routine _UpdateHeight();
    std::vector<int> order_;   // keys in the order their rows were created
};

}  // namespace Quillon
