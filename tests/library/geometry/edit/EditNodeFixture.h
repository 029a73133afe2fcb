#pragma once
// A scene document for the editable mesh node: the surface classes with the real edit
// class, the shared soft-selection settings (built here, as the tools' template callback
// will), a tool manager with a settable current tool, the attribute manager that binds the
// node, and a recorder of the messages the node sends.
#include <cstdint>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "../../nodes/NodeTestFixture.h"
#include "../SurfaceNodeClasses.h"
#include "../MeshFixtures.h"
#include "library/core/MessageDispatcher.h"
#include "library/core/Messages.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/NodeSurface.h"
#include "library/geometry/NodeSurfacePoly.h"
#include "library/geometry/NodeSurfacePolyEdit.h"
#include "support/AttributeManager.h"
#include "library/gui/ColorPicker.h"
#include "library/geometry/SoftSelectionSettings.h"
#include "library/tools/Tool.h"

namespace QEL::test {

class EditDocument : public SceneDocument {
 public:
  ManagerTool* GetToolManager() override { return &tools; }
  bool IsHoverHighlightActive() override { return hover; }

  ManagerTool tools;
  bool hover = false;
};

class MessageLog : public CoreClass {
 public:
  String GetClassName() const override { return u"MessageLog"; }
  void OnMessage(std::int32_t id, std::int64_t parameter) override { messages.emplace_back(id, parameter); }
  // The parameters sent with the id, oldest first.
  std::vector<std::int64_t> Of(std::int32_t id) const {
    std::vector<std::int64_t> values;
    for (const auto& message : messages) {
      if (message.first == id) values.push_back(message.second);
    }
    return values;
  }
  std::vector<std::pair<std::int32_t, std::int64_t>> messages;
};

inline void RegisterEditClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterSurfaceNodes();
  RegisterClass(u"NodeSurfacePolyEdit", u"Poly Edit", NodeSurfacePolyEdit::kClassId, 0x121F,
                NodeSurfacePolyEdit::New, NodeSurfacePolyEdit::BuildAttributeTemplate);
  NodeSurfacePoly::BuildCapsTemplate();
}

inline CustomDataSurfacePoly* Finished(CustomDataSurfacePoly* mesh) {
  MeshFixtures::Finish(*mesh);
  return mesh;
}

class EditNodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEditClasses();
    SoftSelectionSettings::Build();
    ColorPicker::ResetScript();
    TestProgram().currentDocument = &document;
    TestProgram().messages = &dispatcher;
    dispatcher.AddListener(&log);
    dispatcher.AddListener(&manager);
  }

  void TearDown() override {
    manager.Show(nullptr);
    dispatcher.RemoveListener(&manager);
    dispatcher.RemoveListener(&log);
    TestProgram().messages = nullptr;
    TestProgram().currentDocument = nullptr;
    SoftSelectionSettings::Release();
    if (DataContainer* options = NodeSurfacePolyEdit::GetEditOptions()) {
      for (std::int32_t id = NodeSurfacePolyEdit::kOptionVertexColorsId; id <= NodeSurfacePolyEdit::kOptionNoCullingId;
           id += 0x10) {
        options->SetBool(id, false);
      }
    }
  }

  // A new edit node holding the mesh, not yet shown.
  NodeSurfacePolyEdit* AddEditNode(CustomDataSurfacePoly* mesh) {
    auto* node = NodeSurfacePolyEdit::FromObject(document.Add(NodeSurfacePolyEdit::kClassId));
    if (!node) return nullptr;
    node->SetGeometry(mesh);
    node->EvaluateGeometry(false);
    return node;
  }

  // The node shown in the attribute manager in the component mode, so being edited.
  NodeSurfacePolyEdit* EditCube(std::int32_t mode) {
    SetMode(mode);
    NodeSurfacePolyEdit* node = AddEditNode(Finished(MeshFixtures::Cube()));
    manager.Show(node);
    return node;
  }

  // What the document's mode commands do: the attribute, then the manager rebuilds.
  void SwitchMode(std::int32_t mode) {
    SetMode(mode);
    dispatcher.Send(u"CommandHandler", MESSAGE_UI_MANAGER_ATTRIBUTES_REBUILD, 0);
  }

  void SetMode(std::int32_t mode) {
    document.GetAttributes()->SetInt32(NodeSurfacePolyEdit::kDocumentSelectionModeId, mode);
  }

  std::int32_t DocumentInt(std::int32_t id) { return document.GetAttributes()->GetInt32(id); }
  bool DocumentBool(std::int32_t id) { return document.GetAttributes()->GetBool(id); }
  ManagerHistory& History() { return *document.GetHistory(); }
  String NewestLabel() {
    HistoryCommand* newest = History().GetUndo(0);
    return newest ? newest->GetLabel() : String(u"<none>");
  }

  static void SelectVertices(CustomDataSurfacePoly& mesh, std::initializer_list<int> indices) {
    for (int i : indices) mesh.GetVertices()[i].flags |= MeshFlags::kSelected;
  }
  static void SelectFaces(CustomDataSurfacePoly& mesh, std::initializer_list<int> indices) {
    for (int i : indices) mesh.GetFaces()[i].flags |= MeshFlags::kSelected;
  }

  EditDocument document;
  MessageDispatcher dispatcher;
  MessageLog log;
  AttributeManager manager;
};

}  // namespace QEL::test
