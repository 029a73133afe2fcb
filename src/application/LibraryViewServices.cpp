/*
 * Answers what the 3D views ask by reading the core object's slots at the moment of the call;
 * nothing is kept here, so a changed preference counts from the next question on. A preferences
 * page can be absent, and the getters that need one then fall back to a fixed answer, to the base
 * class's answer or to default settings.
 */
#include "application/LibraryViewServices.h"

#include "application/AttributeReads.h"
#include "application/Library.h"
#include "application/PreferencesGeneral.h"
#include "application/PreferencesGrid.h"
#include "application/ProgramGlobals.h"
#include "library/d3d/d3d11/D3D11Engine.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/d3d/d3d11/Oculus.h"

namespace QEL {

// Both flags have to be set; one alone still counts as not ready.
bool LibraryViewServices::IsDirect3DReady() const { return library.direct3D[0] && library.direct3D[1]; }

D3DEngine* LibraryViewServices::GetWindowEngine() const { return library.windowEngine; }

D3DEngine* LibraryViewServices::GetHeadsetEngine() const { return library.headsetEngine; }

bool LibraryViewServices::IsHeadsetRunning() const { return GetOculus().IsConnected(); }

// The defaults differ: without the General page helper objects are shown, while hidden lines below
// are not.
bool LibraryViewServices::ShowHelperObjects() const {
  return !library.general || library.general->ShowHelperObjects();
}

bool LibraryViewServices::ShowHiddenLines() const {
  return library.general && ReadBool(library.general->GetAttributes(), PreferencesGeneral::kHiddenLinesId);
}

bool LibraryViewServices::SelectsOnPlainClick() const {
  if (!library.general || !library.general->GetAttributes()) return ViewServices::SelectsOnPlainClick();
  const DataContainer* attributes = library.general->GetAttributes();
  // The entry is found and its kind compared before it is read, so a missing entry or one of
  // another kind takes the base class's answer.
  const Data* value = attributes->Find(PreferencesGeneral::kSelectionToggleId);
  return value && value->GetKind() == DataKindBool ? attributes->GetBool(PreferencesGeneral::kSelectionToggleId)
                                                   : ViewServices::SelectsOnPlainClick();
}

double LibraryViewServices::GetPickRadiusPixels() const {
  if (!library.general) return ViewServices::GetPickRadiusPixels();
  // Held to the page's range: a damaged settings file must not make every pick miss, and
  // not a number fails the comparison and takes the lower bound.
  constexpr double kLeast = 1.0, kMost = 32.0;
  const double pixels = ReadFloat64(library.general->GetAttributes(), PreferencesGeneral::kPickRadiusId);
  // A stored 0.25 gives 1.0, 50.0 gives 32.0, and 8.0 passes unchanged.
  if (!(pixels >= kLeast)) return kLeast;
  return pixels > kMost ? kMost : pixels;
}

ViewGridSettings LibraryViewServices::GetGridSettings() const {
  ViewGridSettings settings;
  // Without the grid page the views get the values ViewGridSettings starts with.
  if (!library.grid) return settings;
  settings.spacing = library.grid->GetGridSpacing();
  settings.subdivisions = library.grid->GetGridSubdivisions();
  settings.size = ReadFloat64(library.grid->GetAttributes(), PreferencesGrid::kExtentId);
  return settings;
}

bool LibraryViewServices::IsDebugMode() const { return library.debugMode; }

}  // namespace QEL
