#pragma once
// Every attribute template, custom-data kind, link kind and class the program registers at
// start-up, registered once for the fuzz targets that read whole scenes.
#include "application/ClassTable.h"
#include "application/DocumentScene.h"
#include "library/core/ProgramServices.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/ClassLibrary.h"
#include "library/data/ClassRegistry.h"
#include "library/data/CustomDataKinds.h"
#include "library/data/DataContainer.h"
#include "library/data/LinkRegistry.h"
#include "library/data/NodeQueries.h"
#include "library/data/Noise.h"
#include "library/geometry/GeometryKinds.h"
#include "library/image/fonts/FontLibrary.h"
#include "library/geometry/NodeSurfacePoly.h"
#include "library/nodes/Node.h"

namespace QEL::fuzz {

constexpr std::int32_t kRootClassId = 0x1F00;

struct SceneProgram final : ProgramServices {
  HashMap<AttributeTemplate>* GetTemplateRegistry() const override { return templates; }
  Document* GetCurrentDocument() const override { return currentDocument; }
  FontLibrary* GetFontLibrary() const override { return fonts; }
  HashMap<AttributeTemplate>* templates = nullptr;
  Document* currentDocument = nullptr;
  FontLibrary* fonts = nullptr;
};

inline SceneProgram& StartSceneProgram() {
  static SceneProgram program;
  static const bool registered = [] {
    AttachServices(&program);
    program.templates = new TemplateRegistry;
    // The text classes lay their glyphs out in the installed fonts, as the program does.
    program.fonts = new FontLibrary;
    RegisterCustomDataKinds(RegisterGeometryCustomData);
    RegisterLinkKinds();
    RegisterAllClasses();
    Noise::RegisterTemplate();
    NodeSurfacePoly::BuildCapsTemplate();
    AttachNodeQueries(&Node::GetObjectModelQueries());
    return true;
  }();
  (void)registered;
  return program;
}

// The document's defaults and the root that a scene's nodes hang under, as a new document
// starts; null when either cannot be made.
inline BaseClass* AddSceneRoot(DocumentScene& document) {
  BaseClass* root = document.InitDefaults() ? CreateObjectOfClass(&document, nullptr, kRootClassId) : nullptr;
  if (!root) return nullptr;
  document.GetClassLibrary()->AddObject(root, nullptr);
  document.GetAttributes()->SetInt32(DocumentScene::kRootNodeId, root->GetObjectId());
  return root;
}

}  // namespace QEL::fuzz
