#pragma once
// The one way a generator's build reads its own attributes. A scene file, a merged scene or
// a preset may hold any value of the right kind whatever the template's range, and the
// stored value is kept until the user edits it; so the reader, not the file, makes each
// value safe for the build. A missing value or one of another kind reads as 0 (false).
#include <cstdint>

namespace QEL {

class AttributeTemplate;
class DataContainer;

class GeneratorValues {
 public:
  // The values of the class's attribute group and the class's template; either may be null.
  GeneratorValues(const DataContainer* values, std::int32_t classId);
  GeneratorValues(const DataContainer* values, const AttributeTemplate* attributes);

  bool GetBool(std::int32_t id) const;
  // As stored: enumerations keep their own rule for values outside their items.
  std::int32_t GetInt(std::int32_t id) const;
  // A count that sizes arrays or divides: clamped to its descriptor's range, so that a
  // stored 0, a negative or a huge count builds at the nearest limit. Without a
  // descriptor a count reads as 1, the least that builds anything.
  std::int32_t GetCount(std::int32_t id) const;
  // A non-finite value reads as the descriptor's default (0 without one), a finite one
  // beyond +-kLargestValue as that limit: extents near the double range overflow the
  // products of the finishing passes (face normals) into NaN.
  double GetFloat(std::int32_t id) const;

  // The largest magnitude the create tool's handles store; every value the program makes
  // itself reads as it is.
  static constexpr double kLargestValue = 1e14;

 private:
  const DataContainer* values;
  const AttributeTemplate* attributes;
};

}  // namespace QEL
