/*
 * Builds the attribute schema of a class and stamps containers out of it. The Add builders share
 * one path: NewDescriptor makes a descriptor, the builder writes the default and whichever limits
 * and steps apply into it as keyed values, and the local Add helper hands it to the id tree or
 * deletes it. CreateContainer then walks that tree through FillDefaults, copying each default into
 * a new container and creating tracks for animatable attributes. Descriptors therefore have to be
 * added before containers are made from the template; a container made earlier gains nothing from
 * later additions.
 */
#include "library/data/AttributeTemplate.h"

#include <new>

#include "library/core/Color.h"
#include "library/core/Matrix.h"
#include "library/core/Vector.h"

namespace QEL {

namespace {

double GetDouble(const DataContainer& keys, std::int32_t key) { return keys.GetFloat64(key); }

}  // namespace

// The attribute id is a plain member and not one of the keyed values, so it cannot collide with
// the kKey entries. The container part gets an empty name and -1 where CreateContainer passes a
// real class id.
AttributeDescriptor::AttributeDescriptor(std::int32_t id) : DataContainer(String(), -1), attributeId(id) {}

const String& AttributeDescriptor::GetName() const { return GetString(kKeyName); }
double AttributeDescriptor::GetMinimum() const { return GetDouble(*this, kKeyMinimum); }
double AttributeDescriptor::GetMaximum() const { return GetDouble(*this, kKeyMaximum); }
double AttributeDescriptor::GetDragStep() const { return GetDouble(*this, kKeyDragStep); }
double AttributeDescriptor::GetWheelStep() const { return GetDouble(*this, kKeyWheelStep); }
double AttributeDescriptor::GetFloat4880() const { return GetDouble(*this, kKey4880); }
double AttributeDescriptor::GetFloat4896() const { return GetDouble(*this, kKey4896); }
double AttributeDescriptor::GetFloat4912() const { return GetDouble(*this, kKey4912); }
bool AttributeDescriptor::IsAnimatable() const { return GetBool(kKeyAnimatable); }

// The caller owns the result and has to delete it. A missing default gives a Null value and not a
// null pointer, which lets FillDefaults read a null pointer as a failed allocation.
Data* AttributeDescriptor::GetDefault() const {
  const Data* value = Find(kKeyDefault);
  return value ? Data::CreateCopy(*value) : Data::CreateNull();
}

// The descriptor with id -1 given to the tree cannot clash with one from the builders, because
// NewDescriptor turns down negative ids.
AttributeTemplate::AttributeTemplate(const String& templateName, std::int32_t id)
    : descriptors(new (std::nothrow) AttributeDescriptor(-1)), name(templateName), classId(id) {}

// When this returns false the descriptor still belongs to the caller. That differs from the local
// Add helper used by the builders, which deletes what the tree refuses.
bool AttributeTemplate::AddDescriptor(AttributeDescriptor* descriptor) { return descriptors.Insert(descriptor); }

const AttributeDescriptor* AttributeTemplate::FindDescriptor(std::int32_t attributeId) const {
  return descriptors.Find(attributeId);
}

DataContainer* AttributeTemplate::CreateContainer() const {
  auto* container = new (std::nothrow) DataContainer(name, classId);
  if (!container) return nullptr;
  FillDefaults(*container);
  return container;
}

// Writes through SetData for each descriptor id, so it is meant for a fresh container: values set
// earlier under the same ids are not looked at or kept.
void AttributeTemplate::FillDefaults(DataContainer& container) const {
  Array<AttributeDescriptor*> all;
  descriptors.Collect(all);
  // The number of values is known up front, so space is requested once before the loop adds them
  // one by one.
  container.ReserveValues(all.GetCount());
  for (std::int32_t i = 0; i < all.GetCount(); ++i) {
    const AttributeDescriptor& descriptor = *all[i];
    const std::int32_t id = descriptor.GetId();
    Data* value = descriptor.GetDefault();
    // Only a failed allocation gives null here. That attribute is left out and the loop goes on
    // with the others, so a container can come back with fewer values than the template has
    // descriptors.
    if (!value) continue;
    container.SetData(id, *value);
    // GetDefault returned a new object owned by this loop. It must go before the continue below,
    // or attributes that are not animatable would leak it.
    delete value;
    if (!descriptor.IsAnimatable()) continue;
    // Tracks are created on the value looked up in the container, not on the temporary just
    // deleted, since only the stored one lives on with the object.
    if (Data* stored = container.Find(id)) stored->CreateTracks(descriptor);
  }
}

// The name pointer doubles as the animation switch: null gives a plain descriptor, while a
// non-null pointer sets the animatable flag and the name, even if the string is empty. The caller
// owns the result until Add takes it.
AttributeDescriptor* AttributeTemplate::NewDescriptor(std::int32_t id, const String* animatedName) {
  if (id < 0) return nullptr;
  auto* descriptor = new (std::nothrow) AttributeDescriptor(id);
  if (!descriptor) return nullptr;
  if (animatedName) {
    descriptor->SetBool(AttributeDescriptor::kKeyAnimatable, true);
    descriptor->SetString(AttributeDescriptor::kKeyName, *animatedName);
  }
  return descriptor;
}

// Both values are stored as given. Nothing here orders them or clamps the default into the range,
// so the caller has to pass a consistent set.
void AttributeTemplate::AddLimits(AttributeDescriptor& descriptor, double minimum, double maximum) {
  descriptor.SetFloat64(AttributeDescriptor::kKeyMinimum, minimum);
  descriptor.SetFloat64(AttributeDescriptor::kKeyMaximum, maximum);
}

void AttributeTemplate::AddSteps(AttributeDescriptor& descriptor, double dragStep, double wheelStep) {
  descriptor.SetFloat64(AttributeDescriptor::kKeyDragStep, dragStep);
  descriptor.SetFloat64(AttributeDescriptor::kKeyWheelStep, wheelStep);
}

namespace {

// Takes the descriptor into the template; one that is refused is deleted.
void Add(IdTree<AttributeDescriptor>& descriptors, AttributeDescriptor* descriptor) {
  // A refused descriptor has no other owner, so it is deleted. Builders call this last because the
  // descriptor may be gone when it returns.
  if (descriptor && !descriptors.Insert(descriptor)) delete descriptor;
}

}  // namespace

// The limits 0 and 1 cover the two states of the flag. No steps are stored.
void AttributeTemplate::AddBool(std::int32_t id, bool value) {
  AttributeDescriptor* descriptor = NewDescriptor(id, nullptr);
  if (!descriptor) return;
  descriptor->SetBool(AttributeDescriptor::kKeyDefault, value);
  AddLimits(*descriptor, 0.0, 1.0);
  Add(descriptors, descriptor);
}

// The int32 limits widen to double without loss, so 2147483647 is kept exactly. The steps are
// fixed at 0.1 for dragging and 1.0 for the wheel; AddAnimatedInt lets the caller choose them.
void AttributeTemplate::AddInt(std::int32_t id, std::int32_t value, std::int32_t minimum, std::int32_t maximum) {
  AttributeDescriptor* descriptor = NewDescriptor(id, nullptr);
  if (!descriptor) return;
  descriptor->SetInt32(AttributeDescriptor::kKeyDefault, value);
  AddLimits(*descriptor, minimum, maximum);
  AddSteps(*descriptor, 0.1, 1.0);
  Add(descriptors, descriptor);
}

void AttributeTemplate::AddFloat(std::int32_t id, double value, double minimum, double maximum, double dragStep,
                                 double wheelStep) {
  AttributeDescriptor* descriptor = NewDescriptor(id, nullptr);
  if (!descriptor) return;
  descriptor->SetFloat64(AttributeDescriptor::kKeyDefault, value);
  AddLimits(*descriptor, minimum, maximum);
  AddSteps(*descriptor, dragStep, wheelStep);
  Add(descriptors, descriptor);
}

// One minimum and maximum and one pair of steps are stored for the whole vector, not one per
// component.
void AttributeTemplate::AddVector(std::int32_t id, const Vector& value, double minimum, double maximum,
                                  double dragStep, double wheelStep) {
  AttributeDescriptor* descriptor = NewDescriptor(id, nullptr);
  if (!descriptor) return;
  descriptor->SetVector(AttributeDescriptor::kKeyDefault, value);
  AddLimits(*descriptor, minimum, maximum);
  AddSteps(*descriptor, dragStep, wheelStep);
  Add(descriptors, descriptor);
}

// Only the default is stored, so the limit and step keys stay absent from this descriptor.
void AttributeTemplate::AddMatrix(std::int32_t id, const Matrix& value) {
  AttributeDescriptor* descriptor = NewDescriptor(id, nullptr);
  if (!descriptor) return;
  descriptor->SetMatrix(AttributeDescriptor::kKeyDefault, value);
  Add(descriptors, descriptor);
}

// Stores no range or steps, unlike AddAnimatedColor, which writes both.
void AttributeTemplate::AddColor(std::int32_t id, const Color& value) {
  AttributeDescriptor* descriptor = NewDescriptor(id, nullptr);
  if (!descriptor) return;
  descriptor->SetColor(AttributeDescriptor::kKeyDefault, value);
  Add(descriptors, descriptor);
}

void AttributeTemplate::AddString(std::int32_t id, String value) {
  AttributeDescriptor* descriptor = NewDescriptor(id, nullptr);
  if (!descriptor) return;
  descriptor->SetString(AttributeDescriptor::kKeyDefault, value);
  Add(descriptors, descriptor);
}

// The address passed on is that of the by-value parameter, valid only during this call, so
// NewDescriptor has to read the name before it returns. The same holds for the other animated
// builders.
void AttributeTemplate::AddAnimatedBool(String trackName, std::int32_t id, bool value) {
  AttributeDescriptor* descriptor = NewDescriptor(id, &trackName);
  if (!descriptor) return;
  descriptor->SetBool(AttributeDescriptor::kKeyDefault, value);
  AddLimits(*descriptor, 0.0, 1.0);
  Add(descriptors, descriptor);
}

void AttributeTemplate::AddAnimatedInt(String trackName, std::int32_t id, std::int32_t value, std::int32_t minimum,
                                       std::int32_t maximum, double dragStep, double wheelStep) {
  AttributeDescriptor* descriptor = NewDescriptor(id, &trackName);
  if (!descriptor) return;
  descriptor->SetInt32(AttributeDescriptor::kKeyDefault, value);
  AddLimits(*descriptor, minimum, maximum);
  AddSteps(*descriptor, dragStep, wheelStep);
  Add(descriptors, descriptor);
}

void AttributeTemplate::AddAnimatedFloat(String trackName, std::int32_t id, double value, double minimum,
                                         double maximum, double dragStep, double wheelStep) {
  AttributeDescriptor* descriptor = NewDescriptor(id, &trackName);
  if (!descriptor) return;
  descriptor->SetFloat64(AttributeDescriptor::kKeyDefault, value);
  AddLimits(*descriptor, minimum, maximum);
  AddSteps(*descriptor, dragStep, wheelStep);
  Add(descriptors, descriptor);
}

void AttributeTemplate::AddAnimatedVector(String trackName, std::int32_t id, const Vector& value, double minimum,
                                          double maximum, double dragStep, double wheelStep) {
  AttributeDescriptor* descriptor = NewDescriptor(id, &trackName);
  if (!descriptor) return;
  descriptor->SetVector(AttributeDescriptor::kKeyDefault, value);
  AddLimits(*descriptor, minimum, maximum);
  AddSteps(*descriptor, dragStep, wheelStep);
  Add(descriptors, descriptor);
}

// As with vectors, a single range and a single pair of steps serve the whole color.
void AttributeTemplate::AddAnimatedColor(String trackName, std::int32_t id, const Color& value, double minimum,
                                         double maximum, double dragStep, double wheelStep) {
  AttributeDescriptor* descriptor = NewDescriptor(id, &trackName);
  if (!descriptor) return;
  descriptor->SetColor(AttributeDescriptor::kKeyDefault, value);
  AddLimits(*descriptor, minimum, maximum);
  AddSteps(*descriptor, dragStep, wheelStep);
  Add(descriptors, descriptor);
}

}  // namespace QEL
