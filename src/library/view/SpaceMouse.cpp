#include "library/view/SpaceMouse.h"

namespace QEL {

void SpaceMouse::Close() {
  if (!device) return;
  SiClose(device);
  device = nullptr;
  SiTerminate();
}

}  // namespace QEL
