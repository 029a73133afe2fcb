#pragma once
// UTF-16 (the system's text) to UTF-8 (the operating system's) and back, at the layer boundary only.
#include <string>

#include "platform/win32/Types.h"

std::string Utf16ToUtf8(const WCHAR* text);
std::string Utf16ToUtf8(const WCHAR* text, std::size_t length);
std::u16string Utf8ToUtf16(const char* text);
