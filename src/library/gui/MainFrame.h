#pragma once
// The main frame: the program's top-level frame window that carries the title and the
// tree of layout frames. Closing it ends the program through the close handler the
// application installs, which shuts the core down before the frame goes. The window system
// fills in the layout, the engine's device and the background threads it starts.
#include <cstdint>

#include "library/core/String.h"
#include "platform/mfc/FrameWnd.h"

namespace QEL {

class LayoutFrame;
class Window;

class CQELWinMainFrame : public CFrameWnd {
 public:
  using Handler = void (*)(void* context);

  CQELWinMainFrame();
  ~CQELWinMainFrame() override;

  // With the title, WS_OVERLAPPEDWINDOW and the default rectangle, no parent and no menu;
  // a toolkit window with the same title covers the client area.
  bool CreateFrame(const String& title);
  // The toolkit window over the client area; null before it is made or after it went.
  Window* GetContentWindow() const;
  void SetTitle(const String& title);
  String GetTitle() const;

  // The close handler runs before a close destroys the frame; the gone handler when the
  // frame object is about to be deleted, however its window went.
  void SetHandlers(Handler close, Handler gone, void* context);
  void SetClosing(bool value) { closing = value; }
  bool IsClosing() const { return closing; }

  // Null once the tree was deleted.
  LayoutFrame* GetRootFrame() const { return rootFrame; }
  void DeleteFrameTree();
  void SetViewLayouts(std::int32_t current, std::int32_t previous);
  std::int32_t GetViewLayout() const { return viewLayout; }
  std::int32_t GetPreviousViewLayout() const { return previousViewLayout; }
  // Builds the frames of a layout preset, the view layout and the manager layout.
  void RebuildLayout(std::int32_t preset, std::int32_t viewLayout, std::int32_t managerLayout);
  std::int32_t GetLayoutPreset() const { return layoutPreset; }
  std::int32_t GetBuiltViewLayout() const { return builtViewLayout; }
  std::int32_t GetManagerLayout() const { return managerLayout; }

 protected:
  void OnClose();
  void OnSize(UINT type, int width, int height);
  void PostNcDestroy() override;

  DECLARE_MESSAGE_MAP()

 private:
  Handler closeHandler = nullptr;
  Handler goneHandler = nullptr;
  void* handlerContext = nullptr;
  bool closing = false;
  LayoutFrame* rootFrame = nullptr;
  std::int32_t viewLayout = 0;
  std::int32_t previousViewLayout = 0;
  std::int32_t layoutPreset = 0;
  std::int32_t builtViewLayout = 0;
  std::int32_t managerLayout = 0;
};

}  // namespace QEL
