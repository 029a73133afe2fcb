// Repaints of a panel of ten link fields on the virtual screen, with a document of 100,000
// objects against the same panel with a document of 1,000 objects of the same classes, in the
// same run: repaints per second of both and their ratio, which should stay under 2. For
// comparison, the same with every field's list built at each repaint.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "HashedSchemeServices.h"
#include "library/core/ProgramServices.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/BaseClass.h"
#include "library/data/ClassLibrary.h"
#include "library/data/ClassRegistry.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/data/Link.h"
#include "library/data/LinkRegistry.h"
#include "library/data/ManagerHistory.h"
#include "library/gui/ControlLink.h"
#include "library/gui/Window.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/ui/VirtualScreen.h"

namespace {

using namespace QEL;

constexpr int kFields = 10;
constexpr std::int32_t kTextureClass = 0x2010;
constexpr std::int32_t kOwnerClass = 0x4100;
constexpr std::int32_t kLinkId = 0x4410;

// The class id is a template argument, so the texture and owner classes share one body and differ
// only in what GetClassId returns.
template <std::int32_t kClassId>
struct Object : BaseClass {
  String GetClassName() const override { return u"Object"; }
  std::int32_t GetClassId() const override { return kClassId; }
  std::int32_t GetClassIdMask() const override { return 0xFFFF; }
};

// Registration takes a plain function, so each class gets its own instantiation of this one; the
// new object passes to whoever calls it.
template <typename T>
BaseClass* Make() {
  return new T;
}

struct BenchDocument : Document {
  // Members are built in the order they are declared, not in the order of this list: attributes
  // and history already exist when library receives the pointer to the document. They also outlive
  // library when the document is destroyed.
  BenchDocument() : attributes(u"Document", 0), library(this) {}
  String GetClassName() const override { return u"BenchDocument"; }
  ClassLibrary* GetClassLibrary() override { return &library; }
  ManagerHistory* GetHistory() override { return &history; }
  DataContainer* GetAttributes() override { return &attributes; }
  DataContainer attributes;
  ManagerHistory history;
  ClassLibrary library;
};

struct Program final : ProgramServices {
  HashMap<AttributeTemplate>* GetTemplateRegistry() const override { return templates; }
  Document* GetCurrentDocument() const override { return document; }
  TemplateRegistry* templates = new TemplateRegistry;
  Document* document = nullptr;
};

// Attaching the services and registering the kinds and classes happens on the first call only.
// Later calls, from every panel and repaint, just return the same program.
Program& TheProgram() {
  static Program program;
  static bool registered = false;
  if (!registered) {
    registered = true;
    AttachServices(&program);
    RegisterLinkKinds();
    RegisterClass(u"Texture", u"Texture", kTextureClass, -1, Make<Object<kTextureClass>>, nullptr);
    RegisterClass(u"Owner", u"Owner", kOwnerClass, -1, Make<Object<kOwnerClass>>, nullptr);
  }
  return program;
}

// Made from a ready tree: numbering unique names one by one would look through the store.
BaseClass* AddObject(BenchDocument& document, std::int32_t classId, std::int32_t number) {
  ClassLibrary& library = document.library;
  auto* tree = new DataContainer(String(), -1);
  tree->SetString(BaseClass::kNameId, String(u"Object ") + String::FromIntDefault(number));
  // The id goes into the tree before the object is made from it, so the object has its own id from
  // the start and links can target it.
  tree->SetInt32(BaseClass::kObjectIdId, library.TakeNextObjectId());
  BaseClass* object = CreateObjectOfClass(&document, tree, classId);
  library.AddObject(object, nullptr);
  return object;
}

// The owners come first, their targets spread over the store; half of the rest are textures.
struct Panel {
  explicit Panel(std::int32_t objectCount) {
    Program& program = TheProgram();
    // There is one slot for the current document. A second panel takes it over from the first,
    // which is why Repaint sets it again.
    program.document = &document;
    std::vector<BaseClass*> owners;
    for (int i = 0; i < kFields; ++i) owners.push_back(AddObject(document, kOwnerClass, i));
    std::vector<BaseClass*> textures;
    for (std::int32_t i = kFields; i < objectCount; ++i) {
      // Odd numbers become textures and even ones owners. With 1,000 objects, numbers 10 to 999
      // give 495 textures; with 100,000 they give 49,995. At least 12 objects are needed for the
      // list of textures not to be empty, as the first odd number in the loop is 11.
      BaseClass* object = AddObject(document, i % 2 ? kTextureClass : kOwnerClass, i);
      if (i % 2) textures.push_back(object);
    }
    window = new Window;
    window->SetHasTitleBar(false);
    window->SetHasMenuRow(false);
    // Ten rows of 24 make the client area 240 high; each field is 18 high, which leaves a gap of 6
    // below it.
    window->CreatePopup(Window::kPlaceAsGiven, u"", RectInt{0, 0, 400, 24 * kFields}, 0);
    window->Show(true);
    for (int i = 0; i < kFields; ++i) {
      BaseClass* owner = owners[static_cast<std::size_t>(i)];
      Link* link = CreateLink(nullptr, owner->GetObjectId(), 0x7200);
      // Multiplying before dividing spreads the targets evenly. With 495 textures, field 1 gets
      // index 495 * 1 / 10 = 49 and field 9 gets 445, so the index stays below the size for all
      // ten fields.
      link->SetTarget(&document, textures[textures.size() * static_cast<std::size_t>(i) / kFields]->GetObjectId());
      // The link has to be in the owner's tree before SetData below, because the field is given
      // the entry that Find returns for this id.
      owner->GetAttributeTree()->SetLink(kLinkId, link);
      auto* field = new ControlLink(window);
      field->Create(0, 24 * i, 400, 18, 0);
      field->SetCreateMenuKind(ControlLink::kCreateMenuTextures);
      field->SetData(0, owner->GetAttributeTree()->Find(kLinkId));
      window->AddControl(field);
      fields.push_back(field);
    }
    // Pumped once at the end of the setup, so that work left over from creating the window is not
    // counted in the first timed repaint.
    VirtualScreen::Pump();
  }
  // The window goes first, in the body, while the document member still exists: its fields were
  // given entries from the trees of that document's objects.
  ~Panel() {
    delete window;
    TheProgram().document = nullptr;
  }
  // A copy would delete the same window twice, and its fields would still refer to the first
  // panel's document.
  Panel(const Panel&) = delete;
  Panel& operator=(const Panel&) = delete;

  void Repaint(bool buildLists) {
    // Both panels are alive at once and are measured in turn, so the slot may hold the other
    // panel's document at this point.
    TheProgram().document = &document;
    if (buildLists) {
      // Rebuilding happens inside the timed call, so its cost counts as part of each repaint.
      for (ControlLink* field : fields) field->RebuildItems();
    }
    window->Redraw(u"bench", Window::kRedrawAll);
  }

  BenchDocument document;
  Window* window = nullptr;
  // Plain pointers for RebuildItems; the panel deletes none of them itself, and they must not be
  // used once the window is gone.
  std::vector<ControlLink*> fields;
};

double RepaintsPerSecond(Panel& panel, bool buildLists) {
  using Clock = std::chrono::steady_clock;
  int repaints = 0;
  const auto start = Clock::now();
  double elapsed = 0.0;
  while (elapsed < 0.25 || repaints < 5) {
    panel.Repaint(buildLists);
    ++repaints;
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  }
  return repaints / elapsed;
}

void Measure(benchmark::State& state, bool buildLists) {
  CWinApp application(u"LinkPanelBench");
  VirtualScreen::Reset();
  QEL::HashedSchemeServices services;
  // Attached before the panels exist, since their constructors already create windows and
  // controls.
  AttachWindowServices(&services);
  {
    // The inner block ends both panels, and so deletes their windows, before the services are
    // detached and the screen is reset.
    Panel small(1000);
    Panel large(100000);
    double smallRate = 0.0;
    double largeRate = 0.0;
    for (auto _ : state) {
      smallRate = RepaintsPerSecond(small, buildLists);
      largeRate = RepaintsPerSecond(large, buildLists);
    }
    state.counters["repaints_per_s_1000"] = smallRate;
    state.counters["repaints_per_s_100000"] = largeRate;
    // Small over large, so growth of the cost with the document shows as a value above 1: 2,000
    // against 1,600 repaints per second gives 1.25.
    state.counters["ratio"] = smallRate / largeRate;
  }
  AttachWindowServices(nullptr);
  VirtualScreen::Reset();
}

void BM_LinkPanelRepaint(benchmark::State& state) { Measure(state, false); }
void BM_LinkPanelRepaintBuildingLists(benchmark::State& state) { Measure(state, true); }

// One iteration is enough because RepaintsPerSecond repeats the work itself. The time the
// framework prints covers both panels' loops together; the result is in the counters.
BENCHMARK(BM_LinkPanelRepaint)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinkPanelRepaintBuildingLists)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
