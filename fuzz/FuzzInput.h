#pragma once
// What the fuzz targets share: the input as a stream at its start, or as a file on disk for
// the readers that take a path.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "library/core/MemoryStream.h"
#include "library/core/String.h"

namespace QEL::fuzz {

inline void Fill(MemoryStream& stream, const std::uint8_t* data, std::size_t size) {
  if (size > 0) stream.Write(data, static_cast<std::int64_t>(size));
  stream.SetPosition(0);
}

// The input read as one record of T, the way a value of T is read from a stream.
template <typename T, typename... Arguments>
void ReadRecord(const std::uint8_t* data, std::size_t size, Arguments... arguments) {
  MemoryStream stream;
  Fill(stream, data, size);
  T value(arguments...);
  value.Read(stream);
}

// The input written to a file of its own for the readers that take a path; removed again
// when the reader is done.
class InputFile {
 public:
  InputFile(const std::uint8_t* data, std::size_t size, const char* name)
      : path("/tmp/vantor-fuzz-" + std::to_string(::getpid()) + "-" + name) {
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
      if (size > 0) std::fwrite(data, 1, size, file);
      std::fclose(file);
    }
  }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile() { std::remove(path.c_str()); }

  String GetPath() const { return String::FromUtf8(path.c_str()); }

 private:
  std::string path;
};

}  // namespace QEL::fuzz
