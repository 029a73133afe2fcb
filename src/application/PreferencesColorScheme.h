#pragma once
// The colour-scheme preference page: every colour of the interface and of the 3-D view
// overlays, by numeric key. Readers ask for a key's colour when they draw, so an edit takes
// effect at the next drawing. Scheme 0x100 is the one in use; 0x101 and 0x102 hold a
// second interface set that is stored with the page and read by nothing.
#include <cstdint>

#include "application/PreferencesPage.h"
#include "library/core/Color.h"

namespace QEL {

class Control;

class PreferencesColorScheme : public PreferencesPage {
 public:
  static constexpr std::int32_t kClassId = 0x8100;
  static constexpr std::int32_t kSchemeInUse = 0x100;
  static constexpr std::int32_t kSecondScheme = 0x101;
  static constexpr std::int32_t kThirdScheme = 0x102;
  // The numbers of default keys, and of keys with a panel row.
  static constexpr std::int32_t kDefaultKeyCount = 169;
  static constexpr std::int32_t kSecondSchemeKeyCount = 82;
  static constexpr std::int32_t kRowCount = 140;

  PreferencesColorScheme() : PreferencesPage(kClassId, u"PreferencesColorScheme") {}

  // Registers the empty template "Color Scheme"; true.
  static bool RegisterTemplate();

  // A new empty container in place of the page's; true.
  bool CreateAttributes();
  // The default colour of every key in the three schemes.
  void SetDefaultColors();
  // Stores the colour in the scheme, which is created when the page lacks it.
  void SetSchemeColor(std::int32_t schemeId, std::int32_t key, const Color& color);
  // Puts back the defaults of every scheme and key that a stored page lacks (a file of an
  // older program, or one written before a key existed); stored colours are kept.
  void OnAttributesRead() override;

  // The key's colour in scheme 0x100; (0, 0, 0, 0) for a key without a colour there, opaque
  // red when the page has no scheme 0x100.
  Color GetColor(std::int32_t key) const;
  // The same colour as a GDI value 0x00BBGGRR (each channel × 255 + 0.5, truncated): red
  // without scheme 0x100, black for a key without a colour.
  std::uint32_t GetColorRef(std::int32_t key) const;

  // The page's panel; the caller owns it. Null when out of memory.
  Dialog* BuildDialog(Window* window, Control* parent) override;
  // A colour row for the key bound to scheme 0x100 (to nothing without that scheme).
  void AddColorRow(Dialog& dialog, Control* section, std::int32_t key) const;

 private:
  DataContainer* GetScheme(std::int32_t schemeId) const;
};

}  // namespace QEL
