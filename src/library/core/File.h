#pragma once
// The file wrapper and the packed data-file container: a 20-byte header naming the kind of
// file (magic, version 1, compression 1, total size) followed by a compressed block.
#include <cstdint>
#include <cstdio>

#include "library/core/String.h"

namespace QEL {

class MemoryStream;

// The 32-bit magic whose little-endian bytes are the four characters in file order.
constexpr std::int32_t PackedMagic(const char (&name)[5]) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint8_t>(name[0])) |
                                   static_cast<std::uint32_t>(static_cast<std::uint8_t>(name[1])) << 8 |
                                   static_cast<std::uint32_t>(static_cast<std::uint8_t>(name[2])) << 16 |
                                   static_cast<std::uint32_t>(static_cast<std::uint8_t>(name[3])) << 24);
}

class File {
 public:
  enum Error : std::int32_t {
    ErrorNone = 0,
    ErrorOther = 1,
    ErrorMemory = 2,
    ErrorEmptyPath = 3,
    ErrorPathTooLong = 4,
    ErrorNotOpen = 5,
    ErrorAccessDenied = 6,
    ErrorNotFound = 7,
    ErrorExists = 8,
    ErrorInputOutput = 9,
    ErrorIsFolder = 10,
    ErrorTooManyFiles = 11,
    ErrorReadOnly = 12,
    ErrorTruncated = 13,
    ErrorMagic = 14,
    ErrorVersion = 15,
    ErrorInvalidArgument = 16,
  };
  enum Mode : std::int32_t { ModeRead = 0, ModeWrite = 1 };

  static constexpr std::int64_t kHeaderSize = 20;
  static constexpr std::uint32_t kVersion = 1;
  static constexpr std::uint32_t kCompressed = 1;

  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  // Opens "rb" (ModeRead) or "wb" (ModeWrite), closing a file already open.
  bool Open(const String& path, Mode mode);
  void Close();

  // The payload, decompressed when the header says so; release with MemoryStream::Destroy.
  // The file stays open until Close or destruction.
  MemoryStream* ReadPacked(const String& path, std::int32_t magic);
  // Writes beside the path and replaces the old file only once the new one is complete,
  // so a failed save leaves the previous file as it was.
  bool WritePacked(const String& path, const MemoryStream* stream, std::int32_t magic);
  // The whole file unchanged.
  MemoryStream* ReadAll(const String& path);
  // The bytes as the whole file, replacing an old file only once the new one is complete.
  bool WriteAll(const String& path, const void* bytes, std::int64_t count);

  bool Read(void* buffer, std::int64_t count);
  bool Write(const void* buffer, std::int64_t count);
  // Hands the buffered bytes to the system.
  bool Flush();
  // The low byte of every unit, then CR LF.
  bool WriteTextLine(const String& text);

  // A negative number takes the current errno (Windows-numbered); true only for 0.
  bool SetErrorFromErrno(std::int32_t errorNumber);

  std::int32_t GetError() const { return error; }
  bool IsOpen() const { return open; }
  const String& GetPath() const { return path; }
  std::int32_t GetMode() const { return mode; }

 private:
  bool Fail(std::int32_t code);
  std::int64_t TakeLength();

  std::FILE* handle = nullptr;
  bool open = false;
  String path;
  std::int32_t mode = ModeRead;
  std::int32_t error = ErrorNone;
};

// One-call forms through a temporary File; error, when given, receives its error code.
MemoryStream* ReadPackedFile(String path, std::int32_t magic, std::int32_t* error = nullptr);
bool WritePackedFile(String path, const MemoryStream* stream, std::int32_t magic, std::int32_t* error = nullptr);
MemoryStream* ReadWholeFile(String path, std::int32_t* error = nullptr);
bool WriteWholeFile(String path, const MemoryStream& stream, std::int32_t* error = nullptr);
bool FileExists(String path);

}  // namespace QEL
