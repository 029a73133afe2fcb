/*
 * Answers drive, volume and folder-search calls from the mount table, the label links, the
 * block-device folder and the directories themselves. The mount table is read afresh whenever a
 * drive call needs it, so a newly mounted disk shows at the next call. Root paths are turned into
 * UTF-8 with a trailing '/', the form in which roots, the home folder and mount points are
 * compared. A folder search is a heap object: FindFirstFileW makes it and returns it as the
 * handle, FindNextFileW moves it on and FindClose deletes it.
 */
#include "platform/win32/Drives.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/win32/Files.h"
#include "platform/win32/KernelObject.h"
#include "platform/win32/Text.h"

namespace {

DriveSources& Sources() {
  static DriveSources sources;
  return sources;
}

struct MountEntry {
  std::string source;
  std::string folder;  // with a trailing '/'
  std::string type;
};

// Returns -1 for anything but a hex digit, which DecodeHex takes as "not an escape" and copies the
// text as it stands.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The mount table writes space, tab, newline and backslash as three octal digits.
std::string DecodeOctal(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size()) {
      const char a = text[i + 1], b = text[i + 2], c = text[i + 3];
      // The first digit stops at 3 so that the value fits a byte: "\377" is 255. "\040" gives 0 *
      // 64 + 4 * 8 + 0 = 32, a space.
      if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
        out += static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0'));
        i += 3;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// Label links write unsafe bytes as "\xNN".
std::string DecodeHex(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
      const int high = HexDigit(text[i + 2]), low = HexDigit(text[i + 3]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 3;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// An empty path becomes "/", so callers that must tell "no folder" from the root test for empty
// first.
std::string AsFolder(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

// An unreadable table gives an empty list, and a line with fewer than three fields is skipped. The
// fields are split at blanks before they are decoded; the other way round, a folder name with a
// space would break in two.
std::vector<MountEntry> ReadMountTable() {
  std::vector<MountEntry> entries;
  std::ifstream file(Sources().mountTable);
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    MountEntry entry;
    if (!(fields >> entry.source >> entry.folder >> entry.type)) continue;
    entry.source = DecodeOctal(entry.source);
    entry.folder = AsFolder(DecodeOctal(entry.folder));
    entries.push_back(entry);
  }
  return entries;
}

// HOME wins over the password database; the result is empty when neither names a folder.
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return AsFolder(home);
  const passwd* entry = getpwuid(getuid());
  return entry && entry->pw_dir && *entry->pw_dir ? AsFolder(entry->pw_dir) : std::string();
}

// Loop devices are left out although they live under /dev, so mounted image files are not listed
// as drives.
bool IsBlockDevice(const std::string& source) {
  return source.compare(0, 5, "/dev/") == 0 && source.compare(0, 9, "/dev/loop") != 0;
}

// The character after the prefix must be a '/' or the end: "/dev/shm/" is under "/dev",
// "/developer/" is not.
bool IsUnder(const std::string& folder, const char* top) {
  const std::size_t length = std::strlen(top);
  return folder.compare(0, length, top) == 0 && (folder.size() == length || folder[length] == '/');
}

bool IsNetworkType(const std::string& type) {
  static const char* const kTypes[] = {"nfs",  "nfs4", "cifs", "smb3",      "smbfs", "ncpfs", "afs",
                                       "ceph", "9p",   "davfs", "fuse.sshfs", "sshfs", "glusterfs",
                                       "fuse.glusterfs", "lustre", "gfs2", "ocfs2"};
  for (const char* known : kTypes)
    if (type == known) return true;
  return false;
}

// The last mount on a folder is the one that shows.
const MountEntry* FindMount(const std::vector<MountEntry>& entries, const std::string& folder) {
  const MountEntry* found = nullptr;
  for (const MountEntry& entry : entries)
    if (entry.folder == folder) found = &entry;
  return found;
}

// The device's own name under /dev: links such as /dev/disk/by-uuid/... resolve to it.
std::string DeviceName(const std::string& source) {
  char resolved[PATH_MAX];
  const std::string path = realpath(source.c_str(), resolved) ? std::string(resolved) : source;
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A missing file, or one that holds no number, counts as "no".
bool ReadsOne(const std::string& path) {
  std::ifstream file(path);
  int value = 0;
  return file >> value && value == 1;
}

// A partition has no flag of its own; its disk, the folder above it, has.
bool IsRemovable(const std::string& device) {
  const std::string folder = Sources().blockFolder + "/" + device;
  // The entries in /sys/class/block are links into the device tree, and the system resolves ".."
  // after following them: for sdb1 the second path reads the flag of sdb.
  return ReadsOne(folder + "/removable") || ReadsOne(folder + "/../removable");
}

// Searches the label links backwards: it compares the last part of each link's target with the
// device, so a link to "../../sda1" matches "sda1", and the decoded link name is the label. Empty
// when the folder cannot be opened or no link matches.
std::string LabelOf(const std::string& device) {
  DIR* folder = opendir(Sources().labelFolder.c_str());
  if (!folder) return std::string();
  std::string label;
  while (const dirent* entry = readdir(folder)) {
    if (entry->d_name[0] == '.') continue;
    char target[PATH_MAX];
    const std::string link = Sources().labelFolder + "/" + entry->d_name;
    const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    if (length <= 0) continue;
    // readlink writes no ending NUL, so the string is built from the returned length.
    const std::string name(target, static_cast<std::size_t>(length));
    const std::size_t slash = name.rfind('/');
    if ((slash == std::string::npos ? name : name.substr(slash + 1)) == device) {
      label = DecodeHex(entry->d_name);
      break;
    }
  }
  closedir(folder);
  return label;
}

// A null buffer or a size of 0 means the caller does not want the text, which counts as success.
// The size is in UTF-16 units and must cover the NUL: "Home" needs 5. Text that does not fit is
// not cut; the buffer stays untouched.
bool CopyOut(const std::string& text, LPWSTR buffer, DWORD size) {
  if (!buffer || size == 0) return true;
  const std::u16string wide = Utf8ToUtf16(text.c_str());
  if (wide.size() + 1 > size) return false;
  std::memcpy(buffer, wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
  return true;
}

// Accepts strict UTF-8 only. `least` is the smallest value that needs a sequence of the given
// length, so longer spellings fail: E0 80 80 decodes to 0, below 0x800. Surrogates and values
// above 0x10FFFF fail too.
bool IsValidUtf8(const char* text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  while (*s) {
    const unsigned c = *s;
    int extra = 0;
    std::uint32_t value = 0, least = 0;
    if (c < 0x80) {
      ++s;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1, value = c & 0x1F, least = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2, value = c & 0x0F, least = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3, value = c & 0x07, least = 0x10000;
    } else {
      return false;
    }
    ++s;
    for (int k = 0; k < extra; ++k, ++s) {
      // The ending NUL is no continuation byte either, so a sequence cut short stops here and
      // nothing past the end is read.
      if ((*s & 0xC0) != 0x80) return false;
      value = (value << 6) | (*s & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
  }
  return true;
}

// One open search. It owns the directory stream, whose position is the only progress it keeps, and
// closes it when deleted.
class FolderSearch final : public KernelObject {
 public:
  FolderSearch(DIR* folder, std::string pattern, bool isRoot)
      : folder(folder), pattern(static_cast<std::string&&>(pattern)), isRoot(isRoot) {}
  ~FolderSearch() override { closedir(folder); }
  DWORD Wait(DWORD) override { return 0; }

  // Moves to the next entry that passes all the filters and fills data; false at the end of the
  // folder, with data left as it was.
  bool Next(WIN32_FIND_DATAW* data) {
    while (const dirent* entry = readdir(folder)) {
      const char* name = entry->d_name;
      const bool dots = std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
      if (name[0] == '.' && !dots) continue;
      if (isRoot && std::strcmp(name, "..") == 0) continue;
      if (fnmatch(pattern.c_str(), name, 0) != 0) continue;
      if (!IsValidUtf8(name)) continue;
      struct stat info{};
      // Without AT_SYMLINK_NOFOLLOW this describes the target of a link, so a link to a folder
      // counts as a folder and a broken link is skipped.
      if (fstatat(dirfd(folder), name, &info, 0) != 0) continue;
      const std::u16string wide = Utf8ToUtf16(name);
      // cFileName holds MAX_PATH units including the NUL, so a longer name is skipped rather than
      // cut to one that would not open.
      if (wide.size() >= MAX_PATH) continue;
      Fill(data, wide, info);
      return true;
    }
    return false;
  }

 private:
  static void Fill(WIN32_FIND_DATAW* data, const std::u16string& name, const struct stat& info) {
    std::memset(data, 0, sizeof *data);
    data->dwFileAttributes = S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    // The size is split into two 32-bit halves: 5 GiB, 5368709120 bytes, gives high 1 and low
    // 1073741824. The times stay zero from the memset.
    const auto size = static_cast<ULONGLONG>(info.st_size);
    data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(size);
    std::memcpy(data->cFileName, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
  }

  DIR* folder;
  const std::string pattern;
  const bool isRoot;
};

}  // namespace

// Replaces all three paths at once for the calls that follow; the home folder is not among them
// and still comes from HomeFolder.
void SetDriveSources(const DriveSources& sources) { Sources() = sources; }

DWORD GetLogicalDriveStringsW(DWORD size, LPWSTR buffer) {
  std::vector<std::string> roots{"/"};
  const std::string home = HomeFolder();
  if (!home.empty() && home != "/") roots.push_back(home);
  for (const MountEntry& entry : ReadMountTable()) {
    if (!IsBlockDevice(entry.source)) continue;
    if (IsUnder(entry.folder, "/proc") || IsUnder(entry.folder, "/sys") || IsUnder(entry.folder, "/dev")) continue;
    bool repeated = false;
    // A device mounted on the root or home folder, or a folder mounted over twice, is listed once,
    // at its first place.
    for (const std::string& root : roots) repeated = repeated || root == entry.folder;
    if (!repeated) roots.push_back(entry.folder);
  }

  std::u16string list;
  for (const std::string& root : roots) {
    list += Utf8ToUtf16(root.c_str());
    list += u'\0';
  }
  // With the roots "/" and "/home/a/" the list is 2 + 9 = 11 units: a size of 12 is enough and
  // returns 11, while a smaller one returns 12 and writes nothing.
  if (!buffer || list.size() + 1 > size) return static_cast<DWORD>(list.size() + 1);
  std::memcpy(buffer, list.data(), list.size() * sizeof(WCHAR));
  buffer[list.size()] = u'\0';
  return static_cast<DWORD>(list.size());
}

// The order of the tests matters. The root and home folder are fixed without a look at the table,
// and the type names come before the device test, since network and memory mounts usually have no
// source under /dev and would end as DRIVE_UNKNOWN.
UINT GetDriveTypeW(LPCWSTR root) {
  if (!root || !*root) return DRIVE_NO_ROOT_DIR;
  const std::string folder = AsFolder(Utf16ToUtf8(root));
  if (folder == "/" || folder == HomeFolder()) return DRIVE_FIXED;
  const std::vector<MountEntry> entries = ReadMountTable();
  const MountEntry* mount = FindMount(entries, folder);
  if (!mount) return DRIVE_NO_ROOT_DIR;
  if (mount->type == "iso9660" || mount->type == "udf") return DRIVE_CDROM;
  if (IsNetworkType(mount->type)) return DRIVE_REMOTE;
  if (mount->type == "tmpfs" || mount->type == "ramfs") return DRIVE_RAMDISK;
  if (!IsBlockDevice(mount->source)) return DRIVE_UNKNOWN;
  return IsRemovable(DeviceName(mount->source)) ? DRIVE_REMOVABLE : DRIVE_FIXED;
}

BOOL GetVolumeInformationW(LPCWSTR root, LPWSTR volumeName, DWORD volumeNameSize, DWORD* serialNumber,
                           DWORD* maximumComponentLength, DWORD* fileSystemFlags, LPWSTR fileSystemName,
                           DWORD fileSystemNameSize) {
  if (!root || !*root) return FALSE;
  const std::string folder = AsFolder(Utf16ToUtf8(root));
  struct statvfs info{};
  // The folder must also be enterable: statvfs can succeed on a folder whose contents this user
  // may not reach.
  if (statvfs(folder.c_str(), &info) != 0 || access(folder.c_str(), X_OK) != 0) return FALSE;

  const std::vector<MountEntry> entries = ReadMountTable();
  const MountEntry* mount = FindMount(entries, folder);
  std::string label;
  // When the home folder is the root itself, the root keeps its own volume label.
  if (folder != "/" && folder == HomeFolder())
    label = "Home";
  else if (mount && IsBlockDevice(mount->source))
    label = LabelOf(DeviceName(mount->source));

  if (!CopyOut(label, volumeName, volumeNameSize)) return FALSE;
  if (!CopyOut(mount ? mount->type : std::string(), fileSystemName, fileSystemNameSize)) return FALSE;
  if (serialNumber) *serialNumber = static_cast<DWORD>(info.f_fsid);
  if (maximumComponentLength) *maximumComponentLength = static_cast<DWORD>(info.f_namemax);
  if (fileSystemFlags) *fileSystemFlags = 0;
  return TRUE;
}

HANDLE FindFirstFileW(LPCWSTR pattern, WIN32_FIND_DATAW* data) {
  if (!pattern || !data) return INVALID_HANDLE_VALUE;
  const std::string path = Utf16ToUtf8(pattern);
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string names = slash == std::string::npos ? path : path.substr(slash + 1);
  DIR* handle = opendir(folder.c_str());
  if (!handle) return INVALID_HANDLE_VALUE;
  char resolved[PATH_MAX];
  // Resolving the path also recognises other spellings of the root, such as "/home/../", so that
  // its ".." is hidden there too.
  const bool isRoot = realpath(folder.c_str(), resolved) && std::strcmp(resolved, "/") == 0;
  auto* search = new FolderSearch(handle, names.empty() ? "*" : names, isRoot);
  // The first match is read before the handle is given out, so a search without matches ends here
  // and leaves nothing to close.
  if (!search->Next(data)) {
    delete search;
    return INVALID_HANDLE_VALUE;
  }
  return search;
}

BOOL FindNextFileW(HANDLE search, WIN32_FIND_DATAW* data) {
  if (!search || search == INVALID_HANDLE_VALUE || !data) return FALSE;
  // The cast yields null for other kinds of kernel object, which makes the call fail instead of
  // reading them as a search.
  auto* folder = dynamic_cast<FolderSearch*>(KernelObject::FromHandle(search));
  return folder && folder->Next(data) ? TRUE : FALSE;
}

BOOL FindClose(HANDLE search) {
  if (!search || search == INVALID_HANDLE_VALUE) return FALSE;
  auto* folder = dynamic_cast<FolderSearch*>(KernelObject::FromHandle(search));
  if (!folder) return FALSE;
  // Deleting the search closes its directory; the handle must not be used again.
  delete folder;
  return TRUE;
}
