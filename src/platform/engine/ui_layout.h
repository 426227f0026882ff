// Layout groups that place their active children, the preferred height a list reads after
// layout, and where a rectangle is in its canvas (for 2D contacts in UI space).
//
// Units are canvas units (the canvas's reference resolution), origin at the canvas's bottom
// left. A group places its children in its late_update(), every frame it is active; the
// preferred height does not wait for that: it is computed from the children as they are now.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace engine {

template <class T>
class TypeBinder;
class RectTransform;
class SettingValue;

struct Padding {
    float left = 0, right = 0, top = 0, bottom = 0;
};
void read_setting(const SettingValue& v, Padding& out);

// Stacks the active children from the top, each at its own preferred height, stretched to the
// group's width less the padding.
class VerticalLayoutGroup : public Component {
public:
    Padding padding;
    float spacing = 0;

    float preferred_height() const;
    void arrange();
    static void bind(TypeBinder<VerticalLayoutGroup>& b);

protected:
    void late_update() override { arrange(); }
};

// Places the active children in cells of cellSize, left to right, then top to bottom.
// constraintCount > 0 fixes the number of columns; 0 fits as many as the width takes.
class GridLayoutGroup : public Component {
public:
    Padding padding;
    Vector2 cellSize{100, 100};
    Vector2 spacing;
    int constraintCount = 0;

    int columns() const;
    float preferred_height() const;
    void arrange();
    static void bind(TypeBinder<GridLayoutGroup>& b);

protected:
    void late_update() override { arrange(); }
};

// The height a layout would give this rectangle: a group's content height (padding, children,
// spacing) when its object carries a group, else its current height.
float preferred_height(const RectTransform& rect);

// Maps points of the rectangle's own frame (origin at its bottom-left corner, unrotated, in
// canvas units) to its canvas, through every parent's rotation about the screen axis (z) and
// scale about its pivot.
Affine2 rect_to_canvas(const RectTransform& rect);

}  // namespace engine
