/*
 * Keeps the one services pointer that window code reads through GetWindowServices. While it is
 * null, a static object with the default answers stands in, so callers need no null test.
 */
#include "library/gui/WindowServices.h"

#include "library/data/BaseClass.h"
#include "library/data/DataContainer.h"
#include "library/gui/FrameGroup.h"

namespace QEL {

namespace {

constexpr std::int32_t kTextureGroup = 0x200;
constexpr std::int32_t kTextureFileId = 0x3010;

class NoWindowServices final : public WindowServices {};

const NoWindowServices noServices;
const WindowServices* attached = nullptr;

}  // namespace

// The default has no list to own the item, so it deletes it; callers must not use it afterwards.
void WindowServices::AddDockItem(DockItem* item) const { delete item; }

bool WindowServices::LoadTextureFile(BaseClass* texture, const String& path) const {
  DataContainer* group = texture ? texture->GetAttributeGroup(kTextureGroup) : nullptr;
  return group && group->SetString(kTextureFileId, path);
}

const WindowServices& GetWindowServices() { return attached ? *attached : noServices; }

const WindowServices* AttachWindowServices(const WindowServices* services) {
  const WindowServices* previous = attached;
  attached = services;
  return previous;
}

}  // namespace QEL
