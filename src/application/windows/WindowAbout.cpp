/*
 * Builds a small window out of fixed text lines laid over one root group. The constructor sets the
 * title and limits, creates the controls, and only then opens the top-level window and registers
 * it; the destructor takes it off the register again. Later size changes only refit the root
 * group, while the text lines keep the positions they were created with.
 */
#include "application/windows/WindowAbout.h"

#include "application/Library.h"
#include "application/Shortcut.h"
#include "library/gui/ControlGroup.h"
#include "library/gui/ControlStatic.h"

namespace QEL {

namespace {

constexpr std::int32_t kLargeBold = 0x2560;
constexpr std::int32_t kBold = 0x2530;
constexpr std::int32_t kRegular = 0x2500;
constexpr std::int32_t kLineWidth = 320;
constexpr std::int32_t kLineHeight = 32;

}  // namespace

String WindowAbout::GetVersionLine() { return String(u"Version 0.7 ") + GetBuildText(); }

WindowAbout::WindowAbout() {
  SetTitle(GetString(kTitleId));
  SetHasTitleBar(false);
  SetHasMenuRow(false);
  SetSizeLimits(100, 100, 400, 300);
  CreateControls();
  CreateTopLevel(kPlaceInWorkArea, GetTitle(), RectInt{0, 0, 320, 240}, kClassId, false, false);
  RegisterOpenWindow(this);
  registered = true;
}

WindowAbout::~WindowAbout() {
  if (registered) UnregisterOpenWindow(this);
}

ControlText* WindowAbout::AddText(std::int32_t x, std::int32_t y, std::int32_t fontId, String text) {
  auto* line = new ControlText(this, fontId);
  line->SetWrap(false);
  line->Create(x, y, kLineWidth, kLineHeight, 1);
  line->SetText(static_cast<String&&>(text));
  AddControl(line);
  // CreateControls adds exactly nine lines, which fills the array. A tenth would still be shown,
  // but GetLine could not reach it until kLineCount grows.
  if (lineCount < kLineCount) lines[lineCount++] = line;
  return line;
}

void WindowAbout::CreateControls() {
  root = new ControlGroup(this);
  root->SetGroupKind(ControlGroup::kKindFrame);
  root->Bind(nullptr, nullptr, kRootId, 0, kClassId);
  root->Create(0, 0, 100, 240, 0);
  root->SetFixedHeight(240);
  AddControl(root);
  SetFocusControl(root);
  AddText(32, 26, kLargeBold, u"Vantor");
  AddText(32, 52, kRegular, GetVersionLine());
  AddText(32, 70, kBold, u"3D modelling, animation and rendering");
  AddText(32, 86, kBold, u"Made by the Vantor developers");
  AddText(32, 110, kRegular, u"vantor.example.org");
  AddText(32, 130, kRegular, u"Programming");
  AddText(40, 146, kRegular, u"The Vantor team");
  AddText(32, 170, kRegular, u"Artwork");
  AddText(40, 186, kRegular, u"The Vantor artists");
}

void WindowAbout::OnSize(std::int32_t width, std::int32_t height) {
  // The group is kept four units short of the client in both directions, and is fitted before the
  // base class handles the new size.
  if (root) root->SetRect(0, 0, width - 4, height - 4);
  Window::OnSize(width, height);
}

}  // namespace QEL
