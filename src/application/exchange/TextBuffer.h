#pragma once
// A whole text file in memory and the readers the OBJ and MTL parsers share: tokens, numbers
// and integers read from a position that never passes the end of the text.
#include <cstdint>

#include "library/core/String.h"

namespace QEL {

class MemoryStream;

class TextBuffer {
 public:
  // Lines of a read go to the log.
  using Log = void (*)(void* owner, const String& line);

  TextBuffer() = default;
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;
  ~TextBuffer();

  // Replaces the text by the whole file; false, the text left empty, when the file cannot be
  // opened or read in full, or does not fit 32-bit positions.
  bool ReadFile(const String& path, Log log, void* owner);
  // The text itself, for texts that come from memory.
  bool SetText(const char* text, std::int64_t size);
  void Clear();

  const char* GetBytes() const { return bytes; }
  std::int32_t GetLength() const { return length; }
  bool AtEnd(std::int32_t position) const { return position >= length; }
  char At(std::int32_t position) const { return position < length ? bytes[position] : '\0'; }

  // Up to the line end, blanks and all, with toLineEnd; else a run of bytes 0x21-0x7F,
  // blanks before it skipped with skipBlanks. Names are UTF-8.
  String ReadToken(std::int32_t& position, bool toLineEnd, bool skipBlanks) const;
  // True when the next bytes are exactly the word followed by a space (nothing consumed).
  bool StartsWith(std::int32_t position, const char* word) const;
  // The number reader of the formats: digits, one '.', '-' anywhere negates, 'E' an exponent
  // read the same way; stops before a line end; 0 when no digit comes before it.
  double ReadNumber(std::int32_t& position) const;
  // The same without fraction and exponent; false when no digit was seen.
  bool ReadInteger(std::int32_t& position, std::int32_t& value) const;
  // Past the rest of the line and the run of CR and LF bytes after it.
  void SkipLine(std::int32_t& position) const;
  void SkipLineEnds(std::int32_t& position) const;

 private:
  MemoryStream* storage = nullptr;
  const char* bytes = nullptr;
  std::int32_t length = 0;
};

}  // namespace QEL
