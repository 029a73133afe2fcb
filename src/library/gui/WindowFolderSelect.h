#pragma once
// The folder picker: a path edit, back, forward and up buttons, the places (the root, the
// home folder and the mounted local volumes) and the sub-folders of the current folder. The
// path edit's value is the result; SelectFolder runs the window modally for a browse button.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/String.h"
#include "library/gui/WindowPicker.h"

namespace QEL {

class AttributeTemplate;
class ControlButton;
class ControlEdit;
class ControlGroup;
class ControlList;
class Data;
class DataContainer;

class WindowFolderSelect : public WindowPicker {
 public:
  static constexpr std::int32_t kClassId = 0x3D0;
  static constexpr std::int32_t kPlacesId = 0x1010;
  static constexpr std::int32_t kFoldersId = 0x1020;
  static constexpr std::int32_t kPathId = 0x1100;
  static constexpr std::int32_t kBackId = 0x1110;
  static constexpr std::int32_t kForwardId = 0x1120;
  static constexpr std::int32_t kUpId = 0x1130;
  static constexpr std::int32_t kOkId = 0x1200;
  static constexpr std::int32_t kCancelId = 0x1210;

  struct PlaceEntry {
    String text;
    String path;  // with a trailing separator
  };
  struct FolderEntry {
    String name;
    bool isParent = false;
  };

  // Runs the picker on the path; true, with the chosen folder in the path, after OK. The
  // keyboard manager's focused window gets the focus back and is redrawn either way.
  static bool SelectFolder(String& path);

  // A folder that does not exist is replaced by the process's current folder.
  explicit WindowFolderSelect(String folder);
  ~WindowFolderSelect() override;

  String GetClassName() const override { return u"WindowFolderSelect"; }
  std::int32_t GetClassId() const override { return kClassId; }
  bool IsControlEnabled(Control* control) override;
  bool GetListColumns(Control* control) override;
  bool GetListRows(Control* control) override;
  void ControlNotifyCommand(Control* control, std::int32_t argument) override;
  void ControlNotifyChange(Control* control) override;
  void ControlNotifyAction(Control* control, const ListAction& action) override;
  void OnSize(std::int32_t width, std::int32_t height) override;

  // The path the edit shows, which is the result.
  String GetPath() const;
  const String& GetCurrent() const { return current; }
  std::int32_t GetPlaceCount() const { return places.GetCount(); }
  const PlaceEntry& GetPlace(std::int32_t index) const { return places[index]; }
  std::int32_t GetFolderCount() const { return folders.GetCount(); }
  const FolderEntry& GetFolder(std::int32_t index) const { return folders[index]; }
  std::int32_t GetBackCount() const { return backHistory.GetCount(); }
  std::int32_t GetForwardCount() const { return forwardHistory.GetCount(); }
  ControlList* GetPlacesList() const { return placesList; }
  ControlList* GetFolderList() const { return folderList; }
  ControlEdit* GetPathEdit() const { return pathEdit; }
  ControlButton* GetBackButton() const { return backButton; }
  ControlButton* GetForwardButton() const { return forwardButton; }
  ControlButton* GetUpButton() const { return upButton; }
  ControlButton* GetOkButton() const { return okButton; }
  ControlButton* GetCancelButton() const { return cancelButton; }

  // A file counts: the path exists when the file system has attributes for it.
  static bool PathExists(const String& path);
  // The sub-folders of a folder with ".." where the file system lists it, sorted by name with
  // A-Z folded; a name and its extensions are in no defined order. Empty for a missing folder.
  static void ListFolder(const String& folder, Array<FolderEntry>& out);
  // The fixed drives whose volume information reads, labelled by volume name.
  static void ListPlaces(Array<PlaceEntry>& out);

 private:
  void CreateValues();
  void BuildControls();
  void GoTo(const String& folder);
  void PushHistory(const String& folder);
  void SetPath(const String& path);
  // From one history to the other: the last element of `from` is the target.
  void StepHistory(Array<String>& from, Array<String>& to);

  ControlGroup* root = nullptr;
  ControlList* placesList = nullptr;
  ControlList* folderList = nullptr;
  ControlEdit* pathEdit = nullptr;
  ControlButton* backButton = nullptr;
  ControlButton* forwardButton = nullptr;
  ControlButton* upButton = nullptr;
  ControlButton* okButton = nullptr;
  ControlButton* cancelButton = nullptr;
  AttributeTemplate* attributes = nullptr;
  DataContainer* values = nullptr;
  Array<PlaceEntry> places;
  Array<FolderEntry> folders;
  Array<String> backHistory;
  Array<String> forwardHistory;
  String current;
};

}  // namespace QEL
