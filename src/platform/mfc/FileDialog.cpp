/*
 * Shows a file dialog by running zenity or kdialog as a child process and reading the path it
 * prints. DoModal takes a queued answer or runs the chooser, then passes the path to Accept, which
 * completes and checks it, and to ConfirmReplace, which may ask about overwriting. The result
 * lives in path_, and m_ofn.lpstrFile points into that string, so code that changes path_ must
 * renew the pointer and nMaxFile. Title, folder, filter and flags are read from m_ofn when the
 * dialog runs, so callers can set them after construction.
 */
#include "platform/mfc/FileDialog.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <deque>

#include "platform/mfc/WinApp.h"
#include "platform/win32/Text.h"

// POSIX leaves this declaration to the program. It is passed on so that the chooser runs in the
// same environment, including its display settings.
extern char** environ;

namespace {

// One first-in, first-out queue shared by all dialogs; DoModal takes one entry per call.
std::deque<std::u16string>& Answers() {
  static std::deque<std::u16string> answers;
  return answers;
}

std::u16string Trim(const std::u16string& text) {
  std::size_t first = text.find_first_not_of(u' ');
  if (first == std::u16string::npos) return {};
  std::size_t last = text.find_last_not_of(u' ');
  return text.substr(first, last - first + 1);
}

std::string Utf8(const std::u16string& text) { return Utf16ToUtf8(text.c_str(), text.size()); }

// Follows symbolic links, so a link to nothing counts as missing. With directory false, anything
// at the path counts, not just a regular file.
bool Exists(const std::string& path, bool directory) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return false;
  return directory ? S_ISDIR(status.st_mode) : true;
}

// The program's path on PATH, or empty.
std::string FindProgram(const char* name) {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  // For "/usr/bin:/bin", 13 characters long, the folders end at 8 and 13; start then becomes 14
  // and the loop stops.
  while (start <= folders.size()) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    std::string folder = folders.substr(start, end - start);
    // An empty entry conventionally means the current folder; it is skipped, so a chooser is not
    // picked up from there.
    if (!folder.empty()) {
      std::string candidate = folder + "/" + name;
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    start = end + 1;
  }
  return {};
}

// Runs the chooser and reads the chosen path from its output; false when it was cancelled or failed.
bool RunChooser(const std::string& program, const std::vector<std::string>& arguments, std::string* chosen) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", 0, 0);
  // The actions run in the child in the order they are added: the write end must become standard
  // output before the original descriptors are closed.
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
  std::vector<char*> argv;
  // The pointers refer into arguments, which must stay unchanged until the spawn; the cast only
  // satisfies the signature, as posix_spawn does not write to the strings.
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  // Needs the full path from FindProgram, because posix_spawn does not search PATH. Failure comes
  // back as the return value, not through errno.
  int started = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its copy of the write end. While it stays open the read below never sees
  // the end of the output, and the loop would hang after the chooser has gone.
  close(pipeEnds[1]);
  if (started != 0) {
    close(pipeEnds[0]);
    return false;
  }
  std::string output;
  char buffer[4096];
  for (;;) {
    // Reads until the chooser closes its output, and only then waits for it; waiting first could
    // deadlock if the output filled the pipe. A read interrupted by a signal is repeated, any
    // other error ends the loop.
    ssize_t read = ::read(pipeEnds[0], buffer, sizeof buffer);
    if (read > 0) {
      output.append(buffer, static_cast<std::size_t>(read));
    } else if (read == 0 || errno != EINTR) {
      break;
    }
  }
  close(pipeEnds[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A non-zero exit, which is how the choosers report a cancel, and death by a signal both count
  // as no choice.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
  if (output.empty()) return false;
  *chosen = output;
  return true;
}

}  // namespace

// The two unnamed parameters, dialog size and style, are ignored. m_ofn points into this object's
// own strings, which is safe to rely on only because the class cannot be copied.
CFileDialog::CFileDialog(BOOL openFileDialog, LPCWSTR defaultExtension, LPCWSTR fileName, DWORD flags, LPCWSTR filter,
                         CWnd* parent, DWORD, BOOL)
    : open_(openFileDialog) {
  if (defaultExtension != nullptr) defaultExtension_ = defaultExtension;
  if (filter != nullptr) filterText_ = filter;
  if (fileName != nullptr) path_ = fileName;
  m_ofn.lStructSize = sizeof m_ofn;
  m_ofn.hwndOwner = parent != nullptr ? parent->m_hWnd : nullptr;
  m_ofn.lpstrFilter = filterText_.c_str();
  m_ofn.nFilterIndex = 1;
  m_ofn.lpstrFile = path_.data();
  // Room for the text and its terminator: "a.obj" gives 6.
  m_ofn.nMaxFile = static_cast<DWORD>(path_.size() + 1);
  m_ofn.Flags = flags | OFN_EXPLORER;
  m_ofn.lpstrDefExt = defaultExtension_.empty() ? nullptr : defaultExtension_.c_str();
}

CFileDialog::~CFileDialog() = default;

// "Models|*.obj; *.stl|All|*.*||" splits into Models, "*.obj; *.stl", All, "*.*" and two empty
// parts. The first four make two filters, the first with two trimmed patterns, and the empty pair
// ends the list.
std::vector<CFileDialog::Filter> CFileDialog::ParseFilter(LPCWSTR filter) {
  std::vector<Filter> filters;
  if (filter == nullptr) return filters;
  std::vector<std::u16string> parts;
  std::u16string part;
  for (const WCHAR* c = filter; *c != 0; ++c) {
    if (*c == u'|') {
      parts.push_back(part);
      part.clear();
    } else {
      part.push_back(*c);
    }
  }
  // The text after the last bar is a part too, so a filter without the closing bars keeps its last
  // pattern.
  parts.push_back(part);
  // Pairs of text and patterns, up to the first empty part: the closing "||".
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].empty() || parts[i + 1].empty()) break;
    Filter entry{parts[i], {}};
    std::size_t start = 0;
    const std::u16string& patterns = parts[i + 1];
    while (start <= patterns.size()) {
      std::size_t end = patterns.find(u';', start);
      if (end == std::u16string::npos) end = patterns.size();
      std::u16string pattern = Trim(patterns.substr(start, end - start));
      if (!pattern.empty()) entry.patterns.push_back(pattern);
      start = end + 1;
    }
    // A pair with nothing but blanks and semicolons as patterns is dropped, and parsing goes on
    // with the next.
    if (!entry.patterns.empty()) filters.push_back(entry);
  }
  return filters;
}

std::vector<std::string> CFileDialog::ChooserArguments(const std::string& program) const {
  std::vector<Filter> filters = ParseFilter(m_ofn.lpstrFilter);
  std::string title = m_ofn.lpstrTitle != nullptr ? Utf16ToUtf8(m_ofn.lpstrTitle) : std::string();
  std::string folder = m_ofn.lpstrInitialDir != nullptr ? Utf16ToUtf8(m_ofn.lpstrInitialDir) : std::string();
  std::vector<std::string> arguments{program};
  // Compares the bare name, so the caller must pass "kdialog" and not its full path; other names
  // get zenity's options.
  if (program == "kdialog") {
    if (!title.empty()) {
      arguments.push_back("--title");
      arguments.push_back(title);
    }
    arguments.push_back(open_ ? "--getopenfilename" : "--getsavefilename");
    // The start folder is a positional argument that comes before the filter list, so "." keeps
    // its place when no folder is set.
    arguments.push_back(folder.empty() ? "." : folder);
    std::string list;
    for (const Filter& filter : filters) {
      if (!list.empty()) list += "\n";
      // Patterns come first here, one filter per line: "*.obj *.stl|Models". The zenity form below
      // puts the text first: "Models | *.obj *.stl".
      for (std::size_t i = 0; i < filter.patterns.size(); ++i) list += (i > 0 ? " " : "") + Utf8(filter.patterns[i]);
      list += "|" + Utf8(filter.text);
    }
    if (!list.empty()) arguments.push_back(list);
    return arguments;
  }
  arguments.push_back("--file-selection");
  if (!open_) arguments.push_back("--save");
  if (!open_ && (m_ofn.Flags & OFN_OVERWRITEPROMPT) != 0) arguments.push_back("--confirm-overwrite");
  if (!title.empty()) arguments.push_back("--title=" + title);
  // A trailing separator opens the folder itself rather than choosing it as the file name.
  if (!folder.empty()) arguments.push_back("--filename=" + folder + (folder.back() == '/' ? "" : "/"));
  for (const Filter& filter : filters) {
    std::string entry = "--file-filter=" + Utf8(filter.text) + " |";
    for (const std::u16string& pattern : filter.patterns) entry += " " + Utf8(pattern);
    arguments.push_back(entry);
  }
  return arguments;
}

void CFileDialog::QueueAnswer(const std::u16string& path) { Answers().push_back(path); }
void CFileDialog::ClearAnswers() { Answers().clear(); }

int CFileDialog::DoModal() {
  std::u16string answer;
  if (!Answers().empty()) {
    answer = Answers().front();
    Answers().pop_front();
  } else {
    // The chooser is another program: a pointer grab kept by a menu here would take its clicks.
    CancelModeForModalLoop(nullptr);
    std::string chosen;
    bool found = false;
    for (const char* name : {"zenity", "kdialog"}) {
      std::string program = FindProgram(name);
      if (program.empty()) continue;
      found = true;
      if (RunChooser(program, ChooserArguments(name), &chosen)) answer = Utf8ToUtf16(chosen.c_str());
      // Only the first chooser found is run. If it fails or is cancelled, the answer stays empty
      // and the other is not tried.
      break;
    }
    // Otherwise the user would take the dialog that never came for a cancel of their own.
    if (!found) AfxMessageBox(kNoChooserText, MB_ICONERROR | MB_OK);
  }
  // Accept overwrites path_, so the old value is kept for the case that the user declines to
  // replace a file. When Accept itself refuses, path_ has not been touched.
  const std::u16string before = path_;
  if (answer.empty() || !Accept(answer)) return IDCANCEL;
  if (ConfirmReplace(answer)) return IDOK;
  path_ = before;
  m_ofn.lpstrFile = path_.data();
  m_ofn.nMaxFile = static_cast<DWORD>(path_.size() + 1);
  return IDCANCEL;
}

bool CFileDialog::ConfirmReplace(const std::u16string& answer) {
  // The chooser has asked about the name it answered; the extension added since makes another
  // file, about which nobody has asked yet.
  if (open_ || (m_ofn.Flags & OFN_OVERWRITEPROMPT) == 0 || answer == path_ || !Exists(Utf8(path_), false)) return true;
  // GetFileName reads path_, so this names the completed file and relies on Accept having run.
  // With default extension "obj", the answer "/tmp/part" leads to a question about part.obj if
  // that file exists.
  std::u16string question = GetFileName() + u" already exists.\nDo you want to replace it?";
  // No is the default button, and any result other than Yes keeps the existing file.
  return AfxMessageBox(question.c_str(), MB_ICONWARNING | MB_YESNO | MB_DEFBUTTON2) == IDYES;
}

bool CFileDialog::Accept(const std::u16string& chosen) {
  std::u16string path = chosen;
  std::size_t slash = path.find_last_of(u'/');
  std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
  // A path that ends in a slash names no file and is refused.
  if (name.empty()) return false;
  std::u16string extension = defaultExtension_;
  // Lets callers give the default extension as "obj" or ".obj" without ending up with two dots.
  if (!extension.empty() && extension.front() == u'.') extension.erase(0, 1);
  // A name typed without an extension gets the default one; a wildcard default adds nothing.
  if (!open_ && name.find(u'.') == std::u16string::npos && !extension.empty() && extension.find(u'*') == std::u16string::npos) {
    path += u"." + extension;
  }
  std::string bytes = Utf8(path);
  if (open_ && (m_ofn.Flags & OFN_FILEMUSTEXIST) != 0 && !Exists(bytes, false)) return false;
  if ((m_ofn.Flags & OFN_PATHMUSTEXIST) != 0) {
    // The maximum keeps the root: for "/part.obj" the slash is at 0, and one character, "/", is
    // taken instead of none. "/tmp/part.obj" gives "/tmp", and a bare name is checked against the
    // current folder.
    std::string folder = slash == std::u16string::npos ? std::string(".") : Utf8(path.substr(0, std::max<std::size_t>(slash, 1)));
    if (!Exists(folder, true)) return false;
  }
  // Stored only after the checks have passed, so a refused path leaves the earlier one in place.
  path_ = path;
  m_ofn.lpstrFile = path_.data();
  m_ofn.nMaxFile = static_cast<DWORD>(path_.size() + 1);
  return true;
}

std::u16string CFileDialog::GetFileName() const {
  std::size_t slash = path_.find_last_of(u'/');
  return slash == std::u16string::npos ? path_ : path_.substr(slash + 1);
}

// Searches the name alone, so a dot in a folder does not count. "part.tar.gz" gives "gz"; "part"
// and "part." both give an empty string.
std::u16string CFileDialog::GetFileExt() const {
  std::u16string name = GetFileName();
  std::size_t dot = name.find_last_of(u'.');
  return dot == std::u16string::npos ? std::u16string() : name.substr(dot + 1);
}
