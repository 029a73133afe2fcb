#pragma once
// The text files the exporters write: lines collected in memory, one byte per character and
// CR LF after each, and written as the whole file at once, so that a failed write leaves the
// previous file as it was.
#include <cstdint>

#include "library/core/MemoryStream.h"
#include "library/core/String.h"

namespace QEL {

class TextLines {
 public:
  // False once any line could not be kept.
  bool Add(const String& line);
  // Lines already as bytes, each with its CR LF.
  bool AddBytes(const char* bytes, std::int64_t count);
  bool IsComplete() const { return complete; }
  // False when a line was lost, the path is empty or the file cannot be written.
  bool WriteFile(const String& path) const;
  const MemoryStream& GetStream() const { return stream; }

 private:
  MemoryStream stream;
  bool complete = true;
};

}  // namespace QEL
