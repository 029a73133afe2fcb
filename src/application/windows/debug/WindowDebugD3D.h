#pragma once
// The Direct3D timings window: for every view renderer of the two engines, the frame and
// the seven passes with the call count and the average, minimum and maximum time of each
// timed step over the last 16 frames, read once when the tree fills.
#include <cstdint>

#include "application/windows/debug/WindowDeveloper.h"
#include "library/core/String.h"

namespace QEL {

class D3D11Engine;
class D3DView;
class TreeItem;
struct ViewStatEntry;

class WindowDebugD3D : public WindowDeveloper {
 public:
  static constexpr std::int32_t kClassId = 0x430;
  static constexpr std::int32_t kTreeFrameId = 0x1000;
  static constexpr std::int32_t kListFrameId = 0x1010;
  static constexpr std::int32_t kTreeId = 0x1040;
  static constexpr std::int32_t kListId = 0x1050;

  // The program's window and headset engines.
  WindowDebugD3D();
  // Either engine may be null.
  WindowDebugD3D(D3D11Engine* first, D3D11Engine* second);

  String GetClassName() const override { return u"WindowDebugD3D"; }
  std::int32_t GetClassId() const override { return kClassId; }

  static String GetEngineLabel(std::int32_t engineId);
  static String GetPassName(std::int32_t pass);
  static void AddEngineItems(TreeItem* parent, D3D11Engine* engine);
  static void AddViewItems(TreeItem* parent, D3DView* view, std::int32_t index);
  // Nothing for a slot not in use; the cells go into the parent itself when asked to.
  static void AddTimerRow(TreeItem* parent, const ViewStatEntry& slot, std::int32_t latestFrame, bool intoParent);

  bool GetListColumns(Control* control) override;
  bool GetListRows(Control* control) override;
  void OnMessage(std::int32_t id, std::int64_t parameter) override;
  void OnSize(std::int32_t width, std::int32_t height) override;

  ControlTree* GetTree() const { return tree; }
  ControlList* GetList() const { return list; }
  ControlGroup* GetListFrame() const { return listFrame; }

 private:
  void BuildControls();

  D3D11Engine* engines[2];
  ControlGroup* treeFrame = nullptr;
  ControlGroup* listFrame = nullptr;
  ControlTree* tree = nullptr;
  ControlList* list = nullptr;
};

}  // namespace QEL
