#include "platform/win32/FontStyle.h"

#include <sstream>

namespace {

// fontconfig's weight and width scales.
constexpr int kWeightExtraLight = 40, kWeightLight = 50, kWeightBook = 75, kWeightMedium = 100,
              kWeightDemibold = 180, kWeightExtrabold = 205, kWeightBlack = 210;
constexpr int kWidthExtraCondensed = 63, kWidthCondensed = 75, kWidthNormal = 100, kWidthSemiExpanded = 113;

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream stream(text);
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

bool HasWord(const std::string& text, const std::string& word) {
  for (const std::string& w : Words(text))
    if (Lower(w) == Lower(word)) return true;
  return false;
}

// Words of a style name that the bold and italic bits already say, or that mean "regular".
bool IsPlainStyleWord(const std::string& word) {
  static const char* const kPlain[] = {"regular", "book", "normal", "roman", "standard", "plain",
                                       "bold",    "italic", "oblique", "upright"};
  std::string lower = Lower(word);
  for (const char* plain : kPlain)
    if (lower == plain) return true;
  return false;
}

// Book and regular are the normal weight; a weight between demibold and extrabold is bold.
const char* WeightWord(int weight) {
  if (weight < kWeightExtraLight) return "Thin";
  if (weight < kWeightLight) return "ExtraLight";
  if (weight < kWeightBook) return "Light";
  if (weight < kWeightMedium) return nullptr;
  if (weight < kWeightDemibold) return "Medium";
  if (weight <= kWeightDemibold + 10) return "SemiBold";
  if (weight < kWeightExtrabold) return nullptr;
  if (weight < kWeightBlack) return "ExtraBold";
  return "Black";
}

const char* WidthWord(int width) {
  if (width < kWidthExtraCondensed) return "UltraCondensed";
  if (width < kWidthCondensed) return "ExtraCondensed";
  if (width < kWidthCondensed + 10) return "Condensed";
  if (width < kWidthNormal) return "SemiCondensed";
  if (width == kWidthNormal) return nullptr;
  if (width <= kWidthSemiExpanded) return "SemiExpanded";
  return "Expanded";
}

// A family that is itself narrow, light or heavy needs no qualifier from the scales.
bool NamesItsStyle(const std::string& family) {
  static const char* const kStyleWords[] = {"narrow",   "condensed", "compressed", "expanded", "extended", "wide",
                                            "thin",     "hairline",  "light",      "extralight", "ultralight",
                                            "medium",   "semibold",  "demibold",   "demi",     "extrabold",
                                            "ultrabold", "heavy",    "black"};
  for (const std::string& word : Words(family))
    for (const char* style : kStyleWords)
      if (Lower(word) == style) return true;
  return false;
}

}  // namespace

FontFaceName NameFontFace(const FontFaceTraits& traits) {
  FontFaceName name;
  name.family = traits.families.empty() ? std::string() : traits.families.front();
  name.bold = traits.weight > kWeightDemibold + 10 && traits.weight < kWeightExtrabold;
  name.italic = traits.slant != 0;
  const char* weightWord = WeightWord(traits.weight);
  const char* widthWord = WidthWord(traits.width);
  if (!weightWord && !widthWord) return name;

  // A font that names its own narrower family (its legacy family name, "X Condensed")
  // is listed under that name.
  for (const std::string& family : traits.families)
    if (family.size() > name.family.size() + 1 && family.compare(0, name.family.size() + 1, name.family + " ") == 0)
      return {family, name.bold, name.italic};

  // Otherwise the style name says what sets the face apart; the scales stand in when it
  // does not, and words the family name already has are not repeated.
  std::string qualifier;
  auto add = [&](const std::string& word) {
    if (HasWord(name.family, word) || HasWord(qualifier, word)) return;
    qualifier += (qualifier.empty() ? "" : " ") + word;
  };
  for (const std::string& word : Words(traits.style))
    if (!IsPlainStyleWord(word)) add(word);
  if (qualifier.empty() && !NamesItsStyle(name.family)) {
    if (widthWord) add(widthWord);
    if (weightWord) add(weightWord);
  }
  if (!qualifier.empty()) name.family += " " + qualifier;
  return name;
}
