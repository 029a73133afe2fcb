#include "library/image/Bitmap.h"

namespace QEL {

// DDS files are decoded by the texture operations; until they are part of the library no
// DDS file loads.
Bitmap* Bitmap::LoadDds(MemoryStream&) { return nullptr; }

}  // namespace QEL
