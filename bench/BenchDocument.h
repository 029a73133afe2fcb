#pragma once
// A document of its own stores and the program services that make it current, for
// benchmarks that build scenes from registered classes.
#include "library/core/ProgramServices.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/ClassLibrary.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/data/LinkRegistry.h"
#include "library/data/ManagerHistory.h"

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

  QEL::TemplateRegistry* templates = new QEL::TemplateRegistry;
  QEL::Document* document = nullptr;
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
