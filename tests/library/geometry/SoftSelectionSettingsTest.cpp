/*
 * Checks that the shared soft-selection settings exist between Build and Release, and that a
 * second Build discards changed values.
 */
#include "library/geometry/SoftSelectionSettings.h"

#include <gtest/gtest.h>

#include "library/data/DataContainer.h"

namespace QEL {
namespace {

TEST(SoftSelectionSettingsTest, BuildingAgainStartsFromTheDefaultsAndReleaseLeavesNone) {
  SoftSelectionSettings::Release();
  EXPECT_EQ(SoftSelectionSettings::Get(), nullptr);
  ASSERT_TRUE(SoftSelectionSettings::Build());
  SoftSelectionSettings::Get()->SetFloat64(SoftSelectionSettings::kRadiusId, 5.0);
  // Building over live settings has to succeed as well: the radius just set to 5 must read 1 again
  // afterwards.
  ASSERT_TRUE(SoftSelectionSettings::Build());
  EXPECT_EQ(SoftSelectionSettings::Get()->GetFloat64(SoftSelectionSettings::kRadiusId), 1.0);
  EXPECT_EQ(SoftSelectionSettings::Get()->GetInt32(SoftSelectionSettings::kFalloffId), 2);
  SoftSelectionSettings::Release();
  EXPECT_EQ(SoftSelectionSettings::Get(), nullptr);
  EXPECT_EQ(SoftSelectionSettings::GetTemplate(), nullptr);
}

}  // namespace
}  // namespace QEL
