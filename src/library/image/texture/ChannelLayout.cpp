/*
 * Finds a format's channel description by scanning the constant table from its start.
 */
#include "library/image/texture/ChannelLayout.h"

namespace QEL {

const ChannelLayout* FindChannelLayout(DXGI_FORMAT format) {
  for (const ChannelLayout& layout : kChannelLayouts)
    if (layout.format == format) return &layout;
  return nullptr;
}

}  // namespace QEL
