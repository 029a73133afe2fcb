/*
 * Checks that the tile sheet made by the HoloLens selection window really contains rendered
 * pictures. The fixture builds a scene, makes it the current document and sets up shaders and
 * links, all of which GenerateSheet needs in place. The test then compares pixels within two tiles
 * of the finished sheet.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "../../library/d3d/d3d11/CubeScene.h"
#include "../document/DocumentFixture.h"
#include "application/RenderProperties.h"
#include "application/exchange/HoloLensSheet.h"
#include "application/exchange/WindowHoloLensSelect.h"
#include "library/d3d/d3d11/ShaderCache.h"
#include "library/d3d/d3d11/ShaderCompiler.h"
#include "library/data/LinkRegistry.h"
#include "library/image/Bitmap.h"

namespace QEL::test {
namespace {

class HoloLensTiles : public DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    ASSERT_TRUE(RenderProperties::RegisterTemplate());
    DrawSurfacesThroughShippedEffects();
    RegisterLinkKinds();
    document = NewScene();
    services.currentDocument = document.get();
  }
  // The current document pointer is cleared before the document is destroyed, so the services are
  // not left pointing at a dead object.
  void TearDown() override {
    services.currentDocument = nullptr;
    document.reset();
    SetShaderResources(nullptr);
    ClearShaderCache();
    ClearLinkFactories();
    DocumentFixture::TearDown();
  }
  std::unique_ptr<DocumentScene> document;
};

// Engine 19 draws the sphere into every tile: the middle of a tile differs from its corner,
// which shows the background.
TEST_F(HoloLensTiles, EngineNineteenDrawsTheSphereIntoTheTiles) {
  WindowHoloLensSelect window;
  window.GetValues()->SetInt32(WindowHoloLensSelect::kSheetKindId, 1);
  ASSERT_TRUE(window.GenerateSheet());
  const Bitmap* sheet = window.GetValues()->GetBitmap(WindowHoloLensSelect::kSheetId);
  ASSERT_NE(sheet, nullptr);
  const SheetKind kind = SheetKind::Of(1);
  // Two tiles far apart are sampled, so a sheet with just its first tile drawn would fail.
  for (std::int32_t column : {0, 7}) {
    const std::int32_t left = SheetKind::kTileLeft + 4 + column * kind.GetPitch();
    Color middle, corner;
    // Positions are worked out in full-size units and divided by 4 to reach the sheet's pixels.
    // The corner sample lies 8 units, or 2 pixels, inside the tile.
    sheet->GetPixel(middle, PointInt{(left + kind.tileSize / 2) / 4, (104 + kind.tileSize / 2) / 4});
    sheet->GetPixel(corner, PointInt{(left + 8) / 4, (104 + 8) / 4});
    const double difference = std::abs(middle.red - corner.red) + std::abs(middle.green - corner.green) +
                              std::abs(middle.blue - corner.blue);
    EXPECT_GT(difference, 0.05) << column;
  }
}

}  // namespace
}  // namespace QEL::test
