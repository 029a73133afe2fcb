/*
 * Holds the spacing and subdivision settings of the view grid and the curve grid, and derives from
 * the former how many lines a view draws. Values come from the template defaults, the panel or a
 * stored configuration block; after a stored block is read, the base class fills in whatever is
 * missing. A change is announced by a message to the views concerned, which fetch the new values
 * through the getters.
 */
#include "application/PreferencesGrid.h"

#include <cmath>
#include <new>

#include "application/AttributeReads.h"
#include "library/core/Messages.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/gui/Dialog.h"

namespace QEL {

namespace {

// Handed to the dialog by address, so they need static storage to outlast each panel.
std::uint8_t viewSectionCollapsed = 0;
std::uint8_t curveSectionCollapsed = 0;

}  // namespace

bool PreferencesGrid::RegisterTemplate() {
  auto* grid = new (std::nothrow) AttributeTemplate(u"Preferences Grid", kClassId);
  if (!grid) return true;
  // The lower limits above zero keep edited spacings and subdivisions usable as divisors. They do
  // not cover values read from a file, which GetViewGrid checks itself.
  grid->AddFloat(kSpacingId, 1.0, 0.001, 1000.0, 1.0, 1.0);
  grid->AddInt(kSubdivisionsId, 10, 1, 100);
  grid->AddFloat(kExtentId, 2.0, 0.0, 1000.0, 1.0, 1.0);
  grid->AddFloat(kCurveTimeStepId, 1.0, 0.001, 1000.0, 1.0, 1.0);
  grid->AddFloat(kCurveValueStepId, 1.0, 0.001, 1000.0, 1.0, 1.0);
  grid->AddInt(kCurveTimeSubdivisionsId, 10, 1, 100);
  grid->AddInt(kCurveValueSubdivisionsId, 10, 1, 100);
  QEL::RegisterTemplate(grid);
  return true;
}

Dialog* PreferencesGrid::BuildDialog(Window* window, Control* parent) {
  Dialog* dialog = CreatePanel(window);
  if (!dialog) return nullptr;
  Control* page = dialog->AddGroup(parent, 0x3A00, Dialog::kGroupOuter);
  Control* view = dialog->AddSection(page, 0x3A10, &viewSectionCollapsed);
  AddNumericRows(*dialog, view, {kSpacingId, kSubdivisionsId, kExtentId});
  Control* curve = dialog->AddSection(page, 0x3A20, &curveSectionCollapsed);
  AddNumericRows(*dialog, curve,
                 {kCurveTimeStepId, kCurveValueStepId, kCurveTimeSubdivisionsId, kCurveValueSubdivisionsId});
  return dialog;
}

// The attributes fall into two groups with different audiences: the first three affect only the
// views, the other four only the animation window. A new attribute needs a case here, or its
// change is announced to nobody.
void PreferencesGrid::OnAttributesChanged(std::int32_t attributeId) {
  switch (attributeId) {
    case kSpacingId:
    case kSubdivisionsId:
    case kExtentId:
      SendMessage(MESSAGE_UI_VIEW_UPDATE, 0);
      break;
    case kCurveTimeStepId:
    case kCurveValueStepId:
    case kCurveTimeSubdivisionsId:
    case kCurveValueSubdivisionsId:
      SendMessage(MESSAGE_UI_WINDOW_ANIMATION_UPDATE, 0);
      break;
    default:
      break;
  }
}

double PreferencesGrid::GetGridSpacing() const { return ReadFloat64(GetAttributes(), kSpacingId); }
std::int32_t PreferencesGrid::GetGridSubdivisions() const { return ReadInt32(GetAttributes(), kSubdivisionsId); }
double PreferencesGrid::GetCurveGridTimeStep() const { return ReadFloat64(GetAttributes(), kCurveTimeStepId); }
double PreferencesGrid::GetCurveGridValueStep() const { return ReadFloat64(GetAttributes(), kCurveValueStepId); }
// Reads the subdivisions along the time axis; those of the value axis have their own getter below.
std::int32_t PreferencesGrid::GetCurveGridSubdivisions() const {
  return ReadInt32(GetAttributes(), kCurveTimeSubdivisionsId);
}
std::int32_t PreferencesGrid::GetCurveGridValueSubdivisions() const {
  return ReadInt32(GetAttributes(), kCurveValueSubdivisionsId);
}

// With the defaults, spacing 1, extent 2 and 10 subdivisions, there are 2 whole steps to each
// side, so 2 × 10 × 2 + 1 = 41 lines at a distance of 0.1. An extent smaller than the spacing
// leaves just the centre line.
PreferencesGrid::ViewGrid PreferencesGrid::GetViewGrid() const {
  const double spacing = GetGridSpacing();
  const std::int32_t subdivisions = GetGridSubdivisions();
  const double extent = ReadFloat64(GetAttributes(), kExtentId);
  ViewGrid grid;
  // Values from a file are not range-checked: a zero, negative or non-finite spacing draws
  // no grid rather than dividing by it.
  if (!(spacing > 0.0) || !std::isfinite(spacing) || subdivisions <= 0 || !(extent >= 0.0)) return grid;
  const double steps = std::floor(extent / spacing);
  // Computed as a double and compared before the cast, so a huge or infinite extent ends at
  // kMaxLineCount instead of overflowing the integer. The cap lowers the count only; the line
  // distance stays the same.
  const double lines = 2.0 * subdivisions * steps + 1.0;
  grid.lineCount = lines < kMaxLineCount ? static_cast<std::int32_t>(lines) : kMaxLineCount;
  grid.lineDistance = spacing / subdivisions;
  return grid;
}

}  // namespace QEL
