#include "library/gui/MainFrame.h"

#include <new>
#include <string>

#include "library/gui/FrameLayout.h"

namespace QEL {

CQELWinMainFrame::CQELWinMainFrame() : rootFrame(new (std::nothrow) LayoutFrame) {}

CQELWinMainFrame::~CQELWinMainFrame() { delete rootFrame; }

bool CQELWinMainFrame::CreateFrame(const String& title) {
  return Create(nullptr, title.GetText(), WS_OVERLAPPEDWINDOW, rectDefault, nullptr,
                nullptr) != FALSE;
}

void CQELWinMainFrame::SetTitle(const String& title) { SetWindowText(title.GetText()); }

String CQELWinMainFrame::GetTitle() const {
  if (!m_hWnd) return String();
  const int length = GetWindowTextLengthW(m_hWnd);
  std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
  const int copied = GetWindowTextW(m_hWnd, text.data(), length + 1);
  return String::FromWide(text.data(), copied);
}

void CQELWinMainFrame::SetHandlers(Handler close, Handler gone, void* context) {
  closeHandler = close;
  goneHandler = gone;
  handlerContext = context;
}

void CQELWinMainFrame::DeleteFrameTree() {
  delete rootFrame;
  rootFrame = nullptr;
}

void CQELWinMainFrame::SetViewLayouts(std::int32_t current, std::int32_t previous) {
  viewLayout = current;
  previousViewLayout = previous;
}

void CQELWinMainFrame::RebuildLayout(std::int32_t preset, std::int32_t views, std::int32_t managers) {
  layoutPreset = preset;
  builtViewLayout = views;
  managerLayout = managers;
}

void CQELWinMainFrame::OnClose() {
  if (closeHandler) closeHandler(handlerContext);
  CFrameWnd::OnClose();
}

void CQELWinMainFrame::PostNcDestroy() {
  if (goneHandler) goneHandler(handlerContext);
  CFrameWnd::PostNcDestroy();
}

BEGIN_MESSAGE_MAP(CQELWinMainFrame, CFrameWnd)
  ON_WM_CLOSE()
END_MESSAGE_MAP()

}  // namespace QEL
