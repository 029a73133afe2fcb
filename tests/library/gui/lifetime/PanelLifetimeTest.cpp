/*
 * Keeps a panel of controls open on a host's values while those values are restored, replaced or
 * deleted with their host. Build lets the host create its dialog inside a root group, and Repaint
 * makes the controls read their values again, so a pointer left to freed data is used at once.
 */
#include <gtest/gtest.h>

#include "../WindowFixture.h"
#include "library/core/Vector.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/WindowHost.h"
#include "library/gui/ControlGroup.h"
#include "library/gui/Dialog.h"

namespace QEL {
namespace {

// A host owning its values, as an object owns its attribute container.
class ValuesHost : public WindowHost {
 public:
  ValuesHost() {
    attributeTemplate.AddAnimatedFloat(u"Size", kSize, 1.0, 0.0, 10.0, 0.1, 1.0);
    attributeTemplate.AddAnimatedVector(u"Position", kPosition, Vector{1, 2, 3}, -10.0, 10.0, 1.0, 1.0);
    values = attributeTemplate.CreateContainer();
  }
  // The values are freed before the WindowHost destructor runs, so nothing in the base teardown
  // may read them.
  ~ValuesHost() override { delete values; }
  String GetClassName() const override { return u"ValuesHost"; }
  Dialog* BuildDialog(Window* window, Control* parent) override {
    auto* dialog = new Dialog(window);
    dialog->SetData(values, &attributeTemplate, 0x77);
    Control* group = dialog->AddGroup(parent, 0x10, Dialog::kGroupOuter);
    dialog->AddEdit(group, kSize, Dialog::kEditNumeric, 0, true, false);
    dialog->AddVector(group, kPosition, 0, false, false);
    return dialog;
  }

  static constexpr std::int32_t kSize = 0x100;
  static constexpr std::int32_t kPosition = 0x110;
  AttributeTemplate attributeTemplate{u"Values", 0x77};
  DataContainer* values = nullptr;
};

class PanelLifetime : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    window = new Window;
    ASSERT_TRUE(CreateFloating(*window, 50, 50, 300, 400));
    window->Show(true);
  }
  void Build(ValuesHost& host) {
    window->SetHost(&host);
    auto* root = new ControlGroup(window);
    root->SetGroupKind(ControlGroup::kKindRoot);
    window->AddControl(root);
    window->SetDefaultControl(root);
    root->SetRect(0, 30, 300, 360);
    // The dialog object is needed only while building; the root group is laid out afterwards, when
    // its children exist.
    delete host.BuildDialog(window, root);
    root->Relayout();
  }
  void Repaint() { window->Redraw(u"test", Window::kRedrawAll); }

  Window* window = nullptr;
};

// Every control reads its values when it paints: after each restore the panel paints again
// and touches nothing freed.
TEST_F(PanelLifetime, RestoresInPlaceAndDropsThePanelBeforeAnotherShape) {
  ValuesHost host;
  Build(host);
  const std::int32_t controls = window->GetControlCount();
  Repaint();
  for (int round = 0; round < 3; ++round) {
    DataContainer* snapshot = host.values->Clone();
    ASSERT_NE(snapshot, nullptr);
    host.values->SetFloat64(ValuesHost::kSize, 4.0 + round);
    host.values->Find(ValuesHost::kSize)->AddKey(round, false);
    // Same ids, so the restore works in place and the control count holds. The snapshot is freed
    // each round, so the next repaint would expose a control still pointing into it.
    ASSERT_TRUE(host.values->RestoreFrom(*snapshot));
    EXPECT_EQ(window->GetControlCount(), controls);
    Repaint();
    delete snapshot;
  }

  DataContainer* other = host.values->Clone();
  // One extra id is enough to give the clone another shape.
  other->SetInt32(0x999, 1);
  ASSERT_FALSE(host.values->HasSameShape(*other));
  // The panel has to go before the restore, since its controls were built for the old shape.
  host.SendPanelLost();
  EXPECT_EQ(window->GetControlCount(), 0);
  host.values->RestoreFrom(*other);
  Repaint();
  delete other;
  // The host is a local and ends before the window does, so it is detached first.
  window->SetHost(nullptr);
}

TEST_F(PanelLifetime, AHostDeletedUnderAnOpenPanel) {
  auto* host = new ValuesHost;
  Build(*host);
  Repaint();
  delete host;
  EXPECT_EQ(window->GetControlCount(), 0);
  Repaint();
  // The point lies inside the former root group, where a stale control would be hit.
  window->OnMouseMove(0, PointInt{40, 60});
}

}  // namespace
}  // namespace QEL
