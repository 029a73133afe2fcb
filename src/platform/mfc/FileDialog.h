#pragma once
// The open and save file dialogs, shown by the desktop's own file chooser (zenity, else kdialog) run as a
// separate program with an argument vector. Tests queue the answers instead.
#include <string>
#include <vector>

#include "platform/mfc/Wnd.h"

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_EXPLORER = 0x00080000;
constexpr DWORD OFN_ENABLESIZING = 0x00800000;
constexpr DWORD OFN_DONTADDTORECENT = 0x02000000;

struct OPENFILENAMEW {
  DWORD lStructSize;
  HWND hwndOwner;
  LPCWSTR lpstrFilter;
  DWORD nFilterIndex;
  LPWSTR lpstrFile;
  DWORD nMaxFile;
  LPCWSTR lpstrInitialDir;
  LPCWSTR lpstrTitle;
  DWORD Flags;
  LPCWSTR lpstrDefExt;
};

class CFileDialog {
 public:
  struct Filter {
    std::u16string text;
    std::vector<std::u16string> patterns;  // "*.obj", "*.*" ...
  };

  // `filter` is "text|pattern;pattern|text|pattern||"; the text is what the chooser lists.
  CFileDialog(BOOL openFileDialog, LPCWSTR defaultExtension = nullptr, LPCWSTR fileName = nullptr,
              DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCWSTR filter = nullptr, CWnd* parent = nullptr,
              DWORD size = 0, BOOL vistaStyle = TRUE);
  virtual ~CFileDialog();
  CFileDialog(const CFileDialog&) = delete;
  CFileDialog& operator=(const CFileDialog&) = delete;

  // Shown when neither chooser is installed.
  static constexpr const char16_t* kNoChooserText =
      u"Files cannot be chosen: no file chooser is installed. Install the zenity package (or kdialog), "
      u"for example with \"apt-get install zenity\", and try again.";

  // IDOK with a path chosen, IDCANCEL when cancelled or when no chooser can be run; without a
  // chooser the user is told so first. A save with OFN_OVERWRITEPROMPT asks before it replaces
  // an existing file, through the chooser or, for a name the default extension completed, itself.
  virtual int DoModal();
  std::u16string GetPathName() const { return path_; }
  std::u16string GetFileName() const;
  std::u16string GetFileExt() const;

  static std::vector<Filter> ParseFilter(LPCWSTR filter);
  // The argument vector that shows this dialog through `program` ("zenity" or "kdialog").
  std::vector<std::string> ChooserArguments(const std::string& program) const;
  // The next DoModal answers with this path (empty: cancel) instead of running a chooser.
  static void QueueAnswer(const std::u16string& path);
  static void ClearAnswers();

  OPENFILENAMEW m_ofn{};

 private:
  bool Accept(const std::u16string& path);
  // With the overwrite prompt, asks before an existing file that the chooser did not ask about
  // is replaced; false when the user keeps it.
  bool ConfirmReplace(const std::u16string& answer);

  BOOL open_;
  std::u16string defaultExtension_;
  std::u16string filterText_;
  std::u16string path_;
};
