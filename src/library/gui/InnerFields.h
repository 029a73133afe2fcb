#pragma once
// What the composite panel controls (the world map, the date and time) share: child fields
// that live inside their owner, bound to the owner's own attribute set, an expand arrow at
// the owner's top-left and the expanded flag of the owner's first value.
#include <cstdint>

#include "library/core/Rect.h"

namespace QEL {

class Control;
class DataContainer;
class DrawContext;
class Window;

// The expand arrow, control-local.
constexpr RectInt kToggleBox{4, 8, 12, 18};
constexpr std::int32_t kInnerFieldHeight = 18;

// Makes the child an inner field of the owner, hands it to the window and binds it to the
// id's descriptor of the class's template and the id's value of the fields (either may be
// missing). The child is placed at the owner's top-left until the owner lays it out.
void AddInnerField(Control& owner, Window* window, Control* child, std::int32_t width, std::int32_t id,
                   std::int32_t classId, DataContainer* fields);
// Offsets are from the owner's top-left.
void PlaceInnerField(const Control& owner, Control* child, std::int32_t x, std::int32_t y);
// Paints the child inside its own rectangle.
void PaintInnerField(DrawContext& context, Control* child);
// The arrow in its box: down when expanded, right when not, greyed when disabled.
void PaintToggleArrow(DrawContext& context, Control& owner, bool expanded);
// The owner's value 0 holds the expanded flag; anything but a true Bool is collapsed.
bool IsExpandedValue(const Control& owner);
// Flips the flag, stored as a Bool; false without a value 0.
bool FlipExpandedValue(Control& owner);

}  // namespace QEL
