/*
 * Keeps a table of default colours and uses it to fill, repair, read and show the page's colour
 * schemes. Each scheme is a container inside the page's attributes, so CreateAttributes has to
 * come before any colour can be stored. SetDefaultColors writes the whole table, while
 * OnAttributesRead walks the same table and writes only what is missing; both go through
 * SetSchemeColor, which makes a scheme on first use. GetColor and GetColorRef read the scheme in
 * use alone, and the rows of BuildDialog are bound to that scheme's container.
 */
#include "application/PreferencesColorScheme.h"

#include <initializer_list>
#include <new>

#include "application/PreferencePages.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/gui/Dialog.h"
#include "platform/gdi/Gdi.h"

namespace QEL {

namespace {

// Channels from 0 to 1, without alpha. A level written as n / 255.0 comes back from Channel as the
// same n: 48 / 255.0 scales to 48.5 and is cut to 48.
struct Rgb {
  double red, green, blue;
};

// One key's defaults: inUse goes to scheme 0x100, other to both 0x101 and 0x102. Where
// inOtherSchemes is false, other is left at zero and must not be stored, so both loops over the
// table test the flag.
struct DefaultColor {
  std::int32_t key;
  Rgb inUse;
  bool inOtherSchemes;
  Rgb other;
};

// No key may appear twice: SetDefaultColors would leave the later row's colour, OnAttributesRead
// the earlier one's. Keys are multiples of 0x10, which the panel's ranges rely on. 0x1610, 0x1B00
// to 0x1BD0 and 0x1C00 to 0x1CD0 have defaults but no panel row; these are the 169 - 140 = 29 keys
// of difference.
constexpr DefaultColor kDefaults[] = {
    {0x1100, {48 / 255.0, 48 / 255.0, 48 / 255.0}, true, {0.5, 0.6, 0.7}},
    {0x1110, {208 / 255.0, 208 / 255.0, 208 / 255.0}, true, {0.0, 0.0, 0.0}},
    {0x1120, {96 / 255.0, 96 / 255.0, 96 / 255.0}, true, {0.32, 0.4, 0.5}},
    {0x1130, {192 / 255.0, 192 / 255.0, 192 / 255.0}, true, {0.0, 0.0, 0.0}},
    {0x1140, {96 / 255.0, 96 / 255.0, 96 / 255.0}, true, {0.27, 0.35, 0.45}},
    {0x1150, {72 / 255.0, 72 / 255.0, 72 / 255.0}, true, {0.6, 0.7, 0.8}},
    {0x1160, {224 / 255.0, 224 / 255.0, 224 / 255.0}, true, {0.0, 0.0, 0.0}},
    {0x1170, {255 / 255.0, 255 / 255.0, 224 / 255.0}, true, {0.95, 0.95, 0.95}},
    {0x1180, {0.0, 0.0, 0.0}, true, {0.0, 0.0, 0.0}},
    {0x1190, {192 / 255.0, 192 / 255.0, 192 / 255.0}, true, {0.0, 0.0, 0.0}},
    {0x1200, {118 / 255.0, 118 / 255.0, 118 / 255.0}, true, {0.75, 0.8, 0.85}},
    {0x1210, {86 / 255.0, 86 / 255.0, 86 / 255.0}, true, {0.5, 0.6, 0.7}},
    {0x1220, {16 / 255.0, 16 / 255.0, 16 / 255.0}, true, {0.25, 0.25, 0.25}},
    {0x1230, {32 / 255.0, 32 / 255.0, 32 / 255.0}, true, {0.3, 0.4, 0.5}},
    {0x1300, {128 / 255.0, 128 / 255.0, 128 / 255.0}, true, {0.0, 0.15, 0.4}},
    {0x1310, {64 / 255.0, 64 / 255.0, 64 / 255.0}, true, {0.65, 0.8, 0.95}},
    {0x1320, {240 / 255.0, 240 / 255.0, 240 / 255.0}, true, {0.95, 0.95, 0.95}},
    {0x1330, {80 / 255.0, 80 / 255.0, 80 / 255.0}, true, {0.3, 0.4, 0.5}},
    {0x1340, {32 / 255.0, 32 / 255.0, 32 / 255.0}, true, {0.75, 0.75, 0.75}},
    {0x1350, {192 / 255.0, 192 / 255.0, 192 / 255.0}, true, {0.8, 0.8, 0.8}},
    {0x1400, {32 / 255.0, 32 / 255.0, 32 / 255.0}, true, {0.75, 0.8, 0.85}},
    {0x1410, {16 / 255.0, 16 / 255.0, 16 / 255.0}, true, {0.0, 0.0, 0.0}},
    {0x1420, {160 / 255.0, 160 / 255.0, 160 / 255.0}, true, {0.9, 0.9, 0.9}},
    {0x1430, {224 / 255.0, 224 / 255.0, 224 / 255.0}, true, {0.0, 0.0, 0.0}},
    {0x1440, {64 / 255.0, 64 / 255.0, 64 / 255.0}, true, {0.5, 0.6, 0.7}},
    {0x1450, {192 / 255.0, 192 / 255.0, 192 / 255.0}, true, {0.0, 0.0, 0.0}},
    {0x1460, {48 / 255.0, 96 / 255.0, 64 / 255.0}, true, {0.9, 0.7, 0.25}},
    {0x1470, {224 / 255.0, 224 / 255.0, 224 / 255.0}, true, {0.0, 0.0, 0.0}},
    {0x1480, {80 / 255.0, 160 / 255.0, 96 / 255.0}, true, {0.8, 0.65, 0.2}},
    {0x1490, {255 / 255.0, 255 / 255.0, 255 / 255.0}, true, {0.0, 0.0, 0.0}},
    {0x1500, {32 / 255.0, 32 / 255.0, 32 / 255.0}, true, {0.75, 0.8, 0.85}},
    {0x1510, {16 / 255.0, 16 / 255.0, 16 / 255.0}, true, {0.0, 0.0, 0.0}},
    {0x1520, {255 / 255.0, 255 / 255.0, 255 / 255.0}, true, {0.0, 0.0, 0.0}},
    {0x1600, {32 / 255.0, 32 / 255.0, 32 / 255.0}, true, {0.95, 0.95, 0.95}},
    {0x1610, {40 / 255.0, 40 / 255.0, 40 / 255.0}, false, {}},
    {0x1620, {192 / 255.0, 192 / 255.0, 192 / 255.0}, true, {0.0, 0.0, 0.0}},
    {0x1630, {80 / 255.0, 80 / 255.0, 80 / 255.0}, true, {0.5, 0.5, 0.5}},
    {0x1640, {16 / 255.0, 48 / 255.0, 112 / 255.0}, true, {0.0, 0.15, 0.4}},
    {0x1650, {255 / 255.0, 255 / 255.0, 255 / 255.0}, true, {0.95, 0.95, 0.95}},
    {0x1700, {0.0, 32 / 255.0, 48 / 255.0}, true, {0.95, 0.85, 0.65}},
    {0x1710, {0.0, 64 / 255.0, 112 / 255.0}, true, {0.95, 0.7, 0.3}},
    {0x1720, {0.0, 96 / 255.0, 144 / 255.0}, true, {0.95, 0.5, 0.25}},
    {0x1800, {48 / 255.0, 64 / 255.0, 48 / 255.0}, true, {0.8, 0.95, 0.8}},
    {0x1810, {80 / 255.0, 96 / 255.0, 80 / 255.0}, true, {0.55, 0.8, 0.55}},
    {0x1820, {64 / 255.0, 48 / 255.0, 48 / 255.0}, true, {0.95, 0.7, 0.7}},
    {0x1830, {96 / 255.0, 80 / 255.0, 80 / 255.0}, true, {0.8, 0.4, 0.4}},
    {0x1900, {32 / 255.0, 64 / 255.0, 96 / 255.0}, true, {0.2, 0.3, 0.5}},
    {0x1910, {80 / 255.0, 128 / 255.0, 160 / 255.0}, true, {0.5, 0.7, 0.95}},
    {0x1A00, {16 / 255.0, 180 / 255.0, 224 / 255.0}, false, {}},
    {0x1A10, {240 / 255.0, 80 / 255.0, 0.0}, false, {}},
    {0x1A20, {240 / 255.0, 192 / 255.0, 0.0}, false, {}},
    {0x1A30, {255 / 255.0, 80 / 255.0, 32 / 255.0}, false, {}},
    {0x1A40, {255 / 255.0, 224 / 255.0, 160 / 255.0}, false, {}},
    {0x1B00, {74 / 255.0, 74 / 255.0, 74 / 255.0}, true, {0.92, 0.92, 0.94}},
    {0x1B10, {80 / 255.0, 80 / 255.0, 80 / 255.0}, true, {0.88, 0.88, 0.94}},
    {0x1B20, {160 / 255.0, 160 / 255.0, 160 / 255.0}, true, {0.3, 0.3, 0.3}},
    {0x1B30, {64 / 255.0, 64 / 255.0, 64 / 255.0}, true, {0.6, 0.6, 0.6}},
    {0x1B40, {192 / 255.0, 192 / 255.0, 192 / 255.0}, true, {0.0, 0.0, 0.0}},
    {0x1B50, {64 / 255.0, 80 / 255.0, 72 / 255.0}, true, {0.7, 0.9, 0.8}},
    {0x1B60, {224 / 255.0, 224 / 255.0, 224 / 255.0}, true, {0.0, 0.0, 0.0}},
    {0x1B70, {68 / 255.0, 96 / 255.0, 80 / 255.0}, true, {0.88, 0.94, 0.9}},
    {0x1B80, {192 / 255.0, 192 / 255.0, 192 / 255.0}, true, {0.0, 0.0, 0.0}},
    {0x1B90, {128 / 255.0, 80 / 255.0, 32 / 255.0}, true, {0.94, 0.78, 0.62}},
    {0x1BA0, {224 / 255.0, 224 / 255.0, 224 / 255.0}, true, {0.0, 0.0, 0.0}},
    {0x1BB0, {72 / 255.0, 112 / 255.0, 88 / 255.0}, true, {0.6, 0.8, 0.7}},
    {0x1BC0, {255 / 255.0, 255 / 255.0, 255 / 255.0}, true, {0.0, 0.0, 0.0}},
    {0x1BD0, {224 / 255.0, 64 / 255.0, 64 / 255.0}, true, {0.85, 0.25, 0.25}},
    {0x1C00, {74 / 255.0, 74 / 255.0, 74 / 255.0}, true, {0.92, 0.92, 0.94}},
    {0x1C10, {80 / 255.0, 80 / 255.0, 80 / 255.0}, true, {0.88, 0.88, 0.94}},
    {0x1C20, {160 / 255.0, 160 / 255.0, 160 / 255.0}, true, {0.3, 0.3, 0.3}},
    {0x1C30, {64 / 255.0, 64 / 255.0, 64 / 255.0}, true, {0.6, 0.6, 0.6}},
    {0x1C40, {192 / 255.0, 192 / 255.0, 192 / 255.0}, true, {0.0, 0.0, 0.0}},
    {0x1C50, {64 / 255.0, 80 / 255.0, 72 / 255.0}, true, {0.7, 0.9, 0.8}},
    {0x1C60, {224 / 255.0, 224 / 255.0, 224 / 255.0}, true, {0.0, 0.0, 0.0}},
    {0x1C70, {68 / 255.0, 96 / 255.0, 80 / 255.0}, true, {0.88, 0.94, 0.9}},
    {0x1C80, {192 / 255.0, 192 / 255.0, 192 / 255.0}, true, {0.0, 0.0, 0.0}},
    {0x1C90, {128 / 255.0, 80 / 255.0, 32 / 255.0}, true, {0.94, 0.78, 0.62}},
    {0x1CA0, {224 / 255.0, 224 / 255.0, 224 / 255.0}, true, {0.0, 0.0, 0.0}},
    {0x1CB0, {72 / 255.0, 112 / 255.0, 88 / 255.0}, true, {0.6, 0.8, 0.7}},
    {0x1CC0, {255 / 255.0, 255 / 255.0, 255 / 255.0}, true, {0.0, 0.0, 0.0}},
    {0x1CD0, {224 / 255.0, 64 / 255.0, 64 / 255.0}, true, {0.85, 0.25, 0.25}},
    {0x1D00, {32 / 255.0, 32 / 255.0, 32 / 255.0}, true, {0.65, 0.65, 0.65}},
    {0x1D10, {96 / 255.0, 96 / 255.0, 96 / 255.0}, true, {0.3, 0.3, 0.3}},
    {0x1D20, {32 / 255.0, 198 / 255.0, 128 / 255.0}, true, {0.95, 0.8, 0.1}},
    {0x1D30, {224 / 255.0, 224 / 255.0, 224 / 255.0}, true, {0.5, 0.95, 0.65}},
    {0x1D40, {64 / 255.0, 255 / 255.0, 208 / 255.0}, true, {0.95, 0.5, 0.4}},
    {0x1D50, {192 / 255.0, 192 / 255.0, 192 / 255.0}, true, {1.0, 0.9, 0.8}},
    {0x1D60, {64 / 255.0, 64 / 255.0, 64 / 255.0}, true, {0.4, 0.5, 0.6}},
    {0x1E00, {224 / 255.0, 160 / 255.0, 160 / 255.0}, false, {}},
    {0x1E10, {0.0, 0.0, 0.0}, false, {}},
    {0x1E20, {160 / 255.0, 224 / 255.0, 160 / 255.0}, false, {}},
    {0x1E30, {0.0, 0.0, 0.0}, false, {}},
    {0x1E40, {160 / 255.0, 160 / 255.0, 224 / 255.0}, false, {}},
    {0x1E50, {0.0, 0.0, 0.0}, false, {}},
    {0x1E60, {224 / 255.0, 160 / 255.0, 96 / 255.0}, false, {}},
    {0x1E70, {0.0, 0.0, 0.0}, false, {}},
    {0x2100, {80 / 255.0, 80 / 255.0, 80 / 255.0}, false, {}},
    {0x2110, {48 / 255.0, 48 / 255.0, 48 / 255.0}, false, {}},
    {0x2120, {16 / 255.0, 128 / 255.0, 208 / 255.0}, false, {}},
    {0x2130, {255 / 255.0, 255 / 255.0, 255 / 255.0}, false, {}},
    {0x2140, {192 / 255.0, 192 / 255.0, 192 / 255.0}, false, {}},
    {0x2150, {240 / 255.0, 32 / 255.0, 32 / 255.0}, false, {}},
    {0x2160, {32 / 255.0, 240 / 255.0, 32 / 255.0}, false, {}},
    {0x2170, {32 / 255.0, 32 / 255.0, 240 / 255.0}, false, {}},
    {0x2180, {32 / 255.0, 32 / 255.0, 32 / 255.0}, false, {}},
    {0x2190, {192 / 255.0, 192 / 255.0, 192 / 255.0}, false, {}},
    {0x2200, {32 / 255.0, 32 / 255.0, 32 / 255.0}, false, {}},
    {0x2210, {48 / 255.0, 48 / 255.0, 48 / 255.0}, false, {}},
    {0x2220, {64 / 255.0, 64 / 255.0, 64 / 255.0}, false, {}},
    {0x2300, {208 / 255.0, 80 / 255.0, 80 / 255.0}, false, {}},
    {0x2310, {112 / 255.0, 112 / 255.0, 160 / 255.0}, false, {}},
    {0x2320, {48 / 255.0, 48 / 255.0, 128 / 255.0}, false, {}},
    {0x2330, {208 / 255.0, 208 / 255.0, 32 / 255.0}, false, {}},
    {0x2340, {48 / 255.0, 112 / 255.0, 160 / 255.0}, false, {}},
    {0x2400, {0.0, 160 / 255.0, 208 / 255.0}, false, {}},
    {0x2410, {48 / 255.0, 48 / 255.0, 208 / 255.0}, false, {}},
    {0x2500, {240 / 255.0, 208 / 255.0, 192 / 255.0}, false, {}},
    {0x2510, {192 / 255.0, 208 / 255.0, 240 / 255.0}, false, {}},
    {0x2520, {192 / 255.0, 240 / 255.0, 208 / 255.0}, false, {}},
    {0x2600, {255 / 255.0, 160 / 255.0, 32 / 255.0}, false, {}},
    {0x2610, {128 / 255.0, 208 / 255.0, 255 / 255.0}, false, {}},
    {0x2620, {128 / 255.0, 255 / 255.0, 208 / 255.0}, false, {}},
    {0x2700, {32 / 255.0, 32 / 255.0, 96 / 255.0}, false, {}},
    {0x2710, {48 / 255.0, 48 / 255.0, 128 / 255.0}, false, {}},
    {0x2720, {48 / 255.0, 48 / 255.0, 128 / 255.0}, false, {}},
    {0x8100, {0.2, 0.2, 0.7}, false, {}},
    {0x8110, {0.2, 0.2, 0.7}, false, {}},
    {0x8120, {0.3, 0.7, 0.7}, false, {}},
    {0x8130, {0.2, 0.2, 0.5}, false, {}},
    {0x8140, {0.2, 0.0, 0.0}, false, {}},
    {0x8200, {0.95, 0.7, 0.2}, false, {}},
    {0x8210, {0.95, 0.7, 0.2}, false, {}},
    {0x8220, {0.1, 1.0, 1.0}, false, {}},
    {0x8230, {0.1, 0.1, 0.8}, false, {}},
    {0x8240, {1.0, 0.3, 0.2}, false, {}},
    {0x9100, {0.5, 0.7, 1.0}, false, {}},
    {0x9110, {0.5, 0.7, 1.0}, false, {}},
    {0x9120, {0.95, 0.1, 0.1}, false, {}},
    {0x9130, {0.0, 0.0, 0.8}, false, {}},
    {0x9140, {0.35, 0.85, 0.7}, false, {}},
    {0x9150, {0.25, 0.75, 0.6}, false, {}},
    {0x9200, {1.0, 0.8, 0.3}, false, {}},
    {0x9210, {1.0, 0.8, 0.3}, false, {}},
    {0x9220, {0.6, 0.0, 0.0}, false, {}},
    {0x9230, {0.8, 0.5, 0.0}, false, {}},
    {0x9240, {0.35, 0.85, 0.7}, false, {}},
    {0x9250, {0.25, 0.75, 0.6}, false, {}},
    {0x9300, {0.3, 0.5, 0.5}, false, {}},
    {0x9310, {0.25, 0.8, 0.8}, false, {}},
    {0x9400, {0.3, 0.5, 0.3}, false, {}},
    {0x9410, {0.25, 0.8, 0.25}, false, {}},
    {0xE100, {80 / 255.0, 80 / 255.0, 80 / 255.0}, false, {}},
    {0xE110, {192 / 255.0, 192 / 255.0, 192 / 255.0}, false, {}},
    {0xE200, {32 / 255.0, 32 / 255.0, 32 / 255.0}, false, {}},
    {0xE210, {48 / 255.0, 48 / 255.0, 48 / 255.0}, false, {}},
    {0xE220, {64 / 255.0, 64 / 255.0, 64 / 255.0}, false, {}},
    {0xE300, {64 / 255.0, 160 / 255.0, 224 / 255.0}, false, {}},
    {0xE310, {32 / 255.0, 128 / 255.0, 208 / 255.0}, false, {}},
    {0xE400, {255 / 255.0, 255 / 255.0, 224 / 255.0}, false, {}},
    {0xE410, {255 / 255.0, 176 / 255.0, 48 / 255.0}, false, {}},
    {0xE420, {1.0, 0.9, 0.4}, false, {}},
    {0xE430, {0.9, 0.6, 0.2}, false, {}},
    {0xE440, {0.3, 0.7, 0.8}, false, {}},
    {0xE450, {0.2, 0.6, 0.7}, false, {}},
    {0xE820, {240 / 255.0, 80 / 255.0, 0.0}, false, {}},
    {0xE830, {240 / 255.0, 192 / 255.0, 0.0}, false, {}},
    {0xE900, {160 / 255.0, 112 / 255.0, 16 / 255.0}, false, {}},
    {0xE910, {224 / 255.0, 176 / 255.0, 32 / 255.0}, false, {}},
    {0xE920, {255 / 255.0, 240 / 255.0, 64 / 255.0}, false, {}},
};

// Adding or removing a row fails to compile until the header's count follows.
// kSecondSchemeKeyCount and kRowCount have no such check here and are kept in step by hand.
static_assert(sizeof kDefaults / sizeof kDefaults[0] == PreferencesColorScheme::kDefaultKeyCount);

Color Opaque(const Rgb& rgb) { return Color{rgb.red, rgb.green, rgb.blue, 1.0}; }

// Inclusive key ranges on the grid of 16, in panel order.
struct KeyRange {
  // Both ends are included: {0x1100, 0x1160} means seven keys, and a single key has equal ends. A
  // range must not cross a gap, as 0x1190 to 0x1200 would also give rows for 0x11A0 to 0x11F0,
  // which have no defaults.
  std::int32_t first, last;
};

// The state of the five panel sections. BuildDialog passes these addresses to the dialog, and the
// bytes outlive any one panel, so a panel built later starts from the state as it was left.
std::uint8_t interfaceSectionCollapsed = 0;
std::uint8_t viewSectionCollapsed = 0;
std::uint8_t symbolSectionCollapsed = 0;
std::uint8_t elementSectionCollapsed = 0;
std::uint8_t editorSectionCollapsed = 0;

// A stored colour may lie outside 0..1 (or be no number at all); it is clamped rather than
// converted out of range.
std::uint8_t Channel(double value) {
  // The added half rounds to the nearest level once the cast drops the fraction: 0.5 gives 127.5 +
  // 0.5 = 128.
  const double scaled = value * 255.0 + 0.5;
  // Negated because comparisons with NaN are false: NaN leaves here together with negative values,
  // whereas a test for scaled < 0.0 would let it reach the cast, which is undefined for it.
  if (!(scaled >= 0.0)) return 0;
  // 1.0 scales to 255.5 and is caught here too, so the cast sees only values from 0 to below 255.
  return scaled >= 255.0 ? 255 : static_cast<std::uint8_t>(scaled);
}

}  // namespace

bool PreferencesColorScheme::RegisterTemplate() { return RegisterEmptyTemplate(u"Color Scheme", kClassId); }

// Leaves the page without any scheme; GetColor answers opaque red until one is added. The result
// is true even when the allocation fails and null is passed on.
bool PreferencesColorScheme::CreateAttributes() {
  SetAttributes(new (std::nothrow) DataContainer(String(), -1));
  return true;
}

// Const, yet it hands out a modifiable container, because SetSchemeColor writes through it and
// AddColorRow binds it for editing. Null covers missing attributes and a negative id as well as an
// absent scheme.
DataContainer* PreferencesColorScheme::GetScheme(std::int32_t schemeId) const {
  const DataContainer* a = GetAttributes();
  return a && schemeId >= 0 ? a->GetContainer(schemeId) : nullptr;
}

// The colour is dropped without a report when the page has no attributes or a new scheme cannot be
// made or attached.
void PreferencesColorScheme::SetSchemeColor(std::int32_t schemeId, std::int32_t key, const Color& color) {
  DataContainer* scheme = GetScheme(schemeId);
  if (!scheme) {
    DataContainer* a = GetAttributes();
    if (!a) return;
    scheme = new (std::nothrow) DataContainer(String(), -1);
    // Attached before it receives the colour, so that GetScheme finds it for the next key and one
    // container serves the whole scheme.
    if (!scheme || !a->SetContainer(schemeId, scheme)) return;
  }
  scheme->SetColor(key, color);
}

// Overwrites edited colours too; a stored key outside the table stays as it is. Scheme 0x100
// receives 169 colours and the other two 82 each.
void PreferencesColorScheme::SetDefaultColors() {
  for (const DefaultColor& entry : kDefaults) SetSchemeColor(kSchemeInUse, entry.key, Opaque(entry.inUse));
  for (std::int32_t schemeId : {kSecondScheme, kThirdScheme}) {
    for (const DefaultColor& entry : kDefaults) {
      // Without the test, a key such as 0x1610 would be stored in these schemes as opaque black.
      if (entry.inOtherSchemes) SetSchemeColor(schemeId, entry.key, Opaque(entry.other));
    }
  }
}

// A page lacking scheme 0x101, for example, gets that scheme with its 82 colours, while an edited
// 0x1100 in scheme 0x100 keeps its value. Once everything is stored, another run changes nothing.
void PreferencesColorScheme::OnAttributesRead() {
  for (std::int32_t schemeId : {kSchemeInUse, kSecondScheme, kThirdScheme}) {
    for (const DefaultColor& entry : kDefaults) {
      if (schemeId != kSchemeInUse && !entry.inOtherSchemes) continue;
      // Looked up again for each key, because SetSchemeColor below may have created the scheme for
      // the previous one.
      const DataContainer* scheme = GetScheme(schemeId);
      const Data* stored = scheme ? scheme->Find(entry.key) : nullptr;
      // An entry under the key that yields no colour counts as missing and gets the default.
      if (stored && stored->GetColor()) continue;
      SetSchemeColor(schemeId, entry.key, Opaque(schemeId == kSchemeInUse ? entry.inUse : entry.other));
    }
  }
}

// The fallbacks tell two cases apart: red for a page without the scheme, zero alpha for a single
// unknown key. The result is a copy and does not follow later edits.
Color PreferencesColorScheme::GetColor(std::int32_t key) const {
  const DataContainer* scheme = GetScheme(kSchemeInUse);
  if (!scheme) return Color{1.0, 0.0, 0.0, 1.0};
  const Data* stored = scheme->Find(key);
  const Color* color = stored ? stored->GetColor() : nullptr;
  return color ? *color : Color{0.0, 0.0, 0.0, 0.0};
}

// Alpha is lost here, so a key without a colour looks like one stored as black; GetColor keeps the
// difference. With its default, key 0x1460 gives RGB(48, 96, 64), which is 0x00406030.
std::uint32_t PreferencesColorScheme::GetColorRef(std::int32_t key) const {
  const Color color = GetColor(key);
  return RGB(Channel(color.red), Channel(color.green), Channel(color.blue));
}

// The key is an entry of the scheme's container, not of the page's, so the dialog's data is
// switched to the scheme while the row is added.
void PreferencesColorScheme::AddColorRow(Dialog& dialog, Control* section, std::int32_t key) const {
  // A copy, since SetData changes the dialog's binding before it is needed again.
  const ControlBinding page = dialog.GetBinding();
  dialog.SetData(GetScheme(kSchemeInUse), page.attributeTemplate, page.classId);
  dialog.AddColor(section, key);
  // Without this, controls added afterwards, the next section among them, would be created against
  // the scheme instead of the page.
  dialog.SetData(page.data, page.attributeTemplate, page.classId);
}

// One section per entry of the table below and one row per key: 67 + 29 + 10 + 16 + 18 = 140 rows.
Dialog* PreferencesColorScheme::BuildDialog(Window* window, Control* parent) {
  Dialog* dialog = CreatePanel(window);
  if (!dialog) return nullptr;
  Control* page = dialog->AddGroup(parent, 0x900, Dialog::kGroupOuter);
  struct Section {
    std::int32_t captionId;
    std::uint8_t* collapsed;
    std::initializer_list<KeyRange> keys;
  };
  // Ranges stand in screen order, not key order: 0x1190 comes before 0x1170, and 0x1E00 before
  // 0x1D00. The initializer_list members do not own their keys; the arrays behind them last only
  // as long as this local array, so a Section must not be kept beyond the call.
  const Section sections[] = {
      {0x1000, &interfaceSectionCollapsed,
       {{0x1100, 0x1160}, {0x1190, 0x1190}, {0x1170, 0x1170}, {0x1180, 0x1180}, {0x1200, 0x1230},
        {0x1300, 0x1350}, {0x1400, 0x1490}, {0x1500, 0x1520}, {0x1600, 0x1600}, {0x1620, 0x1650},
        {0x1700, 0x1720}, {0x1800, 0x1830}, {0x1900, 0x1910}, {0x1A00, 0x1A40}, {0x1E00, 0x1E70},
        {0x1D00, 0x1D60}}},
      {0x1010, &viewSectionCollapsed,
       {{0x2100, 0x2190}, {0x2200, 0x2220}, {0x2300, 0x2340}, {0x2400, 0x2410}, {0x2500, 0x2520},
        {0x2600, 0x2620}, {0x2700, 0x2720}}},
      {0x1020, &symbolSectionCollapsed, {{0x8100, 0x8140}, {0x8200, 0x8240}}},
      {0x1030, &elementSectionCollapsed,
       {{0x9100, 0x9150}, {0x9200, 0x9250}, {0x9300, 0x9310}, {0x9400, 0x9410}}},
      {0x1050, &editorSectionCollapsed,
       {{0xE100, 0xE110}, {0xE200, 0xE220}, {0xE300, 0xE310}, {0xE400, 0xE450}, {0xE820, 0xE830},
        {0xE900, 0xE920}}},
  };
  for (const Section& section : sections) {
    Control* rows = dialog->AddSection(page, section.captionId, section.collapsed);
    for (const KeyRange& range : section.keys) {
      // The last key is included: {0x1A00, 0x1A40} yields five rows. Each key in these ranges has
      // an entry in kDefaults, so a page filled with the defaults has a colour for every row.
      for (std::int32_t key = range.first; key <= range.last; key += 0x10) AddColorRow(*dialog, rows, key);
    }
  }
  return dialog;
}

}  // namespace QEL
