#pragma once
// The window of the current document's render settings: one group holding the settings
// panel, rebuilt whenever the settings change shape and refreshed when their values do.
#include <cstdint>

#include "application/RenderProperties.h"
#include "library/gui/Window.h"

namespace QEL {

class ControlGroup;

class WindowRenderSetup : public Window {
 public:
  static constexpr std::int32_t kClassId = 816;
  static constexpr std::int32_t kMinWidth = 320;
  static constexpr std::int32_t kMinHeight = 320;
  static constexpr std::int32_t kMaxWidth = 640;
  static constexpr std::int32_t kTitleStringId = 0xF000;

  // Builds the panel on the current document's settings.
  WindowRenderSetup();
  ~WindowRenderSetup() override;

  String GetClassName() const override { return u"WindowRenderSetup"; }
  std::int32_t GetClassId() const override { return kClassId; }
  // Where a new window opens.
  static RectInt GetInitialRect() { return RectInt{100, 100, 620, 800}; }

  // Keeping the scroll puts the new panel where the user had scrolled the old one.
  void BuildContent(bool keepScroll);
  void OnMessage(std::int32_t id, std::int64_t parameter) override;
  void OnSize(std::int32_t width, std::int32_t height) override;

  ControlGroup* GetGroup() const { return group; }

 private:
  void PlaceGroup();

  RenderProperties properties;
  ControlGroup* group = nullptr;
};

}  // namespace QEL
