#include "application/WindowNodeResetXForm.h"

#include <new>

#include "library/data/DataContainer.h"

namespace QEL {

namespace {

WindowNodeResetXForm::Script script = nullptr;

}  // namespace

WindowNodeResetXForm::WindowNodeResetXForm() : options(new (std::nothrow) DataContainer(u"Undefined", -1)) {
  for (std::int32_t id : {kTranslationId, kRotationId, kScaleId, kShearId}) SetOption(id, true);
}

WindowNodeResetXForm::~WindowNodeResetXForm() { delete options; }

std::int32_t WindowNodeResetXForm::RunModalLoop() { return script ? script(*this) : kClosedByUser; }

void WindowNodeResetXForm::SetScript(Script next) { script = next; }

bool WindowNodeResetXForm::GetOption(std::int32_t id) const { return options && options->GetBool(id); }

void WindowNodeResetXForm::SetOption(std::int32_t id, bool value) {
  if (options) options->SetBool(id, value);
}

}  // namespace QEL
