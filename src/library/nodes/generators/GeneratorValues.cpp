/*
 * Reads a generator's stored attributes and turns them into numbers a build can use. Booleans and
 * integers pass through as stored, while counts and floats are checked, with the template's
 * descriptors giving the count limits and the float defaults.
 */
#include "library/nodes/generators/GeneratorValues.h"

#include <cmath>

#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"

namespace QEL {

GeneratorValues::GeneratorValues(const DataContainer* groupValues, std::int32_t classId)
    : values(groupValues), attributes(FindTemplate(classId)) {}

GeneratorValues::GeneratorValues(const DataContainer* groupValues, const AttributeTemplate* classTemplate)
    : values(groupValues), attributes(classTemplate) {}

bool GeneratorValues::GetBool(std::int32_t id) const { return values && values->GetBool(id); }

std::int32_t GeneratorValues::GetInt(std::int32_t id) const { return values ? values->GetInt32(id) : 0; }

std::int32_t GeneratorValues::GetCount(std::int32_t id) const {
  const AttributeDescriptor* descriptor = attributes ? attributes->FindDescriptor(id) : nullptr;
  if (!descriptor) return 1;
  // Compared as doubles, like the limits. With a range of 3 to 1000, a stored 0 gives 3 and 5000
  // gives 1000; a null container reads as 0 and so also ends at the nearest limit.
  const double value = GetInt(id);
  const double minimum = descriptor->GetMinimum();
  const double maximum = descriptor->GetMaximum();
  if (value < minimum) return static_cast<std::int32_t>(minimum);
  if (value > maximum) return static_cast<std::int32_t>(maximum);
  return static_cast<std::int32_t>(value);
}

double GeneratorValues::GetFloat(std::int32_t id) const {
  const double value = values ? values->GetFloat64(id) : 0.0;
  const AttributeDescriptor* descriptor = attributes ? attributes->FindDescriptor(id) : nullptr;
  // Tested before the limits because NaN fails both comparisons below and would be returned
  // unchanged.
  if (!std::isfinite(value)) {
    const Data* fallback = descriptor ? descriptor->Find(AttributeDescriptor::kKeyDefault) : nullptr;
    const double replacement = fallback ? fallback->GetFloat64() : 0.0;
    return std::isfinite(replacement) ? replacement : 0.0;
  }
  if (value < -kLargestValue) return -kLargestValue;
  if (value > kLargestValue) return kLargestValue;
  return value;
}

}  // namespace QEL
