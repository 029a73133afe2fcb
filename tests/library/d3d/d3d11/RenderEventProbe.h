#pragma once
// An event that notes when it runs and answers as told: what the view's sort, cull and draw
// loops are checked with.
#include <vector>

#include "library/d3d/d3d11/D3DRenderEvent.h"

namespace QEL::test {

class Probe : public D3DRenderEvent {
 public:
  Probe(std::vector<int>& order, int tag, bool result = true) : order(order), tag(tag), result(result) {}
  bool Execute(RenderContext&) override {
    order.push_back(tag);
    return result;
  }

 private:
  std::vector<int>& order;
  int tag;
  bool result;
};

}  // namespace QEL::test
