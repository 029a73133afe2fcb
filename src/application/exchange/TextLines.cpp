/*
 * Collects lines as bytes in a memory stream and hands the whole stream to the file writer at the
 * end. One failed write clears a flag that stays cleared, and WriteFile then refuses.
 */
#include "application/exchange/TextLines.h"

#include <string>

#include "library/core/File.h"

namespace QEL {

bool TextLines::Add(const String& line) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(line.GetLength()) + 2);
  // Keeps the low byte of each character: U+00E9 becomes E9.
  for (std::int32_t i = 0; i < line.GetLength(); ++i) bytes.push_back(static_cast<char>(line[i] & 0xFF));
  bytes += "\r\n";
  if (!stream.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()))) complete = false;
  return complete;
}

bool TextLines::AddBytes(const char* bytes, std::int64_t count) {
  if (count > 0 && !stream.Write(bytes, count)) complete = false;
  return complete;
}

bool TextLines::WriteFile(const String& path) const {
  return complete && !path.IsEmpty() && WriteWholeFile(path, stream);
}

}  // namespace QEL
