#pragma once
// What the browser, link and source-list tests share: a current document with its store
// and history, stand-in document classes (plain objects, a node, the texture kinds the link
// creates, one whose creation fails) and a window that records the notifications of its
// controls and answers their list and press queries.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ValueTesting.h"
#include "WindowFixture.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/BaseClass.h"
#include "library/data/ClassRegistry.h"
#include "library/data/HistoryCommand.h"
#include "library/data/Link.h"
#include "library/data/LinkRegistry.h"
#include "library/gui/Window.h"

namespace QEL::linktest {

constexpr std::int32_t kPlainClass = 0x4100;
constexpr std::int32_t kNodeClass = 0x1010;
constexpr std::int32_t kBitmapClass = 0x2010;
constexpr std::int32_t kCheckerClass = 0x2060;
constexpr std::int32_t kFailingClass = 0x2040;
constexpr std::int32_t kMaterialClass = 0x3010;
constexpr std::int32_t kLinkId = 0x4410;

template <std::int32_t kClassId>
class StandIn : public BaseClass {
 public:
  String GetClassName() const override { return u"StandIn"; }
  std::int32_t GetClassId() const override { return kClassId; }
  std::int32_t GetClassIdMask() const override { return 0xFFFF; }
  bool Init() override {
    if (!BaseClass::Init()) return false;
    // Textures keep their file in their second level, as the bitmap texture does.
    if ((kClassId & 0xF000) == 0x2000) GetAttributeTree()->SetContainer(0x200, new DataContainer(u"Texture", 0x200));
    return true;
  }
};

template <typename T>
BaseClass* Make() {
  return new T;
}

inline BaseClass* MakeNothing() { return nullptr; }

inline void RegisterClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterLinkKinds();
  RegisterClass(u"Plain", u"Plain", kPlainClass, -1, Make<StandIn<kPlainClass>>, nullptr);
  RegisterClass(u"Node", u"Node", kNodeClass, -1, Make<StandIn<kNodeClass>>, nullptr);
  RegisterClass(u"TextureBitmap", u"Bitmap Texture", kBitmapClass, 0x7000, Make<StandIn<kBitmapClass>>, nullptr);
  RegisterClass(u"TextureChecker", u"Checker Texture", kCheckerClass, 0x7001, Make<StandIn<kCheckerClass>>, nullptr);
  RegisterClass(u"TextureNoise", u"Noise Texture", kFailingClass, 0x7005, MakeNothing, nullptr);
  RegisterClass(u"Material", u"Material", kMaterialClass, 0x6000, Make<StandIn<kMaterialClass>>, nullptr);
}

// The link kinds find their template in the registry each time a link is made.
struct LinkTestServices final : ProgramServices {
  HashMap<AttributeTemplate>* GetTemplateRegistry() const override {
    static TemplateRegistry* const templates = new TemplateRegistry;
    return templates;
  }
  Document* GetCurrentDocument() const override { return document; }
  Document* document = nullptr;
};

// The current document for the whole test.
class CurrentDocument {
 public:
  CurrentDocument() : document(0) {
    services.document = &document;
    previous = AttachServices(&services);
    RegisterClasses();
  }
  ~CurrentDocument() { AttachServices(previous); }
  CurrentDocument(const CurrentDocument&) = delete;
  CurrentDocument& operator=(const CurrentDocument&) = delete;

  BaseClass* Add(std::int32_t classId) {
    BaseClass* object = CreateObjectOfClass(&document, nullptr, classId);
    if (object) document.GetClassLibrary()->AddObject(object, nullptr);
    return object;
  }
  // A new object whose attribute kLinkId holds an empty link of the kind.
  BaseClass* AddOwner(std::int32_t linkKind) {
    BaseClass* owner = Add(kPlainClass);
    owner->GetAttributeTree()->SetLink(kLinkId, CreateLink(nullptr, owner->GetObjectId(), linkKind));
    return owner;
  }
  std::vector<std::u16string> UndoLabels() {
    std::vector<std::u16string> labels;
    ManagerHistory* history = document.GetHistory();
    for (std::int32_t i = history->GetUndoCount() - 1; i >= 0; --i) {
      labels.emplace_back(history->GetUndo(i)->GetLabel().GetText());
    }
    return labels;
  }

  KeyDocument document;

 private:
  LinkTestServices services;
  const ProgramServices* previous = nullptr;
};

// Records what its controls tell it and answers as the test says. A value notification
// pushes one undo step, as a host's attribute snapshot does, after the test's own check.
struct RecordingWindow : Window {
  void ControlNotifyValue(Control*, String) override {
    log.push_back("value");
    if (onValue) onValue();
    if (document) document->GetHistory()->PushUndo(new HistoryCommand(String(u"Attribute change")));
  }
  void ControlNotifyChange(Control*) override { log.push_back("change"); }
  void ControlNotifyAction(Control* control, const ListAction& action) override {
    log.push_back("action");
    if (onAction) onAction(control, action);
  }
  bool GetListRows(Control* control) override { return onRows ? onRows(control) : false; }

  Document* document = nullptr;
  std::vector<std::string> log;
  std::function<void()> onValue;
  std::function<void(Control*, const ListAction&)> onAction;
  std::function<bool(Control*)> onRows;
};

}  // namespace QEL::linktest
