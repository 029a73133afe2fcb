/*
 * Answers the renderer's queries from the preference pages that the Library object holds. Each
 * getter fetches its page anew and keeps nothing, so the next call sees a changed or released
 * page. Without a page, the colours and geometry values come from the base class, while the font
 * getters and the two switches give empty, 0 or false.
 */
#include "application/EngineSettings.h"

#include "application/Library.h"
#include "application/PreferencesColorScheme.h"
#include "application/PreferencesFont.h"
#include "application/PreferencesGeneral.h"
#include "library/data/DataContainer.h"

namespace QEL {

// Null when the page, its attributes or the entry is missing, so callers need a single test. The
// container still belongs to the page.
const DataContainer* EngineSettings::ViewFont() const {
  const DataContainer* page = library.font ? library.font->GetAttributes() : nullptr;
  return page ? page->GetContainer(kViewFontKey) : nullptr;
}

String EngineSettings::GetViewFontFamily() const {
  const DataContainer* entry = ViewFont();
  return entry ? entry->GetString(PreferencesFont::kFaceId) : String();
}

std::int32_t EngineSettings::GetViewFontSize() const {
  const DataContainer* entry = ViewFont();
  return entry ? entry->GetInt32(PreferencesFont::kHeightId) : 0;
}

bool EngineSettings::IsViewFontItalic() const {
  const DataContainer* entry = ViewFont();
  return entry && entry->GetBool(PreferencesFont::kItalicId);
}

Color EngineSettings::GetSchemeColor(std::int32_t key) const {
  // The base class must be named here: an unqualified call would enter this override again without
  // end.
  return library.colorScheme ? library.colorScheme->GetColor(key) : D3D11EngineSettings::GetSchemeColor(key);
}

double EngineSettings::GetGeometryDisplaySize() const {
  return library.general ? library.general->GetGeometryDisplaySize() : D3D11EngineSettings::GetGeometryDisplaySize();
}

double EngineSettings::GetGeometryDisplayOffset() const {
  return library.general ? library.general->GetGeometryDisplayOffset()
                         : D3D11EngineSettings::GetGeometryDisplayOffset();
}

bool EngineSettings::IsMultisampling() const {
  const DataContainer* page = library.general ? library.general->GetAttributes() : nullptr;
  return page && page->GetBool(PreferencesGeneral::kAntiAliasingId);
}

bool EngineSettings::IsSeeThrough() const {
  const DataContainer* page = library.general ? library.general->GetAttributes() : nullptr;
  return page && page->GetBool(PreferencesGeneral::kHiddenLinesId);
}

}  // namespace QEL
