#pragma once
// A user-interface font handle. The value is not stored: its owner makes the font again
// from its own attributes. Copies share the handle; the last holder deletes it.
#include <cstdint>

#include "library/data/CustomData.h"

struct HFONT__;

namespace QEL {

class CustomDataFont : public CustomData {
 public:
  static constexpr std::int32_t kClassId = 0x2100;

  static CustomData* Create();

  CustomDataFont() = default;
  ~CustomDataFont() override;

  String GetClassName() const override;
  std::int32_t GetClassId() const override { return kClassId; }
  void CopyFrom(const CustomData& source) override;
  CustomData* Clone() const override;

  HFONT__* GetHandle() const;
  // Takes the handle (null allowed); the previous one is released.
  bool SetHandle(HFONT__* handle);

 private:
  struct SharedHandle;

  void Release();

  SharedHandle* shared = nullptr;
};

}  // namespace QEL
