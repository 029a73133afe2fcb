#pragma once
// The set-ups the benchmarks share: a document of its own stores and the program services
// that make it current, for benchmarks that build scenes from registered classes; the
// classes every surface scene stands on; and the renderer's device for those that draw.
#include <benchmark/benchmark.h>

#include "library/core/ClassIds.h"
#include "library/core/ProgramServices.h"
#include "library/d3d/d3d11/D3D11Engine.h"
#include "library/d3d/d3d11/D3DResource.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/ClassLibrary.h"
#include "library/data/ClassRegistry.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/data/LinkRegistry.h"
#include "library/data/ManagerHistory.h"
#include "library/geometry/NodeSurface.h"
#include "library/geometry/NodeSurfacePoly.h"
#include "library/nodes/Node.h"
#include "PositionProgram.h"

class BenchDocument : public QEL::Document {
 public:
  BenchDocument() : attributes(u"Document", 0xA00), library(this) { attributes.SetInt32(kRootObjectId, -1); }
  QEL::String GetClassName() const override { return u"BenchDocument"; }
  QEL::ClassLibrary* GetClassLibrary() override { return &library; }
  QEL::ManagerHistory* GetHistory() override { return &history; }
  QEL::DataContainer* GetAttributes() override { return &attributes; }

 private:
  QEL::DataContainer attributes;
  QEL::ManagerHistory history;
  QEL::ClassLibrary library;
};

// Attaches itself on construction; the templates live as long as the program.
struct BenchProgram : QEL::ProgramServices {
  BenchProgram() { AttachServices(this); }
  QEL::TemplateRegistry* GetTemplateRegistry() const override { return templates; }
  QEL::Document* GetCurrentDocument() const override { return document; }
  QEL::FontLibrary* GetFontLibrary() const override { return fonts; }

  QEL::TemplateRegistry* templates = new QEL::TemplateRegistry;
  QEL::Document* document = nullptr;
  QEL::FontLibrary* fonts = nullptr;
};

// The program of the run; the first call registers the link kinds and then the benchmark's
// own classes.
inline BenchProgram& StartBenchProgram(void (*registerClasses)()) {
  static BenchProgram program;
  static const bool started = [registerClasses] {
    QEL::RegisterLinkKinds();
    registerClasses();
    return true;
  }();
  (void)started;
  return program;
}

// The plain node and the surface classes every poly surface class derives from.
inline void RegisterSurfaceBaseClasses() {
  using namespace QEL;
  RegisterClass(u"Node", u"Node", ClassId::Node, -1, Node::Create, Node::BuildAttributeTemplate);
  RegisterClass(u"NodeSurface", u"Surface", NodeSurface::kClassId, -1, NodeSurface::Create,
                NodeSurface::BuildAttributeTemplate);
  RegisterClass(u"NodeSurfacePoly", u"Poly Surface", NodeSurfacePoly::kClassId, -1, NodeSurfacePoly::Create,
                NodeSurfacePoly::BuildAttributeTemplate);
}

// The resource registry and the engine's device, and the program compiled on it when one is
// given; false, with the benchmark skipped, on a machine where either cannot be made.
inline bool StartBenchEngine(benchmark::State& state, QEL::D3D11Engine& engine, PositionProgram* program = nullptr,
                             const char* source = nullptr) {
  QEL::CreateD3DResourceRegistry();
  if (!engine.InitCommon()) {
    state.SkipWithError("no device");
    return false;
  }
  if (program && !program->Make(engine.GetDevice(), source)) {
    state.SkipWithError("no program");
    return false;
  }
  return true;
}
