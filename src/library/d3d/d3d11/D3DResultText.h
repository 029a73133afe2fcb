#pragma once
// Names and messages of the result codes the renderer reports in its log.
#include "library/core/String.h"
#include "platform/win32/Types.h"

namespace QEL {

// Replaces both texts for a known code; any other code leaves them as they were.
void GetResultText(HRESULT code, String& name, String& message);

}  // namespace QEL
