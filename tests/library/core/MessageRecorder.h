#pragma once
// A listener that keeps the id of every message it receives, in order.
#include <cstdint>
#include <vector>

#include "library/core/CoreClass.h"
#include "library/core/String.h"

namespace QEL::test {

class MessageRecorder : public CoreClass {
 public:
  String GetClassName() const override { return u"MessageRecorder"; }
  void OnMessage(std::int32_t id, std::int64_t) override { ids.push_back(id); }
  std::int32_t Count(std::int32_t id) const {
    std::int32_t n = 0;
    for (std::int32_t seen : ids) n += seen == id ? 1 : 0;
    return n;
  }
  std::vector<std::int32_t> ids;
};

}  // namespace QEL::test
