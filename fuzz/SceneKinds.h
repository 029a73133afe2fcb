#pragma once
// Every attribute template, custom-data kind, link kind and class the program registers at
// start-up, registered once for the fuzz targets that read whole scenes.
#include "application/ClassTable.h"
#include "library/core/ProgramServices.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/CustomDataKinds.h"
#include "library/data/NodeQueries.h"
#include "library/geometry/GeometryKinds.h"
#include "library/geometry/NodeSurfacePoly.h"
#include "library/nodes/Node.h"

namespace QEL::fuzz {

struct SceneProgram final : ProgramServices {
  HashMap<AttributeTemplate>* GetTemplateRegistry() const override { return templates; }
  Document* GetCurrentDocument() const override { return currentDocument; }
  HashMap<AttributeTemplate>* templates = nullptr;
  Document* currentDocument = nullptr;
};

inline SceneProgram& StartSceneProgram() {
  static SceneProgram program;
  static const bool registered = [] {
    AttachServices(&program);
    program.templates = new TemplateRegistry;
    RegisterCustomDataKinds(RegisterGeometryCustomData);
    RegisterAllClasses();
    NodeSurfacePoly::BuildCapsTemplate();
    AttachNodeQueries(&Node::GetObjectModelQueries());
    return true;
  }();
  (void)registered;
  return program;
}

}  // namespace QEL::fuzz
