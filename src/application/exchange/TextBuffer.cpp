/*
 * Holds the bytes of a file, or of a text handed over in memory, in one MemoryStream and reads
 * tokens and numbers out of them. Loading replaces the stream, its data pointer and the length
 * together, so the three describe the same text. The readers keep no position of their own: the
 * caller passes one by reference and gets it back moved past what was taken or skipped. StartsWith
 * just looks ahead and moves nothing.
 */
#include "application/exchange/TextBuffer.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "library/core/File.h"
#include "library/core/MemoryStream.h"

namespace QEL {

namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

TextBuffer::~TextBuffer() { Clear(); }

void TextBuffer::Clear() {
  if (storage) storage->Destroy();
  storage = nullptr;
  bytes = nullptr;
  length = 0;
}

bool TextBuffer::SetText(const char* text, std::int64_t size) {
  // The old stream goes first, so the text passed in must not point into this buffer's own bytes.
  // A size of 0 or less then succeeds with an empty text.
  Clear();
  if (size <= 0) return true;
  if (size > std::numeric_limits<std::int32_t>::max()) return false;
  auto* stream = new (std::nothrow) MemoryStream;
  if (!stream) return false;
  if (!stream->Write(text, size)) {
    stream->Destroy();
    return false;
  }
  storage = stream;
  bytes = reinterpret_cast<const char*>(stream->GetData());
  length = static_cast<std::int32_t>(size);
  return true;
}

bool TextBuffer::ReadFile(const String& path, Log log, void* owner) {
  if (log) log(owner, String(u"Parsing file: ") + path);
  Clear();
  std::int32_t error = File::ErrorNone;
  MemoryStream* read = path.IsEmpty() ? nullptr : ReadWholeFile(path, &error);
  if (!read) {
    if (log) log(owner, error == File::ErrorMemory ? String(u"The input file it too large.")
                                                    : String(u"Failed to open input file."));
    return false;
  }
  // Positions are 32-bit, so a longer stream is freed here, before storage takes it over.
  if (read->GetSize() > std::numeric_limits<std::int32_t>::max()) {
    read->Destroy();
    if (log) log(owner, String(u"The input file it too large."));
    return false;
  }
  storage = read;
  bytes = reinterpret_cast<const char*>(read->GetData());
  length = static_cast<std::int32_t>(read->GetSize());
  return true;
}

String TextBuffer::ReadToken(std::int32_t& position, bool toLineEnd, bool skipBlanks) const {
  const std::int32_t start0 = position;
  if (!toLineEnd && skipBlanks) {
    while (position < length && (bytes[position] == ' ' || bytes[position] == '\t')) ++position;
  }
  const std::int32_t start = toLineEnd ? start0 : position;
  if (toLineEnd) {
    while (position < length && !IsLineEnd(bytes[position])) ++position;
  } else {
    // A position already on a line end or another byte outside the range gives an empty token and
    // does not move, so a loop over tokens has to step past such bytes itself.
    while (position < length) {
      const auto c = static_cast<unsigned char>(bytes[position]);
      if (c < 0x21 || c > 0x7F) break;
      ++position;
    }
  }
  const std::string text(bytes + start, bytes + position);
  return String::FromUtf8(text.c_str());
}

bool TextBuffer::StartsWith(std::int32_t position, const char* word) const {
  const auto n = static_cast<std::int32_t>(std::strlen(word));
  // The space after the word must lie within the text too: for the word v, "v 1" matches, while
  // "vn 1" and a closing "v" do not.
  if (position + n >= length) return false;
  return std::memcmp(bytes + position, word, static_cast<std::size_t>(n)) == 0 && bytes[position + n] == ' ';
}

// A weight of 0 means that no point was seen yet. For -1.25e2 the sign is noted, the value grows
// through 1, 1.2 and 1.25, the exponent 2 makes it 125, and the result is -125.
double TextBuffer::ReadNumber(std::int32_t& position) const {
  double value = 0.0;
  double weight = 0.0;
  bool negative = false;
  bool digits = false;
  while (position < length) {
    const char c = bytes[position];
    if (IsLineEnd(c)) break;
    if (IsDigit(c)) {
      digits = true;
      if (weight == 0.0) {
        value = value * 10.0 + (c - '0');
      } else {
        value += weight * (c - '0');
        weight *= 0.1;
      }
      ++position;
    } else if (c == '.' && weight == 0.0) {
      weight = 0.1;
      ++position;
    } else if (c == '-') {
      negative = true;
      ++position;
    } else if ((c == 'E' || c == 'e') && digits) {
      ++position;
      // The nested call has its own sign and digits, so 1e-2 lowers the value without negating it.
      const double exponent = ReadNumber(position);
      value *= std::pow(10.0, exponent);
      break;
    } else if (digits) {
      break;
    } else {
      ++position;
    }
  }
  return negative ? -value : value;
}

// Bytes before the first digit are skipped and the byte after the last one is left, so two calls
// on 12/5 give 12 and then 5.
bool TextBuffer::ReadInteger(std::int32_t& position, std::int32_t& value) const {
  std::int64_t magnitude = 0;
  bool negative = false;
  bool digits = false;
  while (position < length) {
    const char c = bytes[position];
    if (IsLineEnd(c)) break;
    if (IsDigit(c)) {
      digits = true;
      // Held within the int32 range: an index that long names nothing anyway.
      if (magnitude < std::numeric_limits<std::int32_t>::max()) magnitude = magnitude * 10 + (c - '0');
      ++position;
    } else if (c == '-') {
      negative = true;
      ++position;
    } else if (digits) {
      break;
    } else {
      ++position;
    }
  }
  // Eleven nines stop growing at 9999999999 and come out as 2147483647.
  if (magnitude > std::numeric_limits<std::int32_t>::max()) magnitude = std::numeric_limits<std::int32_t>::max();
  value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  return digits;
}

void TextBuffer::SkipLine(std::int32_t& position) const {
  while (position < length && !IsLineEnd(bytes[position])) ++position;
  SkipLineEnds(position);
}

void TextBuffer::SkipLineEnds(std::int32_t& position) const {
  while (position < length && IsLineEnd(bytes[position])) ++position;
}

}  // namespace QEL
