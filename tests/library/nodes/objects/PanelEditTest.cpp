/*
 * Drives the edit fields of a camera's property panel with synthetic mouse and key events and
 * checks the attribute value, the undo history and the displayed text. An event goes to a
 * ControlEdit, which writes the camera's transform attributes and records an undo step; Repaint
 * then lets the panel catch up. The fixture needs its window services attached before it creates
 * the panel window, and the host camera must be in place before the controls are built.
 */
#include <gtest/gtest.h>

#include "../../gui/WindowFixture.h"
#include "ObjectsFixture.h"
#include "library/core/Vector.h"
#include "library/data/AnimationTrack.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/HistoryCommand.h"
#include "library/gui/ControlEdit.h"
#include "library/gui/ControlGroup.h"
#include "library/gui/Dialog.h"
#include "library/gui/Window.h"
#include "platform/win32/ui/User.h"

namespace QEL::test {
namespace {

// A camera's own panel in a window on the virtual screen, bound to the camera.
class PanelEditTest : public ObjectsTest {
 protected:
  void SetUp() override {
    ObjectsTest::SetUp();
    VirtualScreen::Reset();
    mainFrame = new CFrameWnd;
    ASSERT_TRUE(mainFrame->Create(nullptr, u"Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 800, 600)));
    application.m_pMainWnd = mainFrame;
    // The services struct holds pointers to fixture members, so it is detached again in TearDown
    // before those members are destroyed.
    services.mainFrame = mainFrame;
    services.registry = &registry;
    services.drops = &drops;
    AttachWindowServices(&services);
    camera = AddUnder<NodeCamera>(nullptr, NodeCamera::kClassId);
    window = new Window;
    ASSERT_TRUE(window->CreateTopLevel(Window::kPlaceAsGiven, u"Panel", RectInt{0, 0, 400, 900}, 7, false, false));
    window->Show(true);
    window->SetHost(camera);
    root = new ControlGroup(window);
    root->SetGroupKind(ControlGroup::kKindRoot);
    window->AddControl(root);
    window->SetDefaultControl(root);
    root->SetRect(0, 30, 400, 860);
    // The Dialog is only needed while building. The controls it made stay with the window, which
    // is where FindEdit looks for them, so deleting the Dialog here leaves the panel working.
    delete camera->BuildDialog(window, root);
    root->Relayout();
    Repaint();
  }
  void TearDown() override {
    // The host is cleared before the windows close, so that closing cannot reach the camera
    // through the panel. The pump then handles messages still waiting, while the services are
    // attached.
    window->SetHost(nullptr);
    registry.CloseAll();
    VirtualScreen::Pump();
    application.m_pMainWnd = nullptr;
    VirtualScreen::Reset();
    AttachWindowServices(nullptr);
    ObjectsTest::TearDown();
  }
  void Repaint() {
    // Redraw only requests the painting; pumping the messages carries it out.
    window->Redraw(u"test", Window::kRedrawAll);
    VirtualScreen::Pump();
  }
  // The edit of that attribute and component.
  ControlEdit* FindEdit(std::int32_t id, std::int32_t component) const {
    for (std::int32_t i = 0; i < window->GetControlCount(); ++i) {
      Control* control = window->GetControl(i);
      // The type is tested first because the cast below is valid for edits only. Component 0 is X.
      // The result is null if no edit matches.
      if (control->GetControlType() == Control::kTypeEdit && control->GetId() == id &&
          control->GetComponent() == component) {
        return static_cast<ControlEdit*>(control);
      }
    }
    return nullptr;
  }
  double TranslationX() const { return camera->GetXFormAttributes()->GetVector(Node::kTranslationId).x; }
  // Sets Translation X without history, as a loaded file would have it.
  void SetTranslationX(double x) {
    // The whole vector is read first so that y, z and w go back unchanged.
    Vector translation = camera->GetXFormAttributes()->GetVector(Node::kTranslationId);
    translation.x = x;
    camera->GetXFormAttributes()->SetVector(Node::kTranslationId, translation);
  }
  // Control-local centres of the spin halves.
  static PointInt Local(const ControlEdit& edit, const RectInt& windowRect) {
    // Both rectangles are in window coordinates, while the mouse handlers expect positions
    // relative to the control. With a spin half from 380 to 396 and an edit starting at 100, x
    // becomes 388 - 100 = 288.
    const RectInt rect = edit.GetRect();
    return PointInt{(windowRect.left + windowRect.right) / 2 - rect.left, (windowRect.top + windowRect.bottom) / 2 - rect.top};
  }
  // Types the text into the field and commits it with Return.
  static void TypeAndCommit(ControlEdit& edit, const char* text) {
    const RectInt rect = edit.GetRect();
    // Five pixels from the left edge and half way down lies in the text part, clear of the spin
    // buttons.
    const PointInt inside{5, (rect.bottom - rect.top) / 2};
    edit.OnMouseLButtonDown(0, inside);
    edit.OnMouseLButtonDouble(0, inside);
    // Characters travel in the second argument with key code 0; Return is the reverse, a key code
    // with no character.
    for (const char* c = text; *c; ++c) edit.OnKeyDown(0, *c, false);
    edit.OnKeyDown(kKeyReturn, 0, false);
  }
  // These codes are the controls' own, not Win32 virtual keys, where 13 would be Return.
  static constexpr std::int32_t kKeyReturn = 4;
  static constexpr std::int32_t kKeyUp = 13;

  CWinApp application{u"PanelTests"};
  CFrameWnd* mainFrame = nullptr;
  ManagerWindow registry;
  DragDropClientList drops;
  TestWindowServices services;
  NodeCamera* camera = nullptr;
  Window* window = nullptr;
  // Hides the scene root of ObjectsTest, which has the same name. AddUnder belongs to the base
  // class and still sees the scene root, so the camera is parented there.
  ControlGroup* root = nullptr;
};

TEST_F(PanelEditTest, ATypedTranslationIsOneUndoStepThatUndoAndRedoRestoreWithThePanelOpen) {
  ControlEdit* x = FindEdit(Node::kTranslationId, 0);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->GetEditText().ToUtf8(), "0");
  const RectInt rect = x->GetRect();
  const PointInt inside{5, (rect.bottom - rect.top) / 2};
  x->OnMouseLButtonDown(0, inside);
  x->OnMouseLButtonDouble(0, inside);
  for (char c : std::string("2.5")) x->OnKeyDown(0, c, false);
  // Typing alone keeps the field in editing; the value and the undo step are checked only after
  // Return, sent here as code 4.
  EXPECT_TRUE(x->IsEditing());
  x->OnKeyDown(4, 0, false);
  EXPECT_EQ(TranslationX(), 2.5);
  // An assertion, because the next line dereferences undo entry 0.
  ASSERT_EQ(History().GetUndoCount(), 1);
  EXPECT_FALSE(History().GetUndo(0)->GetLabel().IsEmpty());
  Repaint();
  History().Undo();
  // Undo must restore the attribute itself and, after the repaint, the text on the panel. The edit
  // is looked up again each time instead of relying on the earlier pointer.
  EXPECT_EQ(TranslationX(), 0.0);
  Repaint();
  EXPECT_EQ(FindEdit(Node::kTranslationId, 0)->GetEditText().ToUtf8(), "0");
  History().Redo();
  EXPECT_EQ(TranslationX(), 2.5);
  Repaint();
  EXPECT_EQ(FindEdit(Node::kTranslationId, 0)->GetEditText().ToUtf8(), "2.5");
}

TEST_F(PanelEditTest, AutoKeyAtTheCurrentFrameKeysTheEditedComponentOnly) {
  // Frame and auto key are set before the commit, since the commit decides whether and where to
  // key.
  document.GetAttributes()->SetInt32(Document::kCurrentFrameId, 10);
  document.autoKey = true;
  TypeAndCommit(*FindEdit(Node::kTranslationId, 0), "2.5");
  EXPECT_EQ(TranslationX(), 2.5);
  Data* translation = camera->GetXFormAttributes()->Find(Node::kTranslationId);
  ASSERT_NE(translation, nullptr);
  ASSERT_NE(translation->GetTrack(0), nullptr);
  // Track 0 belongs to X and track 1 to Y. The Y track exists but must have no key at frame 10, as
  // only X was typed.
  EXPECT_TRUE(translation->GetTrack(0)->FindKey(10, nullptr));
  EXPECT_FALSE(translation->GetTrack(1)->FindKey(10, nullptr));
  // The new value and its key form a single undo step.
  EXPECT_EQ(History().GetUndoCount(), 1);
  Repaint();
  // The key survives the next commit at another frame, which keys that frame too.
  document.GetAttributes()->SetInt32(Document::kCurrentFrameId, 20);
  TypeAndCommit(*FindEdit(Node::kTranslationId, 0), "4");
  translation = camera->GetXFormAttributes()->Find(Node::kTranslationId);
  EXPECT_TRUE(translation->GetTrack(0)->FindKey(10, nullptr));
  EXPECT_TRUE(translation->GetTrack(0)->FindKey(20, nullptr));
  // Evaluating at frame 10 writes the keyed value back into the attribute, so X goes from the 4
  // just typed to 2.5. That shows the first key kept its value as well as its place.
  translation->Evaluate(10);
  EXPECT_EQ(TranslationX(), 2.5);
}

TEST_F(PanelEditTest, SpinDragResetAndArrowKeysOnThePanelAreEachOneUndoStep) {
  ControlEdit* x = FindEdit(Node::kTranslationId, 0);
  ASSERT_NE(x, nullptr);
  ASSERT_EQ(x->GetButtonKind(), ControlEdit::kButtonSpin);
  x->Layout();
  const AttributeDescriptor* descriptor = x->GetDescriptor();
  ASSERT_NE(descriptor, nullptr);
  // The steps are read from the descriptor, so the test follows the attribute's settings. Both
  // must be positive, or every expected change would be zero and prove nothing.
  const double wheelStep = descriptor->GetFloat64(AttributeDescriptor::kKeyWheelStep);
  const double dragStep = descriptor->GetFloat64(AttributeDescriptor::kKeyDragStep);
  ASSERT_GT(wheelStep, 0.0);
  ASSERT_GT(dragStep, 0.0);
  const PointInt up = Local(*x, x->GetSpinUpRect());
  const PointInt down = Local(*x, x->GetSpinDownRect());

  // A press steps at once; 20 pixels upward add 20 x 2 x the drag step, the middle button
  // five times that; press and drag together are one step that one Undo takes back.
  for (bool middle : {false, true}) {
    const std::int32_t undoBefore = History().GetUndoCount();
    const double scale = middle ? 5.0 : 1.0;
    // Read anew in each pass, because the Redo at the end leaves the left-button result in place
    // when the middle-button pass begins.
    const double start = TranslationX();
    if (middle) {
      x->OnMouseMButtonDown(0, up);
    } else {
      x->OnMouseLButtonDown(0, up);
    }
    EXPECT_NEAR(TranslationX() - start, wheelStep * scale, 1e-9) << middle;
    // The first move turns the press into a drag. The distance is measured from the value after
    // it, so whatever this move adds does not disturb the check. With a drag step of 0.1, the next
    // 20 pixels add 4, or 20 with the middle button.
    x->OnMouseMove(0, PointInt{up.x, up.y - 20});
    ASSERT_EQ(x->GetSpinState(), ControlEdit::kSpinDragging);
    const double dragStart = TranslationX();
    x->OnMouseMove(0, PointInt{up.x, up.y - 40});
    EXPECT_NEAR(TranslationX() - dragStart, 20 * 2 * dragStep * scale, 1e-9) << middle;
    if (middle) {
      x->OnMouseMButtonUp(0, PointInt{up.x, up.y - 40});
    } else {
      x->OnMouseLButtonUp(0, PointInt{up.x, up.y - 40});
    }
    EXPECT_EQ(History().GetUndoCount(), undoBefore + 1) << middle;
    Repaint();
    History().Undo();
    EXPECT_NEAR(TranslationX(), start, 1e-9) << middle;
    Repaint();
    History().Redo();
    Repaint();
  }

  // A right click on the spin buttons resets to the default; moving out first cancels it.
  const double defaultX = descriptor->GetFloat64(AttributeDescriptor::kKeyDefault);
  for (bool leave : {true, false}) {
    // Three above the default makes a reset visible and a cancelled reset distinguishable from it.
    SetTranslationX(defaultX + 3.0);
    x = FindEdit(Node::kTranslationId, 0);
    const std::int32_t undoBefore = History().GetUndoCount();
    x->OnMouseRButtonDown(0, down);
    // x = 2 lies in the text part, off the spin buttons, so releasing there must change nothing
    // and add no undo step.
    if (leave) x->OnMouseMove(0, PointInt{2, down.y});
    x->OnMouseRButtonUp(0, leave ? PointInt{2, down.y} : down);
    EXPECT_EQ(TranslationX(), leave ? defaultX + 3.0 : defaultX) << leave;
    EXPECT_EQ(History().GetUndoCount(), undoBefore + (leave ? 0 : 1)) << leave;
    Repaint();
  }

  // An arrow-key step (by the drag step) while editing is one step of its own.
  SetTranslationX(1.0);
  x = FindEdit(Node::kTranslationId, 0);
  // The value was written straight to the attribute, so the field reloads its text before editing
  // starts.
  x->LoadText();
  const RectInt rect = x->GetRect();
  x->OnMouseLButtonDown(0, PointInt{5, (rect.bottom - rect.top) / 2});
  ASSERT_TRUE(x->IsEditing());
  const std::int32_t undoBefore = History().GetUndoCount();
  x->OnKeyDown(kKeyUp, 0, false);
  EXPECT_DOUBLE_EQ(TranslationX(), 1.0 + dragStep);
  EXPECT_EQ(History().GetUndoCount(), undoBefore + 1);
  // Losing focus ends the edit. The arrow key has already committed its step, so no second one may
  // appear.
  x->OnKillFocus(nullptr);
  EXPECT_EQ(History().GetUndoCount(), undoBefore + 1);
  Repaint();
  History().Undo();
  EXPECT_DOUBLE_EQ(TranslationX(), 1.0);
  Repaint();
}

TEST_F(PanelEditTest, ASpinDragPastTheScreenEdgeWrapsThePointerAndKeepsCounting) {
  ControlEdit* x = FindEdit(Node::kTranslationId, 0);
  ASSERT_NE(x, nullptr);
  x->Layout();
  const double dragStep = x->GetDescriptor()->GetFloat64(AttributeDescriptor::kKeyDragStep);
  const PointInt up = Local(*x, x->GetSpinUpRect());
  const std::int32_t screenHeight = GetSystemMetrics(SM_CYSCREEN);
  // Subtracting the control's screen position turns a screen row into the control-local y that
  // OnMouseMove takes; rows above the field come out negative.
  const std::int32_t top = x->GetScreenY();
  x->OnMouseLButtonDown(0, up);
  x->OnMouseMove(0, PointInt{up.x, 3 - top});
  const double beforeWrap = TranslationX();
  // From screen row 3 to row 2 is one pixel, worth 2 x the drag step. Reaching row 2 also moves
  // the pointer to 8 rows above the bottom, row 1072 on a screen 1080 high.
  x->OnMouseMove(0, PointInt{up.x, 2 - top});
  EXPECT_NEAR(TranslationX() - beforeWrap, 2 * dragStep, 1e-9);
  EXPECT_EQ(x->GetCursorPos().y, screenHeight - 8);
  // One pixel above the new pointer position adds another 2 x the drag step, 4 in all. If the drag
  // still measured from row 2, the jump would count as more than a thousand pixels downward on
  // such a screen.
  x->OnMouseMove(0, PointInt{up.x, screenHeight - 9 - top});
  EXPECT_NEAR(TranslationX() - beforeWrap, 4 * dragStep, 1e-9);
  x->OnMouseLButtonUp(0, PointInt{up.x, screenHeight - 9 - top});
  // The wrap must not split the drag: press, moves and release remain one undo step.
  EXPECT_EQ(History().GetUndoCount(), 1);
  Repaint();
  History().Undo();
  EXPECT_EQ(TranslationX(), 0.0);
  Repaint();
}

}  // namespace
}  // namespace QEL::test
