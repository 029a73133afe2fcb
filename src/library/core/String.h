#pragma once
// The one text type of the system: UTF-16 code units in an owned buffer, deep-copied.
#include <cstdint>
#include <string>

namespace QEL {

class MemoryStream;
struct Vector;

class String {
 public:
  // Optional folding of ASCII letters applied to both sides of a comparison.
  struct CompareFlags {
    bool foldToLower = false;
    bool foldToUpper = false;
  };

  String() = default;
  String(const char16_t* text);  // NOLINT: implicit so that u"..." literals read as Strings
  String(const String& other);
  String(String&& other) noexcept;
  ~String();
  String& operator=(const String& other);
  String& operator=(String&& other) noexcept;

  static String CreateEmpty();
  // Each byte becomes one unit by sign extension: 0x80-0xFF give 0xFF80-0xFFFF.
  static String FromAnsi(const char* text);
  static String FromWide(const char16_t* text);
  static String FromWide(const char16_t* text, std::int32_t length);
  // UTF-8 is the operating system's text; only the layer boundary converts.
  static String FromUtf8(const char* text);
  static String Concat(const String& a, const String& b);

  static String FromInt(std::int32_t value, std::int32_t minDigits, bool hexadecimal);
  static String FromIntDefault(std::int32_t value);
  static String FromDouble(double value, std::int32_t minIntegerDigits, std::int32_t decimals);
  static String FromVector(const Vector& vector, std::int32_t decimals);
  static String FromTimeCode(std::int32_t format, std::int32_t framesPerSecond, std::int32_t frame);
  static String FromByteSize(std::int64_t bytes);
  static String FromDegreeSign();

  // The folder separator of all path operations is PATH_SEPARATOR ('/'); NormalizePath also
  // accepts '\' so that paths written on Windows resolve.
  static String GetPathFolder(String path);
  static String GetPathFileName(String path);
  static String GetPathExtension(String path);
  static String GetParentFolder(String path);
  static String NormalizePath(String path, bool asFolder);
  static String ResolveRelativePath(String base, String relative);
  static String MakeIdentifier(String text, bool keepSpaces);

  // True when a sorts before b; a String and any extension of it do not order.
  static bool CompareLess(const String& a, const String& b, const CompareFlags* flags = nullptr);

  bool Assign(const String& other);
  void MoveAssign(String& other);
  // Allocates exactly the combined length + 1; leaves the String unchanged on failure.
  bool Append(const String& other);
  bool AppendChar(char16_t unit);
  String Mid(std::int32_t index, std::int32_t count) const;

  bool SetInteger(std::int32_t value, std::int32_t minDigits, bool hexadecimal);
  bool SetDouble(double value, std::int32_t minIntegerDigits, std::int32_t decimals);
  // False, with the text "Invalid", when framesPerSecond is below 1.
  bool SetTimeCode(std::int32_t format, std::int32_t framesPerSecond, std::int32_t frame);
  bool ParseHex(std::int32_t& value) const;

  // A new buffer (release with delete[]) of capacity + 16 bytes: the low byte of every unit.
  char* ToAnsi() const;
  std::string ToUtf8() const;

  // Record: int32 length in units, then the units (UTF-16LE), no terminator.
  bool Write(MemoryStream& stream) const;
  bool Read(MemoryStream& stream);

  // Never null: the empty text while nothing is allocated.
  const char16_t* GetText() const;
  std::int32_t GetLength() const { return length; }
  std::int32_t GetCapacity() const { return capacity; }
  bool IsEmpty() const { return length == 0; }
  char16_t operator[](std::int32_t index) const { return text[index]; }
  bool operator==(const String& other) const;

 private:
  bool Allocate(std::int32_t units);
  void Free();

  char16_t* text = nullptr;
  std::int32_t capacity = 0;
  std::int32_t length = 0;
};

String operator+(const String& a, const String& b);

}  // namespace QEL
