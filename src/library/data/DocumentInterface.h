#pragma once
// What the object model needs of a document: its object store, its undo history and the
// keys-added flag. The application's document class derives from this and supplies the
// members; the current document is the core object's (Services().GetCurrentDocument()).
#include <cstdint>

#include "library/data/WindowHost.h"

namespace QEL {

class BaseClass;
class ClassLibrary;
class CustomDataView;
class DataContainer;
class ManagerHistory;
class ManagerTool;

class Document : public WindowHost {
 public:
  // The Int32 document attribute holding the value handed to every object after a load.
  static constexpr std::int32_t kLoadedValueId = 0x1280;
  static constexpr std::int32_t kRootObjectId = 0x1000;
  static constexpr std::int32_t kCurrentFrameId = 0x1800;
  // The array of the document's view records.
  static constexpr std::int32_t kViewsId = 0x1100;

  virtual ClassLibrary* GetClassLibrary() = 0;
  virtual ManagerHistory* GetHistory() = 0;
  virtual DataContainer* GetAttributes() = 0;

  // The object id under the root-id attribute (0 when missing) and its object.
  virtual std::int32_t GetRootNodeId();
  virtual BaseClass* GetRootNode();
  virtual std::int32_t GetCurrentFrame();
  // The view record at the index of the views array; null outside it or for an item that
  // holds no view.
  virtual CustomDataView* GetView(std::int32_t index) const;
  // The environment that lights the scene and the material that draws surfaces naming none,
  // by the Int32 attributes under these ids: 0 when missing, null for ids naming nothing.
  static constexpr std::int32_t kActiveEnvironmentId = 0x1010;
  static constexpr std::int32_t kDefaultMaterialId = 0x1020;
  virtual std::int32_t GetActiveEnvironmentId() const;
  virtual BaseClass* GetActiveEnvironment() const;
  virtual BaseClass* GetDefaultMaterial() const;
  // Whether a value the user changes gets a key at the current frame; the scene document
  // keeps the mode.
  virtual bool IsAutoKeyOn() const { return false; }
  // Ends every scene edit: re-sorts and evaluates the scene, redraws the views and tells
  // the user interface that the structure changed. Here only the object part runs.
  virtual void FinishSceneEdit();
  virtual void RedrawViews();
  // Averages the selected nodes' world positions into the selection centre; answers
  // whether any node counted, so callers know if there is a centre to mark.
  virtual bool UpdateSelectionCenter(bool force);
  // A private copy that a worker thread evaluates: it sends nothing to the program's
  // listeners and leaves the user's selection centre alone.
  virtual bool IsPrivate() const;
  // The scene file the document was read from or saved to (for a private copy, that of the
  // document it was copied from); empty for a scene never saved.
  virtual String GetFilePath() const { return String(); }
  // The document's tools; null for a document without them.
  virtual ManagerTool* GetToolManager();
  // Whether the element under the cursor is highlighted: the general preference is on and
  // the current tool does not refuse it.
  virtual bool IsHoverHighlightActive();

  // Set when a track got its first key; the animation window clears it.
  bool GetKeysAdded() const { return keysAdded != 0; }
  void SetKeysAdded(bool value) { keysAdded = value ? 1 : 0; }

 private:
  std::uint8_t keysAdded = 0;
};

}  // namespace QEL
