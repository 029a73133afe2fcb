#pragma once
// The attribute manager as the objects it shows see it, for tests of those objects: it
// binds the object to its window and unbinds it before it shows another or rebuilds, and
// it rebuilds on MESSAGE_UI_MANAGER_ATTRIBUTES_REBUILD (which the component-mode commands
// send). It builds no panel; it records every bind and unbind.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/CoreClass.h"
#include "library/gui/Window.h"

namespace QEL {

class WindowHost;

class AttributeManager : public CoreClass {
 public:
  struct Binding {
    bool bound;
    WindowHost* host;
  };

  AttributeManager() = default;
  // Unbinds the shown object.
  ~AttributeManager() override;

  String GetClassName() const override { return u"AttributeManager"; }
  void OnMessage(std::int32_t id, std::int64_t parameter) override;

  // Unbinds the shown object, then binds the host; null shows nothing.
  void Show(WindowHost* host);
  // Unbinds and binds the shown object again.
  void Rebuild();
  WindowHost* GetShown() const { return shown; }
  Window& GetWindow() { return window; }
  const Array<Binding>& GetBindings() const { return bindings; }
  void ClearBindings() { bindings.Clear(); }

 private:
  void Unbind();
  void Bind(WindowHost* host);

  Window window;
  WindowHost* shown = nullptr;
  Array<Binding> bindings;
};

}  // namespace QEL
