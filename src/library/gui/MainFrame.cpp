#include "library/gui/MainFrame.h"

#include <new>
#include <string>

#include "library/gui/FrameLayout.h"
#include "library/gui/Window.h"

namespace QEL {

CQELWinMainFrame::CQELWinMainFrame() : rootFrame(new (std::nothrow) LayoutFrame) {
  if (rootFrame) rootFrame->SetFrameWindow(this);
}

CQELWinMainFrame::~CQELWinMainFrame() { DeleteFrameTree(); }

bool CQELWinMainFrame::CreateFrame(const String& title) {
  if (Create(nullptr, title.GetText(), WS_OVERLAPPEDWINDOW, rectDefault, nullptr, nullptr) == FALSE) return false;
  if (!rootFrame) return true;
  // The window is the native child's: it deletes itself when the frame's window goes.
  auto* content = new (std::nothrow) Window(rootFrame);
  if (!content) return true;
  content->SetTitle(title);
  RECT client{};
  GetClientRect(&client);
  if (!content->CreateChild(rootFrame, RectInt{client.left, client.top, client.right, client.bottom}, 0, false, true)) {
    delete content;
    return true;
  }
  rootFrame->SetContent(content->GetNativeWindow()->m_hWnd);
  return true;
}

Window* CQELWinMainFrame::GetContentWindow() const { return rootFrame ? rootFrame->GetContent() : nullptr; }

void CQELWinMainFrame::SetTitle(const String& title) {
  SetWindowText(title.GetText());
  if (Window* content = GetContentWindow()) {
    content->SetTitle(title);
    content->Redraw(u"CQELWinMainFrame::SetTitle", Window::kRedrawAll);
  }
}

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
  if (!rootFrame) return;
  rootFrame->DetachWindows();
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

void CQELWinMainFrame::OnSize(UINT type, int width, int height) {
  CFrameWnd::OnSize(type, width, height);
  if (rootFrame) rootFrame->SetRect(RectInt{0, 0, width, height});
}

BEGIN_MESSAGE_MAP(CQELWinMainFrame, CFrameWnd)
  ON_WM_CLOSE()
  ON_WM_SIZE()
END_MESSAGE_MAP()

}  // namespace QEL
