/*
 * Fills the custom-data registry with the built-in kinds, pairing a name and class id with a
 * factory. Registration order is visible to callers that list the registry by index, and an
 * earlier entry wins over a later one with the same id. A second call would append the kinds
 * again.
 */
#include "library/data/CustomDataKinds.h"

#include <new>

#include "library/data/CustomData.h"
#include "library/data/CustomDataBlend.h"
#include "library/data/CustomDataFont.h"
#include "library/data/CustomDataGradient.h"
#include "library/data/CustomDataSkin.h"
#include "library/data/CustomDataSphericalHarmonics.h"
#include "library/data/CustomDataVertexCache.h"
#include "library/data/CustomDataView.h"

namespace QEL {

namespace {

// The base class has no Create of its own, so its factory is supplied here.
CustomData* CreateBase() { return new (std::nothrow) CustomData; }

}  // namespace

bool RegisterCustomDataKinds(GeometryKindsRegistration registerGeometryKinds) {
  bool ok = RegisterCustomData(u"CustomData", CustomData::kClassId, CreateBase);
  // The call stands before && ok, so one failed registration does not keep the later kinds from
  // being registered.
  ok = RegisterCustomData(u"CustomDataFont", CustomDataFont::kClassId, CustomDataFont::Create) && ok;
  ok = RegisterCustomData(u"CustomDataGradient", CustomDataGradient::kClassId, CustomDataGradient::Create) && ok;
  // Without a callback the step is skipped and does not count as a failure.
  if (registerGeometryKinds) ok = registerGeometryKinds() && ok;
  ok = RegisterCustomData(u"CustomDataVertexCache", CustomDataVertexCache::kClassId, CustomDataVertexCache::Create) &&
       ok;
  ok = RegisterCustomData(u"CustomDataSkin", CustomDataSkin::kClassId, CustomDataSkin::Create) && ok;
  ok = RegisterCustomData(u"CustomDataBlend", CustomDataBlend::kClassId, CustomDataBlend::Create) && ok;
  ok = RegisterCustomData(u"CustomDataView", CustomDataView::kClassId, CustomDataView::Create) && ok;
  return RegisterCustomData(u"CustomDataSphericalHarmonics", CustomDataSphericalHarmonics::kClassId,
                            CustomDataSphericalHarmonics::Create) &&
         ok;
}

}  // namespace QEL
