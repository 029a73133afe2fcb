// Mesh modifiers whose attributes come from files, merges and presets: any value of the
// right kind whatever the template's range, and values of another kind. The stack must still
// hand on a sound mesh with finite normals, and the stored values stay as the file had them.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "../MeshModifierFixture.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"

namespace QEL::test {
namespace {

// Every test below loops over these four classes. Each needs a registered template, because
// IdsOfKind uses the result of FindTemplate directly.
const std::int32_t kModifiers[] = {NodeModifierNoise::kClassId, NodeModifierMirror::kClassId,
                                   NodeModifierSubdivide::kClassId, NodeModifierDisplace::kClassId};

class StoredMeshModifierValuesTest : public MeshModifierTest {
 protected:
  // Takes the ids from the template itself: it collects all descriptors and keeps those whose
  // default value has the wanted kind. An attribute without a default is left out, and a new one
  // with a default joins the tests with no change here.
  static std::vector<std::int32_t> IdsOfKind(std::int32_t classId, std::int32_t kind) {
    std::vector<std::int32_t> ids;
    Array<AttributeDescriptor*> all;
    FindTemplate(classId)->GetDescriptors().Collect(all);
    for (std::int32_t i = 0; i < all.GetCount(); ++i) {
      const Data* value = all[i]->Find(AttributeDescriptor::kKeyDefault);
      if (value && value->GetKind() == kind) ids.push_back(all[i]->GetId());
    }
    return ids;
  }

  // A cube with the modifier, its values set by the caller, evaluated.
  template <typename Setter>
  void ExpectSound(std::int32_t classId, Setter set, const char* what) {
    Node* cube = Add<NodeSurfacePolyCube>();
    Node* modifier = document.Add(classId);
    ASSERT_NE(modifier, nullptr);
    // Kept so that a test can read the stored values back once the evaluation is over.
    last = modifier;
    Node::AddTag(cube, modifier, nullptr);
    set(*modifier->GetLevel3Attributes());
    const CustomDataSurfacePoly& mesh = Evaluated(cube);
    EXPECT_TRUE(IsSound(mesh)) << std::hex << classId << " " << what;
    // The channel pointer may be null; the loop condition then ends at once and only IsSound
    // decides.
    const SurfaceChannel* normals = mesh.GetChannel(1);
    for (std::int32_t i = 0; normals && i < normals->values.GetCount(); ++i) {
      const Vector& n = normals->values[i];
      ASSERT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z)) << std::hex << classId << " " << what;
    }
  }

  Node* last = nullptr;
};

TEST_F(StoredMeshModifierValuesTest, NumbersOutsideTheirRangeAndNotFiniteKeepTheMeshSound) {
  // NaN compares false with both ends of a range, so a clamp built from < and > lets it through.
  // 1e300 is finite, but its square exceeds the largest double, and 0.0 matters wherever a value
  // is a divisor.
  const double values[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(), 1e300, -1e300, 0.0};
  for (double value : values) {
    for (std::int32_t classId : kModifiers) {
      ExpectSound(
          classId,
          [&](DataContainer& group) {
            // All Float64 attributes of the class get the same value at once, and the Bools are on
            // so that whatever they gate takes part.
            for (std::int32_t id : IdsOfKind(classId, DataKindFloat64)) group.SetFloat64(id, value);
            for (std::int32_t id : IdsOfKind(classId, DataKindBool)) group.SetBool(id, true);
          },
          "a number out of range");
      // Reads back after the evaluation, so clamping 1e300 inside the container itself would fail
      // here. NaN differs from itself and therefore needs the isnan pair.
      for (std::int32_t id : IdsOfKind(classId, DataKindFloat64)) {
        const double stored = last->GetLevel3Attributes()->GetFloat64(id);
        EXPECT_TRUE(stored == value || (std::isnan(stored) && std::isnan(value))) << "the stored value stays";
      }
    }
  }
}

TEST_F(StoredMeshModifierValuesTest, IntegersOutsideTheirItemsAndCountsOutsideTheirRangeKeepTheMeshSound) {
  // Choices and counts get the same number. INT_MAX cannot take + 1 and INT_MIN cannot be negated
  // without overflow.
  for (std::int32_t value : {INT_MIN, -1, 6, 1000, INT_MAX}) {
    for (std::int32_t classId : kModifiers) {
      ExpectSound(
          classId,
          [&](DataContainer& group) {
            for (std::int32_t id : IdsOfKind(classId, DataKindInt32)) group.SetInt32(id, value);
          },
          "an integer out of range");
    }
  }
}

TEST_F(StoredMeshModifierValuesTest, ValuesOfAnotherKindReadAsMissing) {
  for (std::int32_t classId : kModifiers) {
    ExpectSound(
        classId,
        [&](DataContainer& group) {
          for (std::int32_t kind : {DataKindFloat64, DataKindInt32, DataKindBool})
            for (std::int32_t id : IdsOfKind(classId, kind)) group.SetString(id, u"not a number");
          // The link is not among the three kinds looped over above, so it gets its text
          // separately, and for all four classes.
          group.SetString(NodeModifierDisplace::kTextureId, u"not a link");
        },
        "a value of another kind");
  }
}

}  // namespace
}  // namespace QEL::test
