/*
 * Gives tests a 3D view with its own record and with services the test controls. The first live
 * TestView resets the shared services and attaches them for views and windows, and the last one
 * destroyed puts back those attached before. The setters write attribute values by id.
 */
#include "support/TestView.h"

#include "library/data/DataContainer.h"

namespace QEL::test {

namespace {

// A plain integer without a lock, so views must not be created or destroyed on several threads at
// once.
std::int32_t liveViews = 0;
const ViewServices* previousViewServices = nullptr;
const WindowServices* previousWindowServices = nullptr;

}  // namespace

bool TestViewServices::GetSchemeColor(std::int32_t key, std::uint32_t& colorRef) const {
  const auto found = scheme.find(key);
  // An unknown key leaves colorRef as it was.
  if (found == scheme.end()) return false;
  colorRef = found->second;
  return true;
}

bool TestViewServices::GetSchemeColorValue(std::int32_t key, Color& color) const {
  std::uint32_t ref = 0;
  if (!GetSchemeColor(key, ref)) return false;
  // Red is in the lowest byte and blue in the third: 0x0080FF gives red 1.0, green about 0.5 and
  // blue 0. Alpha is fixed at 1.
  color = Color{(ref & 0xFF) / 255.0, ((ref >> 8) & 0xFF) / 255.0, ((ref >> 16) & 0xFF) / 255.0, 1.0};
  return true;
}

// Assigning a new object returns each member to its default, including members added later.
void TestViewServices::Reset() { *this = TestViewServices(); }

TestViewServices& TestView::Program() {
  static TestViewServices services;
  return services;
}

TestView::TestView(Window* owner) : ControlView3D(owner) {
  // A second view must not attach again, or the test's own services would be saved as the previous
  // ones; it also keeps the settings made so far.
  if (liveViews++ == 0) {
    Program().Reset();
    previousViewServices = AttachViewServices(&Program());
    previousWindowServices = AttachWindowServices(&Program());
  }
  // The defaults come first so that they can't overwrite the values set below.
  record.InitDefaultAttributes();
  Values().SetVector(CustomDataView::kExtentId, Vector{10.0, 10.0, 10.0, 0.0});
  Values().SetBool(0x1510, false);
  SetViewRecord(&record);
  SetRect(0, 0, 100, 100);
}

TestView::~TestView() {
  if (--liveViews == 0) {
    AttachViewServices(previousViewServices);
    AttachWindowServices(previousWindowServices);
  }
}

void TestView::SetProjection(std::int32_t kind, const Vector& centre, double extent, std::int32_t width,
                             std::int32_t height) {
  Values().SetInt32(CustomDataView::kViewTypeId, kind);
  Values().SetVector(CustomDataView::kCenterId, centre);
  // One extent serves all three axes.
  Values().SetVector(CustomDataView::kExtentId, Vector{extent, extent, extent, 0.0});
  SetRect(0, 0, width, height);
}

void TestView::SetStoredDirection(const Vector& direction, const Vector& up) {
  Values().SetVector(CustomDataView::kDirectionId, direction);
  Values().SetVector(CustomDataView::kUpVectorId, up);
}

void TestView::SetCameraNodeId(std::int32_t objectId) { Values().SetInt32(CustomDataView::kCameraId, objectId); }
void TestView::SetLightNodeId(std::int32_t objectId) { Values().SetInt32(CustomDataView::kLightId, objectId); }
void TestView::SetOrbitTargetId(std::int32_t objectId) {
  Values().SetInt32(CustomDataView::kOrbitTargetId, objectId);
}
void TestView::SetShadingMode(std::int32_t mode) { Values().SetInt32(CustomDataView::kShadingModeId, mode); }
void TestView::SetShowNodeAxes(bool on) { Values().SetBool(0x1510, on); }
void TestView::SetShowSurfaces(bool on) { Values().SetBool(0x1501, on); }
void TestView::SetShowFaceNormals(bool on) { Values().SetBool(0x1520, on); }
void TestView::SetShowFaceCenters(bool on) { Values().SetBool(0x1521, on); }

}  // namespace QEL::test
