#pragma once
// Base of the nodes whose visible content is a set of copies they make themselves: the
// copies are generated nodes of the compound, rebuilt from a source during its own
// evaluation. The compound draws and picks only its copies; its children are the inputs a
// user drops under it. Every state lives in attributes.
#include <cstdint>
#include <initializer_list>

#include "library/nodes/Node.h"

namespace QEL {

struct NoiseParameters;

class NodeCompound : public Node {
 public:
  static constexpr std::int32_t kClassId = 0x1B00;
  // The source of the instance and the arrays.
  static constexpr std::int32_t kSourceObjectId = 16;

  // The factory of class id 0x1B00; null when allocation fails.
  static BaseClass* NewObject();
  // The class has no template of its own: the callback only answers true.
  static bool BuildAttributeTemplate();
  // Made through the class registry by id, with the document set and Init run; null when
  // the class is not registered, its factory fails or Init fails.
  static Node* CreateOfClass(Document* document, std::int32_t classId);

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  std::int32_t GetClassIdMask() const override;
  std::int32_t GetClassLevel() const override;

  void CollectDependencies() override;
  // 1 adds 2 (the source changed: rebuild), 4 adds 1 (the source moved: re-place).
  void OnDependencyChanged(std::int32_t changeFlags) override;
  // The compound's own attributes only re-place the copies, never rebuild them.
  void InvalidateAttribute(std::int32_t attributeId) override;
  // A moved compound moves its copies.
  void SetChangeFlags(std::int32_t mask) override;

  bool IsGeometryAnimated() override;
  void EvaluateGeometry(bool rebuild) override;
  void RequestRegenerate(bool rebuild) override;
  bool IsCompound() const override;
  bool AcceptsChild(Node* node) override;
  // Sums over the copies.
  std::int32_t GetStatisticCount() override;
  std::int32_t GetVertexCount() override;
  std::int32_t GetFaceCount() override;
  std::int32_t GetEdgeCount() override;
  // Replaces the compound by a group of its copies under the same object id and returns
  // the group; the compound itself when the group cannot be made.
  Node* MakeEditable(HistoryCommand* command) override;
  bool Draw(ControlView3D* view) override;
  // Every hit on a copy becomes a hit on the compound.
  bool Pick(ControlView3D* view, PickResult* result, PickRequest* request) override;

  // The compound depends on the node and its whole subtree.
  virtual void AddSourceDependencies(Node* node);
  // The node the compound copies; null here.
  virtual Node* GetSourceObject();

 protected:
  // Whether the class container (level 0x300) holds animation keys.
  bool ClassContainerAnimated() const;
  // The class container from the template's defaults, the class presets over it.
  bool InitClassContainer(std::int32_t classId, const char16_t* templateName, std::int32_t level);
  // The container of the "Noise" template's defaults under the id of the class container.
  bool InitNoiseContainer(std::int32_t noiseId);
  // Noise parameters from the container under the id in the class container, all zero
  // without it; null when out of memory. The caller deletes them.
  NoiseParameters* NewNoiseParameters(std::int32_t noiseId) const;
  // The panel head of the instance and the arrays: name and visibility, the X-Form rows and the
  // source list. Null when out of memory.
  Dialog* BuildCompoundDialogHead(Window* window, Control* parent);
  static void AddEdits(Dialog& dialog, Control* parent, std::initializer_list<std::int32_t> attributeIds);
  // A new list of the definitions; null when out of memory.
  static SourceDefinitionList* NewDefinitions(std::initializer_list<SourceDefinition> definitions);
  // The list of copies for count placements: the existing copies reset to the source's
  // X-Form when they can be kept, else fresh copies. False when none could be made.
  bool PrepareCopies(std::int32_t count, Node* source, bool rebuild);
};

}  // namespace QEL
