/*
 * Lays out the active children of vertical lists and grids, measures the height such a group
 * needs, and maps a rectangle into canvas space. Measuring is recursive: a vertical group asks the
 * free preferred_height() about each child, and a child that is itself a group answers from its
 * own children. arrange() writes only to direct children, so a nested group has to be arranged by
 * a call of its own.
 */
#include "platform/engine/ui_layout.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/registry.h"
#include "platform/engine/ui.h"

namespace engine {

namespace {

// Measuring and arranging both go through here, so they agree on which children count: those
// active themselves and holding a RectTransform. The others take no space and leave no gap.
template <class Fn>
void for_each_active_child(const GameObject& object, Fn&& fn) {
    for (GameObject* child : object.children())
        if (child->active_self())
            if (auto* rect = child->get_component<RectTransform>()) fn(*rect);
}

int active_child_count(const GameObject& object) {
    int n = 0;
    for_each_active_child(object, [&](RectTransform&) { ++n; });
    return n;
}

// Top-anchored placement inside the parent: the child's top-left corner at (x, -y) from the
// parent's top-left corner.
void place_top_left(RectTransform& rect, float x, float y, Vector2 size) {
    // With both anchors on one point, rect_size() returns sizeDelta unchanged, so size is the
    // child's real size whatever the parent's is.
    rect.anchorMin = {0, 1};
    rect.anchorMax = {0, 1};
    rect.pivot = {0, 1};
    rect.anchoredPosition = {x, -y};
    rect.sizeDelta = size;
}

}  // namespace

void read_setting(const SettingValue& v, Padding& out) {
    if (v.is_number()) {
        float all = 0;
        read_setting(v, all);
        out = {all, all, all, all};
        return;
    }
    if (!v.is_array() || v.size() != 4) throw SettingError("expected [left, right, top, bottom] or one number");
    read_setting(v.at(0), out.left);
    read_setting(v.at(1), out.right);
    read_setting(v.at(2), out.top);
    read_setting(v.at(3), out.bottom);
}

float VerticalLayoutGroup::preferred_height() const {
    float height = padding.top + padding.bottom;
    int n = 0;
    for_each_active_child(game_object(), [&](RectTransform& child) {
        height += engine::preferred_height(child);
        ++n;
    });
    // Gaps lie only between children: three children have two. The max keeps an empty group from
    // subtracting a spacing.
    return height + spacing * static_cast<float>(std::max(0, n - 1));
}

// Children get the full inner width and their preferred height. With top padding 10, spacing 5 and
// heights 40 and 30, they start at 10 and 55. A plain child's height is written back unchanged, so
// arranging again gives the same result.
void VerticalLayoutGroup::arrange() {
    auto* own = game_object().get_component<RectTransform>();
    if (!own) return;
    float width = own->rect_size().x - padding.left - padding.right;
    float y = padding.top;
    for_each_active_child(game_object(), [&](RectTransform& child) {
        float h = engine::preferred_height(child);
        place_top_left(child, padding.left, y, {width, h});
        y += h + spacing;
    });
}

void VerticalLayoutGroup::bind(TypeBinder<VerticalLayoutGroup>& b) {
    b.setting("padding", &VerticalLayoutGroup::padding).setting("spacing", &VerticalLayoutGroup::spacing);
}

int GridLayoutGroup::columns() const {
    if (constraintCount > 0) return constraintCount;
    auto* own = game_object().get_component<RectTransform>();
    float width = own ? own->rect_size().x - padding.left - padding.right : cellSize.x;
    float step = cellSize.x + spacing.x;
    // N columns need N cells but only N - 1 gaps, so one spacing is added to the width before
    // dividing: width 320, cell 100 and spacing 10 give 330 / 110 = 3.
    int fit = step > 0 ? static_cast<int>(std::floor((width + spacing.x) / step)) : 1;
    // At least one column, even when the width is too small for a cell, because the callers divide
    // by this number.
    return std::max(1, fit);
}

float GridLayoutGroup::preferred_height() const {
    int n = active_child_count(game_object());
    int cols = columns();
    // Rounds up: 7 children in 3 columns need 3 rows, and no children need none.
    int rows = (n + cols - 1) / cols;
    return padding.top + padding.bottom + static_cast<float>(rows) * cellSize.y +
           spacing.y * static_cast<float>(std::max(0, rows - 1));
}

void GridLayoutGroup::arrange() {
    int cols = columns();
    int i = 0;
    for_each_active_child(game_object(), [&](RectTransform& child) {
        // Fills row by row: with 3 columns, child 4 (counted from 0) lands in row 1, column 1.
        int row = i / cols, col = i % cols;
        place_top_left(child, padding.left + static_cast<float>(col) * (cellSize.x + spacing.x),
                       padding.top + static_cast<float>(row) * (cellSize.y + spacing.y), cellSize);
        ++i;
    });
}

void GridLayoutGroup::bind(TypeBinder<GridLayoutGroup>& b) {
    b.setting("padding", &GridLayoutGroup::padding)
        .setting("cellSize", &GridLayoutGroup::cellSize)
        .setting("spacing", &GridLayoutGroup::spacing)
        .setting("constraintCount", &GridLayoutGroup::constraintCount);
}

// A disabled group is passed over and the rectangle's own height used. If both groups are enabled,
// the vertical one decides.
float preferred_height(const RectTransform& rect) {
    const GameObject& object = rect.game_object();
    if (auto* v = object.get_component<VerticalLayoutGroup>(); v && v->enabled()) return v->preferred_height();
    if (auto* g = object.get_component<GridLayoutGroup>(); g && g->enabled()) return g->preferred_height();
    return rect.rect_size().y;
}

// The result takes points measured from the rectangle's lower-left corner. Read from right to
// left, they are moved to that corner, scaled and turned about the pivot, then carried through the
// parent's map, which is built the same way up the hierarchy.
Affine2 rect_to_canvas(const RectTransform& rect) {
    const GameObject& object = rect.game_object();
    Vector2 parent_size{1920, 1080};
    Affine2 parent_map;
    if (GameObject* p = object.parent()) {
        if (auto* parent_rect = p->get_component<RectTransform>()) {
            parent_size = parent_rect->rect_size();
            parent_map = rect_to_canvas(*parent_rect);
        } else if (auto* canvas = p->get_component<Canvas>()) {
            parent_size = canvas->referenceResolution;
        }
    }
    Vector2 size = rect.rect_size();
    float min_x = parent_size.x * rect.anchorMin.x, max_x = parent_size.x * rect.anchorMax.x;
    float min_y = parent_size.y * rect.anchorMin.y, max_y = parent_size.y * rect.anchorMax.y;
    // With a parent 1000 wide, both x anchors and the pivot at 0.5, an anchored x of 20 and a
    // width of 200, the pivot is at 520 and the corner at 420.
    Vector2 pivot{min_x + (max_x - min_x) * rect.pivot.x + rect.anchoredPosition.x,
                  min_y + (max_y - min_y) * rect.pivot.y + rect.anchoredPosition.y};
    Vector2 corner{pivot.x - size.x * rect.pivot.x, pivot.y - size.y * rect.pivot.y};
    const Transform& t = object.transform();
    Affine2 turn = Affine2::about(pivot, t.local_euler_angles.z, {t.local_scale.x, t.local_scale.y});
    return parent_map * turn * Affine2::translation(corner);
}

}  // namespace engine
