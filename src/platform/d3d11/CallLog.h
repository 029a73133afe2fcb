#pragma once
// A record of the device and context calls, for tests: they assert on what a renderer hands
// the layer (descriptors, initial bytes, bound slots, draws) instead of reading pixels back.
// It is off by default and then costs one flag read per call. One log serves every device and
// thread of the process.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace D3D11Layer {

struct CallRecord {
  // The method name without its interface: "CreateBuffer", "PSSetShaderResources", "Draw".
  std::string name;
  // Numbers in argument order: slots, counts, formats, flags.
  std::vector<std::int64_t> values;
  // Interface pointers in argument order; for a creation, the object handed back comes last
  // (null when the call failed).
  std::vector<const void*> objects;
  // The descriptor the call was given, byte for byte.
  std::vector<std::uint8_t> desc;
  // Initial or uploaded bytes, viewport and clear values.
  std::vector<std::uint8_t> data;

  template <class T>
  T DescAs() const {
    T value{};
    std::memcpy(&value, desc.data(), desc.size() < sizeof value ? desc.size() : sizeof value);
    return value;
  }
  template <class T>
  T DataAt(std::size_t index) const {
    T value{};
    if ((index + 1) * sizeof value <= data.size()) std::memcpy(&value, data.data() + index * sizeof value, sizeof value);
    return value;
  }
  const void* Created() const { return objects.empty() ? nullptr : objects.back(); }
};

namespace CallLog {

void SetEnabled(bool on);
bool IsEnabled();
void Clear();
std::vector<CallRecord> Records();
// The records of one method, in call order.
std::vector<CallRecord> Find(const std::string& name);
void Add(CallRecord record);

}  // namespace CallLog

// Fills one record while a call runs and files it when the call returns, so early returns are
// logged too.
class LoggedCall {
 public:
  explicit LoggedCall(const char* name) : on(CallLog::IsEnabled()) {
    if (on) record.name = name;
  }
  LoggedCall(const char* prefix, const char* name) : on(CallLog::IsEnabled()) {
    if (on) record.name = std::string(prefix) + name;
  }
  LoggedCall(const LoggedCall&) = delete;
  LoggedCall& operator=(const LoggedCall&) = delete;
  ~LoggedCall();

  bool On() const { return on; }
  LoggedCall& Value(std::int64_t value) {
    if (on) record.values.push_back(value);
    return *this;
  }
  LoggedCall& Object(const void* object) {
    if (on) record.objects.push_back(object);
    return *this;
  }
  template <class T>
  LoggedCall& Objects(T* const* objects, std::uint32_t count) {
    for (std::uint32_t i = 0; on && i < count; ++i) record.objects.push_back(objects ? objects[i] : nullptr);
    return *this;
  }
  template <class T>
  LoggedCall& Desc(const T* desc) {
    if (on && desc) Bytes(record.desc, desc, sizeof *desc);
    return *this;
  }
  LoggedCall& DescBytes(const void* bytes, std::size_t size) {
    if (on && bytes) Bytes(record.desc, bytes, size);
    return *this;
  }
  LoggedCall& Data(const void* bytes, std::size_t size) {
    if (on && bytes) Bytes(record.data, bytes, size);
    return *this;
  }
  // The object the call hands back, read when the call returns.
  template <class T>
  LoggedCall& Output(T** out) {
    if (on) created = [out] { return static_cast<const void*>(out ? *out : nullptr); };
    return *this;
  }

 private:
  static void Bytes(std::vector<std::uint8_t>& to, const void* bytes, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    to.insert(to.end(), p, p + size);
  }

  bool on;
  CallRecord record;
  std::function<const void*()> created;
};

}  // namespace D3D11Layer
