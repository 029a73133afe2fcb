#pragma once
// The base of the developer windows: a top-level window without the toolkit's title bar
// and menu row, filled with captioned frames that each hold one list or tree, listed among
// the open tool windows from its opening to its destruction.
#include <cstdint>

#include "library/gui/Window.h"

namespace QEL {

class ControlGroup;
class ControlList;
class ControlTree;
class Data;

class WindowDeveloper : public Window {
 public:
  ~WindowDeveloper() override;

  // The list or tree drops its rows and asks the window for them again.
  static void Refill(Control* control);
  static void AddListColumn(ControlList* list, const char16_t* caption, std::int32_t width);
  static void AddTreeColumn(ControlTree* tree, const char16_t* caption, std::int32_t width);

 protected:
  WindowDeveloper(std::int32_t titleStringId, std::int32_t minWidth, std::int32_t minHeight, std::int32_t maxWidth,
                  std::int32_t maxHeight);

  // Creates the host centred in the work area with that client size, redraws it whole and
  // lists it among the open tool windows.
  void Open(std::int32_t clientWidth, std::int32_t clientHeight);
  // Bound to the id in the window's string class with index 0 and made at (0, 0).
  void Place(Control* control, std::int32_t id, std::int32_t width, std::int32_t height, std::int32_t layer,
             Data* value = nullptr);
  // A captioned frame on layer 1.
  ControlGroup* AddFrame(std::int32_t id);
  // The list or tree on layer 2, first 200 high, the only row of its frame.
  ControlList* AddList(ControlGroup* frame, std::int32_t id, bool rowColors);
  ControlTree* AddTree(ControlGroup* frame, std::int32_t id);
  static void AddSingleRow(ControlGroup* frame, Control* control);
  // The frame at the point with the width, as high as its rows.
  static void PlaceFrame(ControlGroup* frame, std::int32_t x, std::int32_t y, std::int32_t width);

 private:
  std::int32_t titleId;
  bool registered = false;
};

}  // namespace QEL
