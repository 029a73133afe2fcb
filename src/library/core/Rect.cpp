/*
 * Streams each record by handing the addresses of its fields to one of two helpers, which copy
 * them one after another without a count or padding. The address lists of Write and Read must name
 * the fields in the same order, or a stored record comes back with its values exchanged.
 */
#include "library/core/Rect.h"

#include "library/core/MemoryStream.h"

namespace QEL {

namespace {

// Every field is attempted, so a short stream fills what it holds.
template <typename T, std::size_t N>
bool WriteFields(MemoryStream& stream, const T* const (&fields)[N]) {
  bool ok = true;
  // The &= does not short-circuit: later fields are still written after a failure, and one failure
  // keeps the result false.
  for (const T* field : fields) ok &= stream.Write(field, sizeof(T));
  return ok;
}

template <typename T, std::size_t N>
bool ReadFields(MemoryStream& stream, T* const (&fields)[N]) {
  bool ok = true;
  for (T* field : fields) ok &= stream.Read(field, sizeof(T));
  return ok;
}

}  // namespace

// N and T are deduced from the braced list: two doubles here make 16 bytes, the four int32 of
// RectInt also 16.
bool PointFloat::Write(MemoryStream& stream) const { return WriteFields(stream, {&x, &y}); }
bool PointFloat::Read(MemoryStream& stream) { return ReadFields(stream, {&x, &y}); }
bool SizeFloat::Write(MemoryStream& stream) const { return WriteFields(stream, {&cx, &cy}); }
bool SizeFloat::Read(MemoryStream& stream) { return ReadFields(stream, {&cx, &cy}); }
bool RectFloat::Write(MemoryStream& stream) const { return WriteFields(stream, {&left, &top, &right, &bottom}); }
bool RectFloat::Read(MemoryStream& stream) { return ReadFields(stream, {&left, &top, &right, &bottom}); }
bool PointInt::Write(MemoryStream& stream) const { return WriteFields(stream, {&x, &y}); }
bool PointInt::Read(MemoryStream& stream) { return ReadFields(stream, {&x, &y}); }
bool SizeInt::Write(MemoryStream& stream) const { return WriteFields(stream, {&cx, &cy}); }
bool SizeInt::Read(MemoryStream& stream) { return ReadFields(stream, {&cx, &cy}); }
bool RectInt::Write(MemoryStream& stream) const { return WriteFields(stream, {&left, &top, &right, &bottom}); }
bool RectInt::Read(MemoryStream& stream) { return ReadFields(stream, {&left, &top, &right, &bottom}); }

}  // namespace QEL
