/*
 * Draws a sheet of preview tiles from a sample scene and lets the user view it, save it as an
 * image or as packed data, and convert an HDR environment file. The constructor builds the value
 * container first and then the controls bound to it, so the zoom, the sheet kind and the finished
 * sheet are shared through that container. Generating runs inside the button's command: one sample
 * scene is restyled and rendered for each cell, the tiles are drawn onto a background, and the
 * reduced result is stored for the image view and both save commands. Rendering goes through a
 * replaceable function, with a Direct3D 11 engine as the default.
 */
#include "application/exchange/WindowHoloLensSelect.h"

#include <new>

#include "application/DocumentCommands.h"
#include "application/DocumentScene.h"
#include "application/Shortcut.h"
#include "application/exchange/HoloLensEnvironment.h"
#include "application/exchange/HoloLensSheet.h"
#include "library/core/MemoryStream.h"
#include "library/core/Messages.h"
#include "library/d3d/d3d11/D3D11Engine.h"
#include "library/d3d/d3d11/D3D11ViewBuffer.h"
#include "library/d3d/d3d11/D3DRenderEvent.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/ClassLibrary.h"
#include "library/data/CustomDataView.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/gui/ControlGroup.h"
#include "library/gui/ControlImageView.h"
#include "library/gui/Dialog.h"
#include "library/image/Bitmap.h"
#include "library/nodes/Node.h"
#include "library/view/ControlView3D.h"
#include "platform/win32/ui/Messages.h"
#include "platform/win32/ui/User.h"

namespace QEL {

namespace {

constexpr std::int32_t kScrolledGroupKind = 1;
constexpr std::int32_t kInnerGroupKind = 4;
constexpr std::int32_t kOuterGroupKind = 5;
constexpr std::int32_t kMinSize = 600;
constexpr std::int32_t kOpenFile = 1;
constexpr std::int32_t kSaveFile = 2;

// Passed by address to the dialog for the panel (0), the view section (1) and the action section
// (2). Being static they outlive a window, and two windows open at once share them.
std::uint8_t sectionStates[3] = {};

// The engine of one generation: an offscreen view of the sample scene through its first
// view record, the tile's size square.
class TileEngine {
 public:
  TileEngine() = default;
  TileEngine(const TileEngine&) = delete;
  TileEngine& operator=(const TileEngine&) = delete;
  // The view was made from the engine, so it goes first. After a failed Open some of the pointers
  // are still null, which delete accepts.
  ~TileEngine() {
    delete view;
    delete engine;
    delete camera;
  }

  // False when the engine cannot start: the tiles then stay empty.
  bool Open(SampleScene& scene, std::int32_t size) {
    // The view record is cloned because the attribute and the projection are changed below; the
    // scene's own record stays as it is. The clone also belongs to this object, whose destructor
    // runs after GenerateSheet has deleted the scene.
    const CustomDataView* first = scene.GetDocument()->GetView(0);
    camera = first ? static_cast<CustomDataView*>(first->Clone()) : nullptr;
    if (!camera) return false;
    engine = new (std::nothrow) D3D11Engine(D3D11Engine::kRenderEngineId);
    if (!engine || !engine->InitCommon()) return false;
    view = new (std::nothrow) D3D11ViewBuffer(engine, size, size, 1);
    if (!view || !view->GetTargetTexture()) return false;
    if (DataContainer* attributes = camera->GetAttributes()) attributes->SetInt32(0x1030, 1);
    camera->UpdateProjection(size, size);
    this->size = size;
    return true;
  }

  // Returns a new bitmap that the caller deletes, or null when a step fails. The passes share one
  // context and their order matters: the opening call, then the node tree drawn into the view
  // through the collector, then the shadow and reflection maps, and last the color pass that fills
  // the tile.
  Bitmap* Render(SampleScene& scene) {
    if (!view) return nullptr;
    DocumentScene* document = scene.GetDocument();
    RenderContext context{document, camera, engine, view};
    if (!view->RenderView(context)) return nullptr;
    ControlView3D collector;
    collector.SetD3DView(view);
    collector.SetDocument(document);
    collector.SetViewRecord(camera);
    collector.SetRect(0, 0, size, size);
    if (Node* root = Node::FromObject(document->GetRootNode())) root->Draw(&collector);
    view->RenderShadowMaps(context, D3DEngine::PassPlanarShadows);
    view->RenderReflectionMaps(context, D3DEngine::PassPlanarReflection);
    Bitmap* tile = Bitmap::CreateNew(RGBA8, size, size);
    if (tile && !view->RenderView(context, D3DEngine::PassColor, 0.0, tile)) {
      delete tile;
      tile = nullptr;
    }
    return tile;
  }

 private:
  CustomDataView* camera = nullptr;
  D3D11Engine* engine = nullptr;
  D3D11ViewBuffer* view = nullptr;
  std::int32_t size = 0;
};

// Adapts TileEngine to the TileRenderer signature. The size is ignored because Open has already
// fixed it for the engine.
Bitmap* RenderWithEngine(SampleScene& scene, std::int32_t, void* context) {
  return static_cast<TileEngine*>(context)->Render(scene);
}

}  // namespace

WindowHoloLensSelect::WindowHoloLensSelect() {
  SetTitle(GetString(kTitleId));
  SetHasTitleBar(false);
  SetHasWindowMenuBox(false);
  SetSizeLimits(kMinSize, kMinSize, -1, -1);
  CreateAttributes();
  CreateControls();
}

// The controls hold pointers to entries of values and the dialog was given the template, so the
// controls are removed before either is deleted.
WindowHoloLensSelect::~WindowHoloLensSelect() {
  UnregisterOpenWindow(this);
  RemoveControls(true);
  delete values;
  delete optionTemplate;
}

// The window is listed as open and redrawn even when the native window could not be made; only the
// result tells the caller.
bool WindowHoloLensSelect::Open() {
  const bool created =
      CreateTopLevel(kPlaceInWorkArea, GetTitle(), RectInt{100, 20, 1270, 600}, kClassId, false, false);
  RegisterOpenWindow(this);
  Redraw(u"WindowHoloLensSelect::WindowHoloLensSelect", kRedrawAll);
  return created;
}

void WindowHoloLensSelect::CreateAttributes() {
  optionTemplate = new (std::nothrow) AttributeTemplate(u"Undefined", -1);
  if (!optionTemplate) return;
  optionTemplate->AddFloat(kZoomId, 1.0, 0.1, 10.0, 0.1, 0.1);
  optionTemplate->AddColor(kColorId, Color{1.0, 1.0, 1.0, 1.0});
  optionTemplate->AddInt(kSheetKindId, 0, 0, 2);
  values = optionTemplate->CreateContainer();
  // The sheet has no entry in the template, so an empty one is set here, before CreateControls
  // looks it up to bind the image view.
  if (values) values->SetBitmap(kSheetId, nullptr);
}

void WindowHoloLensSelect::CreateControls() {
  imageGroup = new (std::nothrow) ControlGroup(this);
  if (imageGroup) {
    imageGroup->SetGroupKind(kInnerGroupKind);
    imageGroup->Bind(nullptr, nullptr, kImageGroupId, -1, kClassId);
    imageGroup->Create(0, 0, 380, -1, 0);
    AddControl(imageGroup);
  }
  imageView = new (std::nothrow) ControlImageView(this);
  if (imageView) {
    imageView->Bind(nullptr, values ? values->FindAny(kSheetId) : nullptr, kSheetId, -1, kClassId);
    imageView->SetZoomValue(values ? values->Find(kZoomId) : nullptr);
    AddControl(imageView);
    auto* row = imageGroup ? new (std::nothrow) GroupRow(nullptr, imageView) : nullptr;
    if (row) imageGroup->AddRow(row);
  }
  rootGroup = new (std::nothrow) ControlGroup(this);
  // Without the root group the window keeps only the image side: the settings and the buttons all
  // hang below this group.
  if (!rootGroup) return;
  rootGroup->SetGroupKind(kScrolledGroupKind);
  rootGroup->Bind(nullptr, nullptr, kRootGroupId, -1, kClassId);
  rootGroup->Create(0, 0, 100, 100, 0);
  AddControl(rootGroup);
  Dialog dialog(this);
  dialog.SetData(values, optionTemplate, kClassId);
  Control* panel = dialog.AddGroup(rootGroup, kPanelGroupId, kOuterGroupKind, &sectionStates[0]);
  Control* view = dialog.AddSection(panel, kViewSectionId, &sectionStates[1]);
  dialog.AddEdit(view, kZoomId, Dialog::kEditNumeric, 0, true, false);
  dialog.AddColor(view, kColorId);
  Control* actions = dialog.AddSection(panel, kActionSectionId, &sectionStates[2]);
  dialog.AddCombo(actions, kSheetKindId);
  for (std::int32_t id : {kGenerateId, kSaveImageId, kSaveDataId, kConvertId}) dialog.AddButton(actions, id);
  SetFocusControl(rootGroup);
}

void WindowHoloLensSelect::OnMessage(std::int32_t id, std::int64_t parameter) {
  Window::OnMessage(id, parameter);
  if (id == MESSAGE_UI_REBUILD) Redraw(u"WindowHoloLensSelect::MessageHandler", kRedrawAll);
  if (id == MESSAGE_UI_UPDATE) Redraw(u"WindowHoloLensSelect::MessageHandler", 0x10);
}

void WindowHoloLensSelect::ControlNotifyCommand(Control* control, std::int32_t argument) {
  // A null control maps to 0 and falls to the default case. The base class is told in every case,
  // after the command has finished.
  switch (control ? control->GetId() : 0) {
    case kGenerateId: GenerateSheet(); break;
    case kSaveImageId: SaveImage(); break;
    case kSaveDataId: SaveSheetData(); break;
    case kConvertId: ConvertEnvironment(); break;
    default: break;
  }
  Window::ControlNotifyCommand(control, argument);
}

void WindowHoloLensSelect::ControlNotifyChange(Control* control) {
  // The image view reads the zoom from the entry it was given in CreateControls, so a change only
  // needs the scaled picture rebuilt and then shown.
  if (control && control->GetId() == kZoomId && imageView) {
    imageView->RebuildScaled();
    imageView->Refresh();
  }
  Window::ControlNotifyChange(control);
}

void WindowHoloLensSelect::OnSize(std::int32_t width, std::int32_t height) {
  const std::int32_t top = GetClientArea().top;
  if (imageView) imageView->SetRect(8, 40, 0, height - 30);
  // The settings column keeps a fixed width of 494 and the image group takes the rest. At a width
  // of 1270 the image group spans 0 to 768 and the column 770 to 1264, leaving 6 at the right
  // edge.
  if (imageGroup) imageGroup->SetRect(0, top + 6, width - 502, imageGroup->GetHeight());
  if (rootGroup) rootGroup->SetRect(width - 500, top + 6, 494, height - top - 10);
  Window::OnSize(width, height);
}

// Replaces the built-in engine for later sheets; a null renderer brings it back. The context is
// only stored and handed to each call, so it must stay valid as long as the renderer is set.
void WindowHoloLensSelect::SetTileRenderer(TileRenderer renderer, void* context) {
  tileRenderer = renderer;
  tileContext = context;
}

// The stored sheet is replaced only at the very end, so a failure on the way leaves the previous
// one in place.
bool WindowHoloLensSelect::GenerateSheet() {
  const CornerMask mask;
  const std::int32_t kindNumber = values ? values->GetInt32(kSheetKindId) : 0;
  const SheetKind kind = SheetKind::Of(kindNumber);
  SampleScene* scene = SampleScene::Create(kindNumber);
  Bitmap* sheet = scene ? CreateSheetBackground(kind, mask) : nullptr;
  if (!sheet) {
    delete scene;
    ShowError(u"The preset sheet could not be made.");
    return false;
  }
  scene->GetDocument()->GetClassLibrary()->Update();
  TileEngine engine;
  TileRenderer renderer = tileRenderer;
  void* context = tileContext;
  // The engine is started only when no renderer was set. If it cannot start, renderer stays null,
  // every cell is drawn with a null tile, and the sheet still counts as made.
  if (!renderer) {
    renderer = engine.Open(*scene, kind.tileSize) ? RenderWithEngine : nullptr;
    context = &engine;
  }
  for (std::int32_t row = 0; row < kind.rows; ++row) {
    for (std::int32_t column = 0; column < kind.columns; ++column) {
      // The same scene serves all cells, so each look must be applied and the class library
      // updated before its tile is rendered.
      scene->Apply(TileLook::Of(kindNumber, row, column, kind.columns));
      scene->GetDocument()->GetClassLibrary()->Update();
      Bitmap* tile = renderer ? renderer(*scene, kind.tileSize, context) : nullptr;
      DrawTile(*sheet, kind, mask, row, column, tile);
      delete tile;
    }
  }
  delete scene;
  // The sheet is reduced in two halving steps, and only the second result is kept. A failed first
  // step leaves shown null, which the check below catches.
  Bitmap* half = sheet->CreateHalfSize();
  delete sheet;
  Bitmap* shown = half ? half->CreateHalfSize() : nullptr;
  delete half;
  if (!shown || !values) {
    delete shown;
    ShowError(u"The preset sheet could not be made.");
    return false;
  }
  values->SetBitmap(kSheetId, shown);
  if (imageView) {
    imageView->SetValue(0);
    imageView->Refresh();
  }
  return true;
}

void WindowHoloLensSelect::ConvertEnvironment() {
  String fileName;
  const String path =
      QEL::ShowFileDialog(kOpenFile, String(), u"HDR Files (*.hdr)|*.hdr|All Files (*.*)|*.*||", u".hdr",
                          u"File select", fileName);
  // An empty path means no file was chosen, which is not an error, so nothing is reported.
  if (path.IsEmpty()) return;
  String error;
  if (!ConvertEnvironmentImage(path, nullptr, &error)) ShowError(error);
}

void WindowHoloLensSelect::SaveImage() {
  const Bitmap* sheet = values ? values->GetBitmap(kSheetId) : nullptr;
  // There is nothing to save until a sheet has been generated. What is saved is the reduced sheet,
  // not the full-size one.
  if (!sheet) return;
  String fileName;
  const String path = QEL::ShowFileDialog(
      kSaveFile, String(),
      u"BMP Files (*.bmp)|*.bmp|GIF Files (*.gif)|*.gif|JPG Files (*.jpg)|*.jpg|JPEG Files (*.jpeg)|*.jpeg|PNG "
      u"Files (*.png)|*.png|TIF Files (*.tif)|*.tif|TIFF Files (*.tiff)|*.tiff|TGA Files (*.tga)|*.tga|All Files "
      u"(*.*)|*.*||",
      u".*", u"File select", fileName);
  if (path.IsEmpty()) return;
  if (!Bitmap::SaveToFile(path, *sheet)) ShowError(String(u"The sheet could not be saved to ") + path);
}

void WindowHoloLensSelect::SaveSheetData() {
  const Bitmap* sheet = values ? values->GetBitmap(kSheetId) : nullptr;
  if (!sheet) return;
  String fileName;
  const String path = QEL::ShowFileDialog(kSaveFile, String(), u"Data Files (*.data)|*.data|All Files (*.*)|*.*||",
                                          u".data", u"File select", fileName);
  if (path.IsEmpty()) return;
  MemoryStream stream;
  // The sheet is serialized to memory first; if that fails, the short circuit keeps
  // WritePackedFile from being called at all.
  if (!sheet->Write(stream) || !WritePackedFile(path, &stream, kEnvironmentDataMagic)) {
    ShowError(String(u"The sheet data could not be written to ") + path);
  }
}

void WindowHoloLensSelect::ShowError(const String& text) {
  // The box has no owner window, and the call returns only after the user has closed it.
  MessageBoxW(nullptr, text.GetText(), GetTitle().GetText(), MB_OK | MB_ICONERROR);
}

}  // namespace QEL
