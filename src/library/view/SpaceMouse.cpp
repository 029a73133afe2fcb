/*
 * Connects a 3-D mouse session of the SDK with the preferences page. Open has to succeed before
 * device messages mean anything; it starts the SDK, opens a device and fills the page with what
 * the device reports. Each later message is decoded into a button action, a set of axis values or
 * a return to rest, and passed to the page. The two fields, device and started, record what Close
 * still has to undo. The page may be null throughout, and then nothing is written.
 */
#include "library/view/SpaceMouse.h"

#include <cstdint>
#include <new>

#include "library/core/String.h"
#include "library/data/DataContainer.h"
#include "library/image/Bitmap.h"

namespace QEL {

namespace {

// The cast relies on WCHAR being 16 bits wide, as on Windows. Major 4, minor 2 and build 7 append
// " 4.2.7" to the SDK's text.
String VersionText(const SiVerInfo& info) {
  return String::FromWide(reinterpret_cast<const char16_t*>(info.version)) + u" " + String::FromIntDefault(info.major) +
         u"." + String::FromIntDefault(info.minor) + u"." + String::FromIntDefault(info.build);
}

String Text(const WCHAR* text) { return String::FromWide(reinterpret_cast<const char16_t*>(text)); }

// The picture as 32-bit pixels over the panel colour; null when it cannot be made so (the
// grey types), which leaves the page's picture as it was.
Bitmap* Flattened(const Bitmap& loaded, const Color& panel) {
  // The result is a separate bitmap in both branches, so the caller can delete the loaded one.
  Bitmap* rgba = loaded.GetType() == RGBA8 ? new (std::nothrow) Bitmap(loaded) : loaded.ConvertToRGBA8();
  if (!rgba || !rgba->GetPixels()) {
    delete rgba;
    return nullptr;
  }
  // Blue comes first to match the byte order of the pixels. A channel of 0.5 becomes 128 after
  // rounding.
  const std::int32_t back[3] = {static_cast<std::int32_t>(panel.blue * 255.0 + 0.5),
                                static_cast<std::int32_t>(panel.green * 255.0 + 0.5),
                                static_cast<std::int32_t>(panel.red * 255.0 + 0.5)};
  std::uint8_t* p = rgba->GetPixels();
  // The product is formed in 64 bits so that a large picture cannot overflow it.
  const std::int64_t count = static_cast<std::int64_t>(rgba->GetWidth()) * rgba->GetHeight();
  for (std::int64_t i = 0; i < count; ++i, p += 4) {
    const std::int32_t alpha = p[3];
    // Alpha 255 keeps the pixel and 0 gives the panel colour. A byte of 200 with alpha 128 over
    // 100 gives (25600 + 12700) / 255 = 150.
    for (std::int32_t c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>((p[c] * alpha + (255 - alpha) * back[c]) / 255);
    p[3] = 255;
  }
  return rgba;
}

}  // namespace

bool SpaceMouse::Open(HWND mainFrame, SpaceMousePage* page) {
  if (SiInitialize() == SPW_DLL_LOAD_ERROR) return false;
  // Set as soon as the SDK runs, so that Close shuts it down even when no device is open.
  started = true;
  DataContainer* values = page ? page->GetValues() : nullptr;
  SiVerInfo driver{}, library{};
  SiGetDriverInfo(&driver);
  SiGetLibraryInfo(&library);
  // Written before the device is opened, so the page shows the versions even when none is found.
  if (values) {
    values->SetString(0x6020, VersionText(driver));
    values->SetString(0x6030, VersionText(library));
  }
  SiOpenData data{};
  SiOpenWinInit(&data, mainFrame);
  SiSetUiMode(nullptr, 0);
  device = SiOpen("Vantor", SI_ANY_DEVICE, nullptr, SI_EVENT, &data);
  if (!device) {
    // Ends the SDK here and clears the flag, so Close does not end it a second time.
    SiTerminate();
    started = false;
    return false;
  }
  SiSetLEDs(device, values && values->GetBool(0x6040) ? 1 : 0);
  SiDevInfo info{};
  SiDeviceName name{};
  SiGetDeviceInfo(device, &info);
  SiGetDeviceName(device, &name);
  if (values) {
    values->SetString(0x6010, Text(info.firmware));
    values->SetString(0x6000, Text(name.name));
  }
  WCHAR path[SI_MAXPATH] = {};
  std::uint32_t size = SI_MAXPATH;
  // The picture is optional: a failure in any of these steps leaves it out, and Open still
  // succeeds.
  if (values && SiGetDeviceImageFileName(device, path, &size) == SPW_NO_ERROR && path[0]) {
    if (Bitmap* loaded = Bitmap::LoadFromFile(Text(path))) {
      if (Bitmap* flat = Flattened(*loaded, page->GetPanelColor())) values->SetBitmap(0x6080, flat);
      delete loaded;
    }
  }
  return true;
}

std::int32_t SpaceMouse::OnDeviceMessage(UINT message, WPARAM wParam, LPARAM lParam, SpaceMousePage* page) {
  SiGetEventData data{};
  SiGetEventWinInit(&data, message, wParam, lParam);
  SiSpwEvent event{};
  // A message the SDK does not take for a device event is dropped.
  if (SiGetEvent(device, 0, &data, &event) != SI_IS_EVENT) return 1;
  switch (event.type) {
    case SI_BUTTON_EVENT: {
      // Buttons act when let go. The SDK counts them from 1, the page from 0; higher buttons are
      // ignored.
      const std::int32_t released = SiButtonReleased(&event);
      if (page && (released == 1 || released == 2)) page->OnButton(released - 1);
      break;
    }
    case SI_MOTION_EVENT: StoreMotion(event.mData, page); break;
    case SI_ZERO_EVENT: ClearMotion(page); break;
    default: break;
  }
  return 1;
}

void SpaceMouse::StoreMotion(const std::int32_t (&values)[6], SpaceMousePage* page) {
  DataContainer* container = page ? page->GetValues() : nullptr;
  if (!container) return;
  // The six axes land at 0x6300, 0x6310 and so on up to 0x6350. They must be stored before
  // ApplyMotion, which works from the stored values.
  for (std::int32_t i = 0; i < 6; ++i) container->SetFloat64(0x6300 + 0x10 * i, values[i]);
  page->ApplyMotion();
  page->SendAttributesUpdate();
}

void SpaceMouse::ClearMotion(SpaceMousePage* page) {
  DataContainer* container = page ? page->GetValues() : nullptr;
  if (!container) return;
  // The device is at rest: the axes are zeroed and shown, but ApplyMotion is not called, as there
  // is nothing to move.
  for (std::int32_t i = 0; i < 6; ++i) container->SetFloat64(0x6300 + 0x10 * i, 0.0);
  page->SendAttributesUpdate();
}

void SpaceMouse::Close() {
  // The device is closed before the SDK is ended. Both fields are reset, so a second call, such as
  // the destructor's, does nothing.
  if (device) {
    SiSetLEDs(device, 0);
    SiClose(device);
    device = nullptr;
  }
  if (started) {
    started = false;
    SiTerminate();
  }
}

}  // namespace QEL
