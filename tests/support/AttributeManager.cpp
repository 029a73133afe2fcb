/*
 * Keeps one window bound to at most one host, with `shown` as the record of which; showing,
 * rebuilding and destruction all unbind first.
 */
#include "support/AttributeManager.h"

#include "library/core/Messages.h"
#include "library/data/WindowHost.h"

namespace QEL {

AttributeManager::~AttributeManager() { Unbind(); }

void AttributeManager::OnMessage(std::int32_t id, std::int64_t) {
  if (id == MESSAGE_UI_MANAGER_ATTRIBUTES_REBUILD) Rebuild();
}

void AttributeManager::Show(WindowHost* host) {
  Unbind();
  Bind(host);
}

void AttributeManager::Rebuild() {
  // Copied first, since Unbind sets `shown` to null and nothing would be bound again.
  WindowHost* host = shown;
  Unbind();
  Bind(host);
}

void AttributeManager::Unbind() {
  WindowHost* host = shown;
  if (!host) return;
  shown = nullptr;
  bindings.Add(Binding{false, host});
  window.SetHost(nullptr);
}

void AttributeManager::Bind(WindowHost* host) {
  if (!host) return;
  shown = host;
  bindings.Add(Binding{true, host});
  window.SetHost(host);
}

}  // namespace QEL
