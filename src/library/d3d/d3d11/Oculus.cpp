#include "library/d3d/d3d11/Oculus.h"

namespace QEL {

String Oculus::GetProductName() const { return u"Not Found"; }

String Oculus::GetManufacturer() const { return u" ---"; }

String Oculus::GetFirmwareVersion() const { return u" ---"; }

void Oculus::Shutdown() { connected = false; }

void Oculus::ReleaseBuffers() {}

}  // namespace QEL
