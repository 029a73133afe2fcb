/*
 * Runs the control's pan, zoom, rotate and look moves on empty views and on a view index the
 * document does not have, and checks what is announced rather than what moves. Each case prepares
 * its view, clears the modified flag and the recorded messages, makes one move through a member
 * pointer and compares flag and message counts. An empty view has no step to make but still marks
 * the document, while a missing view leaves flag and messages alone.
 */
#include <gtest/gtest.h>

#include "ViewNavigationFixture.h"
#include "support/TestView.h"

namespace QEL::test {
namespace {

// The mouse moves as the control runs them over its own view record or a document's view.
class ControlNavigation : public NavigationTest {
 protected:
  void SetUp() override {
    NavigationTest::SetUp();
    control.SetDocument(&document);
  }

  TestView control;
};

TEST_F(ControlNavigation, AViewWithoutAStepStillMarksTheDocumentAndAMissingViewDoesNothing) {
  struct Case {
    const char* name;
    bool hasRecord;
    void (ControlView3D::*move)(const PointInt&, const PointInt&);
    bool modified;
    std::int32_t titleUpdates, changes;
  } cases[] = {
      {"pan of an empty view", true, &ControlView3D::NavigatePan, true, 1, 1},
      {"zoom of an empty view", true, &ControlView3D::NavigateZoom, true, 1, 1},
      {"rotation of an empty view", true, &ControlView3D::NavigateRotate, true, 1, 1},
      {"look of an empty view", true, &ControlView3D::NavigateLook, true, 1, 1},
      {"pan of a view outside the document's views", false, &ControlView3D::NavigatePan, false, 0, 0},
      {"zoom of a view outside the document's views", false, &ControlView3D::NavigateZoom, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.hasRecord) {
      control.SetViewRecord(view.get());
      Record()->SetInt32(CustomDataView::kViewTypeId, ViewGeometry::kEmpty);
    } else {
      control.UseDocumentView(40);
    }
    // Cleared only after the view is prepared, so that a flag or message found below can come from
    // the move alone.
    SetModified(&document, false);
    recorder->ids.clear();
    (control.*c.move)(PointInt{5, 7}, PointInt{5, 7});
    EXPECT_EQ(IsModified(&document), c.modified);
    EXPECT_EQ(recorder->Count(MESSAGE_UI_TITLEBAR_UPDATE), c.titleUpdates);
    EXPECT_EQ(recorder->Count(MESSAGE_DOCUMENT_CHANGED), c.changes);
    EXPECT_EQ(Record()->GetVector(CustomDataView::kExtentId).x, 8.0) << "nothing of the record changes";
  }
}

}  // namespace
}  // namespace QEL::test
