#include "library/gui/Control.h"

namespace QEL {

Control::Control(ControlKind kind, Control* parent, std::int32_t attributeId, const ControlBinding& binding)
    : kind(kind), parent(parent), attributeId(attributeId), binding(binding) {}

std::int32_t Control::GetOption(std::int32_t index) const {
  return index >= 0 && index < kOptionCount ? options[index] : 0;
}

void Control::SetOption(std::int32_t index, std::int32_t value) {
  if (index >= 0 && index < kOptionCount) options[index] = value;
}

}  // namespace QEL
