#pragma once
// The read-only registry the system consults: the installed fonts and their font links,
// answered from fontconfig. Values come in a fixed order for the life of the process.
#include "platform/win32/Types.h"

using HKEY = struct HKEY__*;
using LSTATUS = LONG;
using REGSAM = DWORD;

extern const HKEY HKEY_LOCAL_MACHINE;

constexpr REGSAM KEY_READ = 0x20019;
constexpr LSTATUS ERROR_SUCCESS = 0;
constexpr LSTATUS ERROR_FILE_NOT_FOUND = 2;
constexpr LSTATUS ERROR_ACCESS_DENIED = 5;
constexpr LSTATUS ERROR_INVALID_HANDLE = 6;
constexpr LSTATUS ERROR_INVALID_PARAMETER = 87;
constexpr LSTATUS ERROR_MORE_DATA = 234;
constexpr LSTATUS ERROR_NO_MORE_ITEMS = 259;

constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_MULTI_SZ = 7;

// Keys that exist: "Software\Microsoft\Windows NT\CurrentVersion\Fonts" (one value per
// face: "Family [Bold] [Italic] (TrueType)" or "A & B (TrueType)" for collections, data
// the font file's full path) and "...\CurrentVersion\FontLink\SystemLink" (the value
// "Tahoma": "path,face" fallback entries). Key names compare without regard to case.
LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, HKEY* result);
// name and nameLength are in characters (the length excludes the terminator on return);
// data and dataSize in bytes. A buffer too small gives ERROR_MORE_DATA.
LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR name, DWORD* nameLength, DWORD* reserved, DWORD* type,
                      BYTE* data, DWORD* dataSize);
LSTATUS RegCloseKey(HKEY key);
