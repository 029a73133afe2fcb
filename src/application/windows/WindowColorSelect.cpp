/*
 * Runs a modal colour picker around one container, values, which holds whole-number hue,
 * saturation, value, red, green and blue channels and the four bitmaps shown by the image
 * controls. The constructor builds that container, the presets and the controls, and stores the
 * starting colour as red, green and blue; DoModal then creates the window and makes the first full
 * update. Edits, picks in the field or bar and palette clicks first change one side of the
 * channels, then UpdateAllControls derives the other side, current, the bitmaps and the
 * indicators. OK, Cancel and a palette double click go through End, which keeps the first result.
 */
#include "application/windows/WindowColorSelect.h"

#include <cmath>
#include <cstdint>
#include <new>

#include "application/Library.h"
#include "application/PreferencesGeneral.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/WindowHost.h"
#include "library/gui/ControlButton.h"
#include "library/gui/ControlGroup.h"
#include "library/gui/ControlImage.h"
#include "library/gui/ControlPalette.h"
#include "library/gui/Dialog.h"
#include "library/gui/WindowServices.h"
#include "library/image/Bitmap.h"
#include "platform/mfc/Wnd.h"

namespace QEL {

namespace {

// Shared by all pickers: a script stays in force for later ones until SetScript replaces it.
WindowColorSelect::Script script = nullptr;

struct ControlPlace {
  std::int32_t id;
  std::int32_t x;
  std::int32_t y;
  std::int32_t width;
  std::int32_t height;
};

// CreateControls picks these by position, so their order matters: the upper area, the initial
// swatch, the current swatch, the presets, the custom colours. The frame at 400, 10 for instance
// surrounds the swatch placed at 410, 24.
constexpr ControlPlace kFrames[] = {{0x2000, 0, 0, 548, 172},   {0x2020, 400, 10, 140, 48},
                                    {0x2030, 400, 58, 140, 48}, {0x2040, 0, 172, 306, 136},
                                    {0x2050, 308, 172, 240, 136}};

// Components outside 0..1, NaN among them, would reach an undefined float-to-integer
// conversion: they are taken into 0..1 first, NaN as 0.
std::int32_t ToByte(double component) {
  // The test is negated because any comparison with NaN is false, so NaN leaves here as well.
  if (!(component > 0.0)) return 0;
  if (component > 1.0) component = 1.0;
  // Adding 0.5 rounds to the nearest step: 0.5 becomes 128.0 and gives 128, while 1.0 becomes
  // 255.5 and truncates to 255.
  return static_cast<std::int32_t>(component * 255 + 0.5) & 0xFF;
}

std::uint8_t PixelByte(double channel) { return static_cast<std::uint8_t>(ToByte(channel)); }

// The bytes lie in memory as blue, green, red, alpha; callers step on by four bytes a pixel.
void WritePixel(std::uint8_t* at, const Color& color) {
  at[0] = PixelByte(color.blue);
  at[1] = PixelByte(color.green);
  at[2] = PixelByte(color.red);
  at[3] = PixelByte(color.alpha);
}

Color FromHsv(float hue, float saturation, float value) {
  Color color{0.0, 0.0, 0.0, 1.0};
  color.SetFromHSV(ColorHSV{hue, saturation, value});
  return color;
}

}  // namespace

void WindowColorSelect::SetScript(Script value) { script = value; }

// CreateAttributes must run before CreateControls, because the image controls bind to entries of
// values. Only the red, green and blue channels are filled from start here: current stays black
// and the bitmaps undrawn until the first UpdateAllControls.
WindowColorSelect::WindowColorSelect(const Color& start) {
  title = GetString(kTitleId);
  SetHasTitleBar(false);
  SetHasWindowMenuBox(false);
  captionButtons.Clear();
  // Equal lower and upper limits fix the size at 550 by 312, the same size as the rectangle in
  // DoModal.
  SetSizeLimits(550, 312, 550, 312);
  CreateAttributes();
  CreatePresetColors();
  CreateControls();
  initial = start;
  SetRgbFrom(start);
}

// The image controls are bound to data inside values, so the controls go before the container.
WindowColorSelect::~WindowColorSelect() {
  RemoveControls(true);
  delete values;
  delete attributeTemplate;
}

void WindowColorSelect::CreateAttributes() {
  attributeTemplate = new (std::nothrow) AttributeTemplate(u"Undefined", -1);
  values = new (std::nothrow) DataContainer(String(), -1);
  if (!attributeTemplate || !values) return;
  const struct {
    std::int32_t id;
    std::int32_t maximum;
  } channels[] = {{kHueId, 360}, {kSaturationId, 100}, {kValueId, 100}, {kRedId, 255}, {kGreenId, 255}, {kBlueId, 255}};
  for (const auto& channel : channels) {
    attributeTemplate->AddInt(channel.id, 0, 0, channel.maximum);
    values->SetInt32(channel.id, 0);
  }
  const struct {
    std::int32_t id;
    std::int32_t width;
    std::int32_t height;
  } images[] = {{kFieldId, kFieldSize, kFieldSize}, {kBarId, 20, kFieldSize}, {kInitialId, 120, 24}, {kCurrentId, 120, 24}};
  for (const auto& image : images) {
    Bitmap* bitmap = Bitmap::CreateNew(RGBA8, image.width, image.height);
    // The container keeps a bitmap it accepts; a refused one still belongs to this method.
    if (bitmap && !values->SetBitmap(image.id, bitmap)) delete bitmap;
  }
}

// Fills five rows of 13, stored row after row: four hue rows of different saturation and value,
// then greys. Dividing by 12 lets the 13 columns reach both ends: column 6 has hue 180 and grey
// 0.5, column 12 has hue 360 and black.
void WindowColorSelect::CreatePresetColors() {
  for (std::int32_t i = 0; i < kPresetColumns; ++i) {
    const float a = static_cast<float>(i) / 12.0f;
    const float hue = a * 360.0f;
    presets[i] = FromHsv(hue, 0.5f, 1.0f);
    presets[kPresetColumns + i] = FromHsv(hue, 1.0f, 1.0f);
    presets[2 * kPresetColumns + i] = FromHsv(hue, 0.75f, 0.75f);
    presets[3 * kPresetColumns + i] = FromHsv(hue, 1.0f, 0.5f);
    presets[4 * kPresetColumns + i] = FromHsv(0.0f, 0.0f, 1.0f - a);
  }
}

void WindowColorSelect::CreateControls() {
  auto frame = [&](const ControlPlace& place, bool fixed) {
    auto* group = new (std::nothrow) ControlGroup(this);
    // The cast gives both returns the same type, which a lambda with a deduced return type
    // requires.
    if (!group) return static_cast<ControlGroup*>(nullptr);
    group->SetGroupKind(ControlGroup::kKindCaption);
    group->Bind(nullptr, nullptr, place.id, 0, kClassId);
    group->Create(place.x, place.y, place.width, place.height, 0);
    if (fixed) {
      group->SetFixedWidth(place.width);
      group->SetFixedHeight(place.height);
    }
    AddControl(group);
    return group;
  };
  auto image = [&](std::int32_t id, std::int32_t x, std::int32_t y, std::int32_t mode) {
    auto* control = new (std::nothrow) ControlImage(this);
    if (!control) return static_cast<ControlImage*>(nullptr);
    control->SetMode(mode);
    control->Bind(nullptr, values ? values->Find(id) : nullptr, id, 0, kClassId);
    control->Create(x, y, 0, 0, 1);
    AddControl(control);
    return control;
  };
  auto button = [&](std::int32_t id, std::int32_t y) {
    auto* control = new (std::nothrow) ControlButton(this, nullptr);
    if (!control) return static_cast<ControlButton*>(nullptr);
    control->Bind(nullptr, nullptr, id, 0, kClassId);
    control->Create(404, y, 134, 22, 1);
    AddControl(control);
    return control;
  };
  auto palette = [&](std::int32_t id, std::int32_t columns, std::int32_t x) {
    auto* control = new (std::nothrow) ControlPalette(this, columns);
    if (!control) return static_cast<ControlPalette*>(nullptr);
    control->Bind(nullptr, nullptr, id, 0, kClassId);
    // Both palettes take 22 per cell plus 4: 13 columns are 290 wide, 10 columns 224, and five
    // rows make the height of 114.
    control->Create(x, 186, columns * 22 + 4, 114, 1);
    AddControl(control);
    return control;
  };
  frame(kFrames[0], true);
  field = image(kFieldId, 10, 16, 3);
  bar = image(kBarId, 164, 10, 6);
  if (ControlGroup* edits = frame(ControlPlace{kEditGroupId, 200, 10, 200, 200}, false)) BuildEditPanel(edits);
  frame(kFrames[1], true);
  frame(kFrames[2], true);
  image(kInitialId, 410, 24, 0);
  image(kCurrentId, 410, 72, 0);
  ok = button(kOkId, 110);
  cancel = button(kCancelId, 138);
  frame(kFrames[3], true);
  presetPalette = palette(kPresetsId, kPresetColumns, 8);
  frame(kFrames[4], true);
  customPalette = palette(kCustomId, kCustomColumns, 316);
}

// The dialog only builds the edits and is gone afterwards. SetData ties them to values, which is
// where ReadChannel finds what was entered when ControlNotifyChange arrives.
void WindowColorSelect::BuildEditPanel(ControlGroup* group) {
  Dialog dialog(this);
  dialog.SetData(values, attributeTemplate, kClassId);
  Control* inner = dialog.AddGroup(group, kEditGroupId, ControlGroup::kKindPlain);
  for (const std::int32_t id : {kHueId, kSaturationId, kValueId}) dialog.AddEdit(inner, id, Dialog::kEditNumeric, 0, true, false);
  dialog.AddSeparator(inner, kEditSeparatorId);
  for (const std::int32_t id : {kRedId, kGreenId, kBlueId}) dialog.AddEdit(inner, id, Dialog::kEditNumeric, 0, true, false);
}

// A missing container, a missing entry or one of another kind reads as 0, so callers need no
// checks of their own.
std::int32_t WindowColorSelect::ReadChannel(std::int32_t id) const {
  const Data* value = values ? values->Find(id) : nullptr;
  return value && value->GetKind() == DataKindInt32 ? values->GetInt32(id) : 0;
}

// Changes the stored channels only. Hue, saturation, value, current and the pictures are stale
// until UpdateAllControls(false) has run.
void WindowColorSelect::SetRgbFrom(const Color& color) {
  if (!values) return;
  values->SetInt32(kRedId, ToByte(color.red));
  values->SetInt32(kGreenId, ToByte(color.green));
  values->SetInt32(kBlueId, ToByte(color.blue));
}

std::int32_t WindowColorSelect::DoModal() {
  CWnd* mainWindow = GetWindowServices().GetMainFrameWindow();
  if (!mainWindow || !mainWindow->m_hWnd || !mainWindow->IsWindowEnabled()) return kClosedByUser;
  if (!CreateTopLevel(kPlaceInWorkArea, title, RectInt{100, 100, 650, 412}, kClassId, false, true)) {
    return kClosedByUser;
  }
  opened = true;
  UpdateAllControls(false);
  // Without a script the modal loop decides the result. With one no loop runs, so the main window
  // is disabled by hand for the duration, and a script that never reaches End counts as closing
  // the window.
  if (!script) return RunModalLoop();
  mainWindow->EnableWindow(FALSE);
  script(*this);
  mainWindow->EnableWindow(TRUE);
  return ended != 0 ? ended : kClosedByUser;
}

// Zero means still open, so results must be nonzero; later calls cannot replace the first one.
void WindowColorSelect::End(std::int32_t result) {
  if (ended != 0) return;
  ended = result;
  EndModalLoop(result);
}

// The side named by fromHsv is read and left as entered; only the other side is rewritten, so
// rounding does not alter the numbers being typed.
void WindowColorSelect::UpdateAllControls(bool fromHsv) {
  if (!values) return;
  ColorHSV hsv;
  Color color{0.0, 0.0, 0.0, 1.0};
  if (fromHsv) {
    hsv = ColorHSV{static_cast<float>(ReadChannel(kHueId)), static_cast<float>(ReadChannel(kSaturationId)) / 100.0f,
                   static_cast<float>(ReadChannel(kValueId)) / 100.0f};
    color.SetFromHSV(hsv);
    SetRgbFrom(color);
  } else {
    color = Color{(ReadChannel(kRedId) & 0xFF) / 255.0, (ReadChannel(kGreenId) & 0xFF) / 255.0,
                  (ReadChannel(kBlueId) & 0xFF) / 255.0, 1.0};
    hsv = color.GetHSV();
    // Hue is cut down to whole degrees while the other two are rounded: 30.9 is stored as 30, but
    // a saturation of 0.506 as 51.
    values->SetInt32(kHueId, static_cast<std::int32_t>(hsv.hue));
    values->SetInt32(kSaturationId, static_cast<std::int32_t>(hsv.saturation * 100 + 0.5f));
    values->SetInt32(kValueId, static_cast<std::int32_t>(hsv.value * 100 + 0.5f));
  }
  // Coming from hue, saturation and value, this keeps the unrounded colour, finer than the byte
  // channels in values.
  current = color;
  if (Bitmap* swatch = values->GetBitmap(kInitialId)) {
    swatch->DrawFill(PointInt{0, 0}, PointInt{swatch->GetWidth() - 1, swatch->GetHeight() - 1}, initial);
  }
  if (Bitmap* swatch = values->GetBitmap(kCurrentId)) {
    swatch->DrawFill(PointInt{0, 0}, PointInt{swatch->GetWidth() - 1, swatch->GetHeight() - 1}, current);
  }
  Bitmap* fieldBitmap = values->GetBitmap(kFieldId);
  // The loop writes exactly 144 by 144 pixels of four bytes without a gap between rows, so a
  // bitmap of another size must not get through. Hue grows by 2.5 degrees a column, saturation
  // falls from 1 at the top, and the shared value means the field is redrawn when only value
  // changes.
  if (fieldBitmap && fieldBitmap->GetPixels() && fieldBitmap->GetWidth() == kFieldSize &&
      fieldBitmap->GetHeight() == kFieldSize) {
    std::uint8_t* at = fieldBitmap->GetPixels();
    for (std::int32_t r = 0; r < kFieldSize; ++r) {
      const float saturation = 1.0f - static_cast<float>(r) / kFieldSize;
      for (std::int32_t k = 0; k < kFieldSize; ++k, at += 4) {
        WritePixel(at, FromHsv(static_cast<float>(k) / kFieldSize * 360.0f, saturation, hsv.value));
      }
    }
  }
  Bitmap* barBitmap = values->GetBitmap(kBarId);
  if (barBitmap && barBitmap->GetPixels() && barBitmap->GetHeight() == kFieldSize) {
    std::uint8_t* at = barBitmap->GetPixels();
    for (std::int32_t r = 0; r < kFieldSize; ++r) {
      const Color row = FromHsv(hsv.hue, hsv.saturation, 1.0f - static_cast<float>(r) / kFieldSize);
      for (std::int32_t k = 0; k < barBitmap->GetWidth(); ++k, at += 4) WritePixel(at, row);
    }
  }
  // Indicators run over pixels 0 to 143, one less than kFieldSize: hue 180 gives 72, and a
  // saturation of 0.75 gives 36 from the top.
  const std::int32_t x = static_cast<std::int32_t>(hsv.hue / 360.0f * 143 + 0.5f);
  if (field) {
    ImageSelection indicator;
    indicator.kind = field->GetMode();
    indicator.x = x;
    indicator.y = static_cast<std::int32_t>((1.0f - hsv.saturation) * 143 + 0.5f);
    field->TakeSelection(indicator);
  }
  if (bar) {
    ImageSelection indicator;
    indicator.kind = bar->GetMode();
    indicator.x = x;
    indicator.y = static_cast<std::int32_t>((1.0f - hsv.value) * 143 + 0.5f);
    bar->TakeSelection(indicator);
  }
  Redraw(u"WindowColorSelect::UpdateAllControls", kRedrawAll);
}

void WindowColorSelect::ControlNotifyChange(Control* control) {
  if (!control) return;
  const std::int32_t id = control->GetId();
  if (id == kHueId || id == kSaturationId || id == kValueId) UpdateAllControls(true);
  if (id == kRedId || id == kGreenId || id == kBlueId) UpdateAllControls(false);
}

void WindowColorSelect::ControlNotifyCommand(Control* control, std::int32_t) {
  // The null test keeps a null control from matching a button that could not be allocated.
  if (control && control == ok) End(1);
  if (control && control == cancel) End(2);
}

void WindowColorSelect::ControlNotifyAction(Control* control, const ListAction& action) {
  if (!control || !values) return;
  if (control == field || control == bar) {
    // Until the picker is open the images only ask where their indicator is.
    if (!opened) return;
    const ImageSelection& pick = static_cast<ControlImage*>(control)->GetSelection();
    if (control == field) {
      // Inverts the indicator formula of UpdateAllControls. Pixel 72 gives hue 181, which maps
      // back to pixel 72; a y of 36 gives saturation 75, since the top row stands for 100.
      values->SetInt32(kHueId, static_cast<std::int32_t>(pick.x / 143.0 * 360 + 0.5));
      values->SetInt32(kSaturationId, 100 - static_cast<std::int32_t>(pick.y / 143.0 * 100 + 0.5));
    } else {
      values->SetInt32(kValueId, 100 - static_cast<std::int32_t>(pick.y / 143.0 * 100 + 0.5));
    }
    UpdateAllControls(true);
    return;
  }
  if (control != presetPalette && control != customPalette) return;
  // The cast is unchecked and relies on the palette test just above. A colour query is answered
  // through the notification's own color field, although the notification arrives as const.
  const auto& cell = static_cast<const PaletteNotification&>(action);
  Library* library = GetProgramLibrary();
  PreferencesGeneral* general = library ? library->general : nullptr;
  switch (cell.code) {
    case PaletteNotification::kColorQuery:
      if (control == presetPalette) {
        if (cell.index >= 0 && cell.index < kPresetCount) cell.color = presets[cell.index];
      } else if (general) {
        cell.color = general->GetCustomColor(cell.index);
      }
      break;
    case PaletteNotification::kClick:
      if (control == presetPalette) {
        if (cell.index < 0 || cell.index >= kPresetCount) return;
        SetRgbFrom(presets[cell.index]);
      } else {
        if (!general) return;
        SetRgbFrom(general->GetCustomColor(cell.index));
      }
      UpdateAllControls(false);
      break;
    case PaletteNotification::kRightClick: {
      // Only custom cells can be overwritten: for a preset the container stays null and the click
      // is dropped. The cell takes the colour of the red, green and blue channels, and the
      // picker's own colour does not change.
      DataContainer* attributes = general && control == customPalette ? general->GetAttributes() : nullptr;
      Data* item = attributes && cell.index >= 0
                       ? attributes->GetOrAddArrayItem(PreferencesGeneral::kCustomColorsId, cell.index)
                       : nullptr;
      if (!item) return;
      item->SetColor(Color{(ReadChannel(kRedId) & 0xFF) / 255.0, (ReadChannel(kGreenId) & 0xFF) / 255.0,
                           (ReadChannel(kBlueId) & 0xFF) / 255.0, 1.0});
      Redraw(u"WindowColorSelect::ControlNotifyAction", kRedrawAll);
      break;
    }
    case PaletteNotification::kDoubleClick:
      // The cell under the pointer is not read here; the result is whatever colour is current.
      End(1);
      break;
    default:
      break;
  }
}

}  // namespace QEL
