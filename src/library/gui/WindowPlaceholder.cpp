/*
 * Builds a window whose root group holds one text label, then creates it as a child of the given
 * frame or as a top-level window. The controls are built before the native window in both cases.
 */
#include "library/gui/WindowPlaceholder.h"

#include <new>

#include "library/gui/ControlGroup.h"
#include "library/gui/ControlStatic.h"

namespace QEL {

namespace {

constexpr RectInt kRect{0, 0, 640, 480};

}  // namespace

WindowPlaceholder::WindowPlaceholder(Frame* parentFrame, String shown) : Window(parentFrame), text(shown) {
  title = u"Placeholder Window";
  SetSizeLimits(64, 64, 2048, 2048);
  BuildControls(shown);
  if (parentFrame) {
    CreateChild(parentFrame, kRect, kWindowId, true, false);
    return;
  }
  if (CreateTopLevel(kPlaceInWorkArea, u"Placeholder Window", kRect, kWindowId, false, false)) {
    Redraw(u"WindowPlaceholder", kRedrawAll);
  }
}

WindowPlaceholder::~WindowPlaceholder() = default;

Window* WindowPlaceholder::CreateCopy(Frame* parentFrame) {
  // The copy is built afresh from the stored text and shares no controls with this window.
  auto* copy = new (std::nothrow) WindowPlaceholder(parentFrame, text);
  return copy ? PlaceCopy(copy) : nullptr;
}

void WindowPlaceholder::BuildControls(const String& shown) {
  root = new (std::nothrow) ControlGroup(this);
  // Without memory for the group the window stays empty, with root and label null.
  if (!root) return;
  root->SetGroupKind(3);
  root->SetStretch(true);
  root->Create(0, 0, 0, 0, 0);
  AddControl(root);
  label = new (std::nothrow) ControlText(this, kFontId);
  if (label) {
    label->SetText(shown);
    label->Create(100, 100, 100, 30, 1);
    AddControl(label);
    auto* row = new (std::nothrow) GroupRow(nullptr, label);
    if (row) root->AddRow(row);
  }
  SetDefaultControl(root);
}

}  // namespace QEL
