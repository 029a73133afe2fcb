/*
 * Exercises the file dialog at three levels: parsing the filter string, building the arguments for
 * an outside chooser program, and running the dialog to its result. Most dialog runs take an
 * answer queued beforehand, so no chooser starts; one test puts a small script on the search path
 * instead, and another leaves no chooser to be found. Answers, environment variables and the
 * virtual screen are shared by the whole process, so what one test sets can reach the next unless
 * it is cleared or restored.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/mfc/FileDialog.h"
#include "platform/win32/Text.h"
#include "platform/win32/ui/VirtualScreen.h"

namespace {

constexpr DWORD kSystemFlags =
    OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_ENABLESIZING | OFN_DONTADDTORECENT;

// A scratch folder with one existing file, and answers queued for nobody else.
class MfcFileDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array is needed, because mkdtemp replaces the X characters in place with the name
    // it chose.
    char pattern[] = "/tmp/vantor-file-dialog-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    existing = folder + "/scene.vnt";
    std::ofstream(existing) << "x";
    // The queue belongs to the class and not to one dialog, so a leftover answer would be taken by
    // the next dialog that runs.
    CFileDialog::ClearAnswers();
  }
  void TearDown() override {
    CFileDialog::ClearAnswers();
    // rmdir removes only an empty folder, so each file a test may have made goes first. For files
    // that were not made unlink just fails, which does no harm.
    unlink(existing.c_str());
    unlink((folder + "/arguments").c_str());
    unlink((folder + "/zenity").c_str());
    rmdir(folder.c_str());
  }
  static std::u16string U(const std::string& text) { return Utf8ToUtf16(text.c_str()); }

  std::string folder;
  std::string existing;
};

TEST_F(MfcFileDialog, FiltersAreTextAndPatternPairsEndedByTheDoubleBar) {
  struct Case {
    const char16_t* filter;
    std::vector<std::pair<std::u16string, std::vector<std::u16string>>> expected;
  };
  // Each pair is a text and its patterns, split at semicolons with the spaces around them dropped:
  // "*.png; *.jpg;*.bmp" gives three patterns. A text with no pattern part gives no filter at all.
  const Case cases[] = {
      {u"Scenes (*.vnt)|*.vnt|All files (*.*)|*.*||",
       {{u"Scenes (*.vnt)", {u"*.vnt"}}, {u"All files (*.*)", {u"*.*"}}}},
      {u"Images|*.png; *.jpg;*.bmp||", {{u"Images", {u"*.png", u"*.jpg", u"*.bmp"}}}},
      // Nothing after the closing bars counts, and a missing closing pair is forgiven.
      {u"A|*.a||B|*.b||", {{u"A", {u"*.a"}}}},
      {u"A|*.a", {{u"A", {u"*.a"}}}},
      {u"Text without patterns", {}},
      {u"||", {}},
      {u"", {}},
  };
  for (const Case& test : cases) {
    std::vector<CFileDialog::Filter> filters = CFileDialog::ParseFilter(test.filter);
    // Fatal on a mismatch, because the loop below indexes the expected list by the size of the
    // parsed one.
    ASSERT_EQ(filters.size(), test.expected.size()) << Utf16ToUtf8(test.filter);
    for (std::size_t i = 0; i < filters.size(); ++i) {
      EXPECT_EQ(filters[i].text, test.expected[i].first);
      EXPECT_EQ(filters[i].patterns, test.expected[i].second);
    }
  }
  EXPECT_TRUE(CFileDialog::ParseFilter(nullptr).empty());
}

TEST_F(MfcFileDialog, ChooserArgumentsCarryTitleFolderAndFiltersAsSeparateArguments) {
  CFileDialog open(TRUE, u".*", nullptr, kSystemFlags, u"Scenes|*.vnt|Meshes|*.obj;*.fbx||");
  // Full of characters a shell would act on. They must come out unchanged, each argument being one
  // element of the list with no quoting added.
  std::u16string title = u"File select; $(touch /tmp/x) `y`";
  // The structure holds only a pointer, so the title and the start folder are kept in named
  // strings that outlive the calls below.
  open.m_ofn.lpstrTitle = title.c_str();
  std::u16string start = U(folder);
  open.m_ofn.lpstrInitialDir = start.c_str();
  // For zenity the folder gets a closing slash, and each filter is an argument of its own, with
  // "*.obj;*.fbx" rewritten as "*.obj *.fbx".
  EXPECT_EQ(open.ChooserArguments("zenity"),
            (std::vector<std::string>{"zenity", "--file-selection", "--title=File select; $(touch /tmp/x) `y`",
                                      "--filename=" + folder + "/", "--file-filter=Scenes | *.vnt",
                                      "--file-filter=Meshes | *.obj *.fbx"}));
  // For kdialog the order turns round: patterns come before the text, and all filters share one
  // argument, separated by line breaks.
  EXPECT_EQ(open.ChooserArguments("kdialog"),
            (std::vector<std::string>{"kdialog", "--title", "File select; $(touch /tmp/x) `y`", "--getopenfilename",
                                      folder, "*.vnt|Scenes\n*.obj *.fbx|Meshes"}));

  // Save dialogs; no initial folder gives none.
  CFileDialog save(FALSE, u"obj", nullptr, kSystemFlags | OFN_OVERWRITEPROMPT, u"Meshes|*.obj||");
  // OFN_OVERWRITEPROMPT shows up as --confirm-overwrite here, while the kdialog list below has no
  // argument for it.
  EXPECT_EQ(save.ChooserArguments("zenity"),
            (std::vector<std::string>{"zenity", "--file-selection", "--save", "--confirm-overwrite",
                                      "--file-filter=Meshes | *.obj"}));
  // The start folder is a positional argument for kdialog, so "." fills its place when none is
  // set; zenity simply gets no --filename.
  EXPECT_EQ(save.ChooserArguments("kdialog"),
            (std::vector<std::string>{"kdialog", "--getsavefilename", ".", "*.obj|Meshes"}));
}

TEST_F(MfcFileDialog, QueuedAnswersAreCheckedAsTheDialogWouldCheckThem) {
  struct Case {
    const char* what;
    BOOL open;
    const char16_t* extension;
    std::string answer;
    int result;
    std::string path;  // after the dialog
  };
  std::string missing = folder + "/missing.vnt";
  // A refused answer leaves the path at the "start" given to the constructor. Opening needs the
  // file itself to exist, saving only its folder. The default extension is added just to a name
  // without one: "mesh" with "obj" becomes "mesh.obj", while "mesh.fbx" stays as it is.
  const Case cases[] = {
      {"open an existing file", TRUE, u".*", existing, IDOK, existing},
      {"open a missing file", TRUE, u".*", missing, IDCANCEL, "start"},
      {"cancel", TRUE, u".*", "", IDCANCEL, "start"},
      {"save a new file", FALSE, u".*", missing, IDOK, missing},
      {"save without extension", FALSE, u"obj", folder + "/mesh", IDOK, folder + "/mesh.obj"},
      {"save with extension", FALSE, u".obj", folder + "/mesh.fbx", IDOK, folder + "/mesh.fbx"},
      {"save into a missing folder", FALSE, u"obj", folder + "/none/mesh.obj", IDCANCEL, "start"},
  };
  for (const Case& test : cases) {
    CFileDialog dialog(test.open, test.extension, u"start", kSystemFlags, u"All|*.*||");
    // Must be queued before DoModal, which takes the answer instead of starting a chooser.
    CFileDialog::QueueAnswer(U(test.answer));
    EXPECT_EQ(dialog.DoModal(), test.result) << test.what;
    EXPECT_EQ(dialog.GetPathName(), U(test.path)) << test.what;
  }
  // Extension, initial name and filter may all be null.
  CFileDialog dialog(TRUE, nullptr, nullptr, kSystemFlags, nullptr);
  CFileDialog::QueueAnswer(U(existing));
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.GetFileName(), u"scene.vnt");
  EXPECT_EQ(dialog.GetFileExt(), u"vnt");
  // The accepted path is also written back to the structure, for callers that read it there
  // instead of through the getters.
  EXPECT_EQ(std::u16string(dialog.m_ofn.lpstrFile), U(existing));
}

// The chooser asks about the name it answers; a name the default extension completes into an
// existing file is asked about by the dialog, with No as the default.
TEST_F(MfcFileDialog, ASaveOntoAnExistingFileTheChooserDidNotAskAboutAsksFirst) {
  struct Case {
    const char* what;
    DWORD flags;
    std::string answer;
    int key;  // 0: no box may show
    int result;
    std::string path;
  };
  // Has no extension, so the default "vnt" turns it into the path of the file made in SetUp. The
  // chooser would have seen only "scene", a name that does not exist.
  const std::string completed = folder + "/scene";
  const Case cases[] = {
      {"No", kSystemFlags | OFN_OVERWRITEPROMPT, completed, 'N', IDCANCEL, "start"},
      {"Enter takes the default No", kSystemFlags | OFN_OVERWRITEPROMPT, completed, VK_RETURN, IDCANCEL, "start"},
      {"Yes", kSystemFlags | OFN_OVERWRITEPROMPT, completed, 'Y', IDOK, existing},
      {"the chooser asked already", kSystemFlags | OFN_OVERWRITEPROMPT, existing, 0, IDOK, existing},
      {"a new file", kSystemFlags | OFN_OVERWRITEPROMPT, folder + "/other", 0, IDOK, folder + "/other.vnt"},
      {"no prompt asked for", kSystemFlags, completed, 0, IDOK, existing},
  };
  for (const Case& test : cases) {
    // Starts each case with a fresh screen, so that keys or boxes from the case before cannot
    // affect this one.
    VirtualScreen::Reset();
    CFileDialog dialog(FALSE, u"vnt", u"start", test.flags, u"Scenes|*.vnt||");
    CFileDialog::QueueAnswer(U(test.answer));
    VirtualScreen::StartRecording();
    if (test.key != 0) {
      // The key is queued before the dialog runs, because DoModal returns only after the box has
      // been answered.
      VirtualScreen::Key(test.key, true);
      VirtualScreen::Key(test.key, false);
    }
    EXPECT_EQ(dialog.DoModal(), test.result) << test.what;
    VirtualScreen::StopRecording();
    EXPECT_EQ(dialog.GetPathName(), U(test.path)) << test.what;
    const std::vector<std::u16string> boxes = VirtualScreen::RecordedBoxTexts();
    if (test.key != 0) {
      // The box names the completed file without its folder, and it appears exactly once.
      EXPECT_EQ(boxes, std::vector<std::u16string>{u"scene.vnt already exists.\nDo you want to replace it?"})
          << test.what;
    } else {
      EXPECT_TRUE(boxes.empty()) << test.what;
    }
  }
  std::ifstream kept(existing);
  std::string content;
  kept >> content;
  // Still the content from SetUp, even after the cases in which replacing the file was accepted.
  EXPECT_EQ(content, "x") << "the dialog itself writes nothing";
}

TEST_F(MfcFileDialog, TheChooserRunsWithoutAShellAndItsOutputIsTheAnswer) {
  // A stand-in chooser first on the search path: it records its arguments one a line and answers.
  std::string script = folder + "/zenity";
  {
    std::ofstream out(script);
    // "$@" in quotes keeps each argument whole, so a title with spaces still fills one line. The
    // script then fails if the answer variable is empty or unset, and otherwise prints it.
    out << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << folder << "/arguments\"\n"
        << "[ -n \"$VANTOR_TEST_ANSWER\" ] || exit 1\necho \"$VANTOR_TEST_ANSWER\"\n";
  }
  // Without the execute permission the search would not be able to run the script.
  chmod(script.c_str(), 0755);
  const char* oldPath = std::getenv("PATH");
  // The scratch folder goes in front, so this script wins over a zenity installed on the machine.
  std::string path = folder + ":" + (oldPath != nullptr ? oldPath : "");
  setenv("PATH", path.c_str(), 1);

  setenv("VANTOR_TEST_ANSWER", existing.c_str(), 1);
  CFileDialog dialog(TRUE, nullptr, nullptr, kSystemFlags, u"Scenes|*.vnt||");
  std::u16string title = u"it's \"quoted\" $HOME";
  dialog.m_ofn.lpstrTitle = title.c_str();
  // No answer is queued here, so DoModal really starts the program and reads the path from its
  // output.
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.GetPathName(), U(existing));
  std::ifstream recorded(folder + "/arguments");
  std::vector<std::string> lines;
  for (std::string line; std::getline(recorded, line);) lines.push_back(line);
  // The quotes and $HOME arrive as written, which they would not if a shell had read the command
  // line. The program's own name is missing because "$@" leaves it out.
  EXPECT_EQ(lines, (std::vector<std::string>{"--file-selection", "--title=it's \"quoted\" $HOME",
                                             "--file-filter=Scenes | *.vnt"}));

  // The chooser's cancel (a failing exit) leaves the dialog's path alone.
  unsetenv("VANTOR_TEST_ANSWER");
  CFileDialog cancelled(TRUE, nullptr, u"before", kSystemFlags, nullptr);
  EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
  EXPECT_EQ(cancelled.GetPathName(), u"before");
  setenv("PATH", oldPath != nullptr ? oldPath : "", 1);
}

TEST_F(MfcFileDialog, WithoutAChooserTheUserIsToldWhichPackageGivesOne) {
  VirtualScreen::Reset();
  const char* oldPath = std::getenv("PATH");
  // Copied into a string of its own, since changing the variable may invalidate the pointer that
  // getenv returned.
  const std::string saved = oldPath != nullptr ? oldPath : "";
  // The search path now holds just the scratch folder, which has no chooser in this test.
  setenv("PATH", folder.c_str(), 1);
  VirtualScreen::StartRecording();
  // The notice's OK.
  VirtualScreen::Key(VK_RETURN, true);
  // Both halves of the key press are queued before DoModal, so the notice finds its answer waiting
  // and cannot block the test.
  VirtualScreen::Key(VK_RETURN, false);
  CFileDialog dialog(FALSE, u"vnt", u"before", kSystemFlags, u"Scenes|*.vnt||");
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  const std::vector<MSG> recorded = VirtualScreen::StopRecording();
  setenv("PATH", saved.c_str(), 1);
  int answered = 0;
  // Adds 1 for each recorded press of Enter; the release is a different message and does not
  // count.
  for (const MSG& message : recorded) answered += message.message == WM_KEYDOWN && message.wParam == VK_RETURN;
  EXPECT_EQ(answered, 1) << "a box took the key";
  EXPECT_EQ(dialog.GetPathName(), u"before");
  const std::u16string notice = CFileDialog::kNoChooserText;
  EXPECT_NE(notice.find(u"zenity"), std::u16string::npos);
  EXPECT_NE(notice.find(u"kdialog"), std::u16string::npos);
}

}  // namespace
