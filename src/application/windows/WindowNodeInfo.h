#pragma once
// A floating window of four statistics of the scene: the attribute memory of the nodes,
// their number, and their vertex and face counts, for the selected nodes (mode 0) or for all
// nodes (mode 1). It counts again whenever the document changes.
#include <cstdint>

#include "library/gui/Window.h"

namespace QEL {

class AttributeTemplate;
class ControlGroup;
class DataContainer;

class WindowNodeInfo : public Window {
 public:
  static constexpr std::int32_t kClassId = 0x600;
  static constexpr std::int32_t kTitleId = 0x1010;
  static constexpr std::int32_t kMemoryId = 0x1100;
  static constexpr std::int32_t kNodesId = 0x1110;
  static constexpr std::int32_t kVerticesId = 0x1120;
  static constexpr std::int32_t kFacesId = 0x1130;
  static constexpr std::int32_t kSelectedNodes = 0;
  static constexpr std::int32_t kAllNodes = 1;

  explicit WindowNodeInfo(std::int32_t mode);
  ~WindowNodeInfo() override;

  String GetClassName() const override { return u"WindowNodeInfo"; }
  std::int32_t GetClassId() const override { return kClassId; }
  void OnMessage(std::int32_t id, std::int64_t parameter) override;
  void OnSize(std::int32_t width, std::int32_t height) override;

  // The memory sum is kept to what an int32 holds, never wrapped.
  void UpdateStatistics();
  std::int32_t GetStatistic(std::int32_t id) const;
  std::int32_t GetMode() const { return mode; }

 private:
  void CreateControls();

  std::int32_t mode;
  AttributeTemplate* statisticsTemplate = nullptr;
  DataContainer* statistics = nullptr;
  ControlGroup* root = nullptr;
};

}  // namespace QEL
