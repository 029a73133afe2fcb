/*
 * Reads and writes whole files in two forms, plain bytes and a packed form with a checked header
 * and an optionally compressed payload, and also offers simple stepwise access. Each operation
 * leaves a result in the error field, which the free functions at the end copy out of a temporary
 * File object. Close resets that field, so the failure paths close first and record the error
 * afterwards. Whole-file writes do not go through the open handle: they build a temporary beside
 * the target and swap it in, then clear away temporaries left by processes that have ended.
 * Streams returned by the readers belong to the caller.
 */
#include "library/core/File.h"

#include <cstdlib>
#include <new>

#include "library/core/MemoryStream.h"
#include "platform/win32/Drives.h"
#include "platform/win32/FileCommit.h"
#include "platform/win32/Files.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/Text.h"
#include "platform/win32/Threads.h"

namespace QEL {

namespace {

// The four header fields alone take 20 bytes; a file shorter than this limit is reported as
// truncated before they are read.
constexpr std::int64_t kMinimumPackedLength = 32;

// Beside the target, so that the final rename stays within one file system; the process
// and thread make it private to this writer.
String TemporaryPathFor(const String& path) {
  // Process 12 and thread 7 saving a.vnt get a.vnt.12-7.tmp. TemporaryWriter parses this exact
  // form, so the two have to change together.
  String temporary = path;
  temporary.Append(String::FromWide(u"."));
  temporary.Append(String::FromInt(static_cast<std::int32_t>(GetCurrentProcessId()), 1, false));
  temporary.Append(String::FromWide(u"-"));
  temporary.Append(String::FromInt(static_cast<std::int32_t>(GetCurrentThreadId()), 1, false));
  temporary.Append(String::FromWide(u".tmp"));
  return temporary;
}

// The process that wrote a temporary of the file called name ("<name>.<pid>-<tid>.tmp");
// 0 for any other name.
DWORD TemporaryWriter(const String& entry, const String& name) {
  // For the name a.vnt and the entry a.vnt.12-7.tmp, first is 6 and end is 10; the digits before
  // the dash at 8 give process 12.
  const String prefix = name + u".";
  const std::int32_t first = prefix.GetLength(), end = entry.GetLength() - 4;
  // The length test comes first so that the slices after it stay within the entry.
  if (end <= first || !(entry.Mid(0, first) == prefix) || !(entry.Mid(end, 4) == String(u".tmp"))) return 0;
  std::uint64_t process = 0;
  std::int32_t dash = -1;
  for (std::int32_t i = first; i < end; ++i) {
    const char16_t unit = entry[i];
    // Accepts one dash, and only after at least one digit; a second dash falls through to the
    // refusal below.
    if (unit == u'-' && dash < 0 && i > first) {
      dash = i;
    } else if (unit < u'0' || unit > u'9') {
      return 0;
    } else if (dash < 0) {
      process = process * 10 + static_cast<std::uint64_t>(unit - u'0');
      // Checked after each digit, so a long run of digits cannot overflow the 64-bit sum either.
      if (process > 0xFFFFFFFFu) return 0;
    }
  }
  // There must be a digit after the dash too, or the name is not one of ours.
  return dash > first && dash < end - 1 ? static_cast<DWORD>(process) : 0;
}

// A save killed while it wrote leaves its temporary beside the file; the next save of the file
// removes those of processes that no longer run. This process's own are left alone: another
// of its threads may be saving the same file.
void RemoveStaleTemporaries(const String& path) {
  // Ends just behind the last slash, or at 0 for a bare name, which is then looked for in the
  // current folder.
  std::int32_t cut = path.GetLength();
  while (cut > 0 && path[cut - 1] != u'/') --cut;
  const String folder = cut > 0 ? path.Mid(0, cut) : String(u"./");
  const String name = path.Mid(cut, path.GetLength() - cut);
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + u"*.tmp").GetText(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const String entry = String::FromWide(found.cFileName);
    const DWORD writer = TemporaryWriter(entry, name);
    // In this loop form, continue still evaluates the condition, so the search moves on to the
    // next entry.
    if (writer == 0 || writer == GetCurrentProcessId()) continue;
    if (HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, writer)) {
      DWORD code = 0;
      // An ended process can still be opened while someone holds a handle to it, so its exit code
      // is asked for as well. A code that cannot be read counts as running, which keeps the file.
      const bool running = !GetExitCodeProcess(process, &code) || code == STILL_ACTIVE;
      CloseHandle(process);
      if (running) continue;
    }
    DeleteFileW((folder + entry).GetText());
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

}  // namespace

File::~File() { Close(); }

// An empty path is refused before Close, so a file already open stays open. Write mode empties an
// existing file.
bool File::Open(const String& filePath, Mode openMode) {
  if (filePath.IsEmpty()) return Fail(ErrorEmptyPath);
  Close();
  errno_t result = _wfopen_s(&handle, filePath.GetText(), openMode == ModeWrite ? u"wb" : u"rb");
  if (result != 0 || !handle) {
    handle = nullptr;
    // A missing handle without an error number is mapped to a general error, so that a failure
    // cannot look like success.
    SetErrorFromErrno(result != 0 ? result : WinErrno::OTHER);
    return false;
  }
  open = true;
  path = filePath;
  mode = openMode;
  error = ErrorNone;
  return true;
}

void File::Close() {
  if (handle) std::fclose(handle);
  handle = nullptr;
  open = false;
  // Clears the last error as well; an error meant for the caller has to be set after this call.
  error = ErrorNone;
}

// Checks the header against the magic, the version and the real file length before allocating
// anything for the payload. After success the handle stays open until the next Close or the
// destructor.
MemoryStream* File::ReadPacked(const String& filePath, std::int32_t magic) {
  if (!Open(filePath, ModeRead)) return nullptr;
  std::int64_t length = TakeLength();
  // A failed length query gives -1 and is caught here as well.
  if (length < kMinimumPackedLength) {
    Close();
    Fail(ErrorTruncated);
    return nullptr;
  }

  std::int32_t fileMagic = 0;
  std::uint32_t version = 0;
  std::uint32_t compression = 0;
  std::uint64_t totalSize = 0;
  // The reads stop at the first failure. Whatever error Read left is replaced by the truncated
  // code below.
  bool complete = Read(&fileMagic, 4) && Read(&version, 4) && Read(&compression, 4) && Read(&totalSize, 8);
  std::int32_t failure = ErrorNone;
  if (!complete) {
    failure = ErrorTruncated;
  } else if (fileMagic != magic) {
    failure = ErrorMagic;
  } else if (version > kVersion) {
    // Older versions are accepted; only one newer than this code knows is refused.
    failure = ErrorVersion;
  } else if (totalSize != static_cast<std::uint64_t>(length)) {
    // The stored size includes the header, so a file that was cut short or has bytes appended is
    // noticed.
    failure = ErrorTruncated;
  }
  if (failure != ErrorNone) {
    Close();
    Fail(failure);
    return nullptr;
  }

  std::int64_t payloadSize = length - kHeaderSize;
  if (payloadSize > MemoryStream::kMaxCapacity) {
    Close();
    Fail(ErrorMemory);
    return nullptr;
  }
  auto* payload = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(payloadSize)));
  if (!payload) {
    Close();
    Fail(ErrorMemory);
    return nullptr;
  }
  if (!Read(payload, payloadSize)) {
    std::free(payload);
    Close();
    Fail(ErrorOther);
    return nullptr;
  }
  // On success the stream takes over the buffer, so it is freed here only when no stream was made.
  MemoryStream* raw = MemoryStream::CreateOver(payload, payloadSize);
  if (!raw) {
    std::free(payload);
    Close();
    Fail(ErrorMemory);
    return nullptr;
  }
  if (compression != kCompressed) return raw;

  MemoryStream* content = new (std::nothrow) MemoryStream;
  bool inflated = content && content->Decompress(*raw);
  // The compressed stream is finished with whether or not decompression worked, so it is released
  // before the result is tested.
  raw->Destroy();
  // An empty payload after decompression counts as a failure too: no file is written that way
  // except from an empty stream, which no reader expects.
  if (!inflated || content->IsEmpty()) {
    if (content) content->Destroy();
    Close();
    Fail(ErrorMemory);
    return nullptr;
  }
  return content;
}

// Compresses first because the header carries the final size, then joins header and payload in
// memory so that the file is written in one go.
bool File::WritePacked(const String& filePath, const MemoryStream* stream, std::int32_t magic) {
  if (!stream) return Fail(ErrorInvalidArgument);
  if (filePath.IsEmpty()) return Fail(ErrorEmptyPath);
  Close();

  MemoryStream compressed;
  if (!compressed.Compress(*stream)) return Fail(ErrorMemory);
  MemoryStream packed;
  // Must count the header too, since ReadPacked compares this value with the length of the whole
  // file.
  std::uint64_t totalSize = static_cast<std::uint64_t>(compressed.GetSize() + kHeaderSize);
  bool built = packed.WriteInt32(magic) && packed.WriteUInt32(kVersion) && packed.WriteUInt32(kCompressed) &&
               packed.WriteUInt64(totalSize) && packed.Write(compressed.GetData(), compressed.GetSize());
  if (!built) return Fail(ErrorMemory);
  return WriteAll(filePath, packed.GetData(), packed.GetSize());
}

bool File::WriteAll(const String& filePath, const void* bytes, std::int64_t count) {
  if (filePath.IsEmpty()) return Fail(ErrorEmptyPath);
  // A null pointer is allowed with a count of 0, which writes an empty file.
  if (count < 0 || (count > 0 && !bytes)) return Fail(ErrorInvalidArgument);
  Close();
  path = filePath;
  // The old file is replaced only by a new one known to be complete on the disk.
  const String temporary = TemporaryPathFor(filePath);
  if (!ReplaceFileDurably(Utf16ToUtf8(filePath.GetText()), Utf16ToUtf8(temporary.GetText()), bytes,
                          static_cast<std::size_t>(count))) {
    // A negative number asks for the current errno. If that holds no error, the next line still
    // records one.
    SetErrorFromErrno(-1);
    if (error == ErrorNone) error = ErrorOther;
    return false;
  }
  // Runs only after the new file is in place, so a failed save removes nothing of earlier ones.
  RemoveStaleTemporaries(filePath);
  error = ErrorNone;
  return true;
}

MemoryStream* File::ReadAll(const String& filePath) {
  if (!Open(filePath, ModeRead)) return nullptr;
  std::int64_t length = TakeLength();
  if (length < 0) {
    Close();
    Fail(ErrorOther);
    return nullptr;
  }
  if (length > MemoryStream::kMaxCapacity) {
    Close();
    Fail(ErrorMemory);
    return nullptr;
  }
  // At least one byte is requested, because malloc may answer null for 0 and an empty file would
  // then look like a lack of memory.
  auto* buffer = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(length > 0 ? length : 1)));
  if (!buffer) {
    Close();
    Fail(ErrorMemory);
    return nullptr;
  }
  if (!Read(buffer, length)) {
    std::free(buffer);
    Close();
    Fail(ErrorOther);
    return nullptr;
  }
  // Closing before the stream is made keeps a later memory error from being cleared.
  Close();
  MemoryStream* stream = MemoryStream::CreateOver(buffer, length);
  if (!stream) {
    std::free(buffer);
    Fail(ErrorMemory);
  }
  return stream;
}

bool File::Read(void* buffer, std::int64_t count) {
  if (!open) return Fail(ErrorNotOpen);
  if (count < 0) return Fail(ErrorInvalidArgument);
  // A short read is a failure as well: the caller asked for bytes the file no longer has.
  if (count > 0 && std::fread(buffer, 1, static_cast<std::size_t>(count), handle) != static_cast<std::size_t>(count)) {
    return Fail(ErrorOther);
  }
  return true;
}

// Hands the C library's buffer to the system; it does not wait for the disk.
bool File::Flush() {
  if (!open) return Fail(ErrorNotOpen);
  return std::fflush(handle) == 0 || Fail(ErrorOther);
}

bool File::Write(const void* buffer, std::int64_t count) {
  if (!open) return Fail(ErrorNotOpen);
  if (count < 0) return Fail(ErrorInvalidArgument);
  if (count > 0 && std::fwrite(buffer, 1, static_cast<std::size_t>(count), handle) != static_cast<std::size_t>(count)) {
    return Fail(ErrorOther);
  }
  return true;
}

bool File::WriteTextLine(const String& text) {
  if (!open) return Fail(ErrorNotOpen);
  char* bytes = text.ToAnsi();
  // The converted text belongs to this method and is freed below whether or not the writes
  // succeed.
  if (!bytes) return Fail(ErrorMemory);
  bool written = Write(bytes, text.GetLength()) && Write("\r\n", 2);
  delete[] bytes;
  return written;
}

// Translates an error number into this class's codes and returns true only for 0. Numbers without
// a case become the general error.
bool File::SetErrorFromErrno(std::int32_t errorNumber) {
  if (errorNumber < 0) errorNumber = GetErrno();
  switch (errorNumber) {
    case 0: error = ErrorNone; break;
    case WinErrno::NAMETOOLONG: error = ErrorPathTooLong; break;
    case WinErrno::PERM:
    case WinErrno::ACCES: error = ErrorAccessDenied; break;
    case WinErrno::NOENT: error = ErrorNotFound; break;
    case WinErrno::EXIST: error = ErrorExists; break;
    case WinErrno::IO: error = ErrorInputOutput; break;
    case WinErrno::ISDIR: error = ErrorIsFolder; break;
    case WinErrno::NFILE:
    case WinErrno::MFILE: error = ErrorTooManyFiles; break;
    case WinErrno::ROFS: error = ErrorReadOnly; break;
    case WinErrno::INVAL: error = ErrorInvalidArgument; break;
    default: error = ErrorOther; break;
  }
  return error == ErrorNone;
}

// Returning false lets a bool method record its error and leave in one statement.
bool File::Fail(std::int32_t code) {
  error = code;
  return false;
}

// The length by seeking to the end and back, with 64-bit positions; -1 when that fails.
std::int64_t File::TakeLength() {
  if (_fseeki64(handle, 0, SEEK_END) != 0) return -1;
  std::int64_t length = _ftelli64(handle);
  // The position goes back to the start because the callers read from there next.
  if (_fseeki64(handle, 0, SEEK_SET) != 0) return -1;
  return length;
}

// The error is copied out before the local File object is destroyed; pass null when it is not
// wanted.
MemoryStream* ReadPackedFile(String path, std::int32_t magic, std::int32_t* error) {
  File file;
  MemoryStream* stream = file.ReadPacked(path, magic);
  if (error) *error = file.GetError();
  return stream;
}

bool WriteWholeFile(String path, const MemoryStream& stream, std::int32_t* error) {
  File file;
  bool written = file.WriteAll(path, stream.GetData(), stream.GetSize());
  if (error) *error = file.GetError();
  return written;
}

bool WritePackedFile(String path, const MemoryStream* stream, std::int32_t magic, std::int32_t* error) {
  File file;
  bool written = file.WritePacked(path, stream, magic);
  if (error) *error = file.GetError();
  return written;
}

MemoryStream* ReadWholeFile(String path, std::int32_t* error) {
  File file;
  MemoryStream* stream = file.ReadAll(path);
  if (error) *error = file.GetError();
  return stream;
}

// Tests by opening for reading, so a file that is present but cannot be opened gives false.
bool FileExists(String path) {
  if (path.IsEmpty()) return false;
  std::FILE* handle = nullptr;
  if (_wfopen_s(&handle, path.GetText(), u"rb") != 0 || !handle) return false;
  std::fclose(handle);
  return true;
}

}  // namespace QEL
