#pragma once
// The schema of the attributes one class adds to its objects: per attribute id a
// descriptor with its default, limits, editing steps and whether it is animated. From it
// an object's attribute group is made with every default filled in.
#include <cstdint>

#include "library/core/String.h"
#include "library/data/DataContainer.h"
#include "library/data/IdTree.h"

namespace QEL {

struct Color;
struct Matrix;
struct Vector;

// The descriptor's properties are attribute values of its own container.
class AttributeDescriptor : public DataContainer {
 public:
  static constexpr std::int32_t kKeyName = 0x1000;
  static constexpr std::int32_t kKeyMinimum = 0x1100;
  static constexpr std::int32_t kKeyMaximum = 0x1110;
  static constexpr std::int32_t kKeyDefault = 0x1120;
  static constexpr std::int32_t kKeyDragStep = 0x1210;
  static constexpr std::int32_t kKeyWheelStep = 0x1220;
  static constexpr std::int32_t kKey4880 = 0x1310;
  static constexpr std::int32_t kKey4896 = 0x1320;
  static constexpr std::int32_t kKey4912 = 0x1330;
  static constexpr std::int32_t kKeyAnimatable = 0x1400;

  explicit AttributeDescriptor(std::int32_t attributeId);

  // A shared empty String when missing or of another kind.
  const String& GetName() const;
  double GetMinimum() const;
  double GetMaximum() const;
  // A new copy of the default; a Null value when there is none; null when allocation fails.
  Data* GetDefault() const;
  double GetDragStep() const;
  double GetWheelStep() const;
  double GetFloat4880() const;
  double GetFloat4896() const;
  double GetFloat4912() const;
  bool IsAnimatable() const;

  std::int32_t GetId() const { return attributeId; }
  void SetId(std::int32_t id) { attributeId = id; }

 private:
  std::int32_t attributeId;
};

class AttributeTemplate {
 public:
  AttributeTemplate(const String& name, std::int32_t classId);
  AttributeTemplate(const AttributeTemplate&) = delete;
  AttributeTemplate& operator=(const AttributeTemplate&) = delete;
  ~AttributeTemplate() = default;

  String GetName() const { return name; }
  std::int32_t GetClassId() const { return classId; }
  // Takes the descriptor; false for null or one already in the template.
  bool AddDescriptor(AttributeDescriptor* descriptor);
  // Null when it cannot be allocated.
  DataContainer* CreateContainer() const;
  void FillDefaults(DataContainer& container) const;
  const AttributeDescriptor* FindDescriptor(std::int32_t attributeId) const;
  const IdTree<AttributeDescriptor>& GetDescriptors() const { return descriptors; }

  // Builders; a negative id adds nothing. Limits and steps are stored as Float64.
  void AddBool(std::int32_t id, bool value);
  void AddInt(std::int32_t id, std::int32_t value, std::int32_t minimum, std::int32_t maximum);
  void AddFloat(std::int32_t id, double value, double minimum, double maximum, double dragStep, double wheelStep);
  void AddVector(std::int32_t id, const Vector& value, double minimum, double maximum, double dragStep,
                 double wheelStep);
  void AddMatrix(std::int32_t id, const Matrix& value);
  void AddColor(std::int32_t id, const Color& value);
  void AddString(std::int32_t id, String value);
  void AddAnimatedBool(String name, std::int32_t id, bool value);
  void AddAnimatedInt(String name, std::int32_t id, std::int32_t value, std::int32_t minimum, std::int32_t maximum,
                      double dragStep = 0.1, double wheelStep = 1.0);
  void AddAnimatedFloat(String name, std::int32_t id, double value, double minimum, double maximum, double dragStep,
                        double wheelStep);
  void AddAnimatedVector(String name, std::int32_t id, const Vector& value, double minimum, double maximum,
                         double dragStep, double wheelStep);
  void AddAnimatedColor(String name, std::int32_t id, const Color& value, double minimum = 0.0, double maximum = 1.0,
                        double dragStep = 0.01, double wheelStep = 0.01);

 private:
  AttributeDescriptor* NewDescriptor(std::int32_t id, const String* animatedName);
  void AddLimits(AttributeDescriptor& descriptor, double minimum, double maximum);
  void AddSteps(AttributeDescriptor& descriptor, double dragStep, double wheelStep);

  IdTree<AttributeDescriptor> descriptors;
  String name;
  std::int32_t classId;
};

}  // namespace QEL
