#pragma once
// Files and folders with the runtime library's semantics on Windows: UTF-16 paths,
// error numbers as the Windows runtime numbers them, 64-bit positions.
#include <cstdio>

#include "platform/win32/Types.h"

// The Windows runtime library's error numbers, which the system maps to its own codes.
namespace WinErrno {
constexpr int PERM = 1;
constexpr int NOENT = 2;
constexpr int IO = 5;
constexpr int NOMEM = 12;
constexpr int ACCES = 13;
constexpr int EXIST = 17;
constexpr int ISDIR = 21;
constexpr int INVAL = 22;
constexpr int NFILE = 23;
constexpr int MFILE = 24;
constexpr int NOSPC = 28;
constexpr int ROFS = 30;
constexpr int NAMETOOLONG = 38;
constexpr int OTHER = 1000;  // any number without a Windows counterpart the system names
}  // namespace WinErrno

// Maps a Linux errno to the Windows runtime's number for the same condition.
int MapErrno(int linuxErrno);
// The Windows-numbered form of the calling thread's current errno.
int GetErrno();

// Opens with a Windows runtime mode ("rb", "wb", ...); returns 0 or a Windows error number.
errno_t _wfopen_s(FILE** file, LPCWSTR path, LPCWSTR mode);
int _fseeki64(FILE* file, LONGLONG offset, int origin);
LONGLONG _ftelli64(FILE* file);

constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
DWORD GetFileAttributesW(LPCWSTR path);

// An existing folder counts as a failure, as on Windows; the reason is left in errno.
BOOL CreateDirectoryW(LPCWSTR path, void* security);
BOOL DeleteFileW(LPCWSTR path);

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x8;
// With MOVEFILE_REPLACE_EXISTING the target is replaced atomically (rename); with
// MOVEFILE_WRITE_THROUGH the target's folder is synced as well, so that the rename is on the disk.
BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags);

// The program's own path (/proc/self/exe) with '/' separators; returns the units copied.
DWORD GetModuleFileNameW(void* module, LPWSTR buffer, DWORD size);

// The current folder with '/' separators. Returns the units copied without the terminator, or,
// when the buffer is too small, the units needed including it; 0 on failure.
DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buffer);

constexpr int CSIDL_APPDATA = 0x1A;
constexpr int CSIDL_FLAG_CREATE = 0x8000;
// CSIDL_APPDATA is $XDG_CONFIG_HOME, else ~/.config; the path (MAX_PATH units at most) has no
// trailing separator. With CSIDL_FLAG_CREATE the folder and any missing parents are created.
HRESULT SHGetFolderPathW(void* window, int folder, HANDLE token, DWORD flags, LPWSTR path);

constexpr WCHAR PATH_SEPARATOR = u'/';

// Handle-based files, as the crash report writes them.
constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD FILE_FLAG_WRITE_THROUGH = 0x80000000u;
constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
extern const HANDLE INVALID_HANDLE_VALUE;

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share, void* security, DWORD disposition, DWORD flags,
                   HANDLE templateFile);
BOOL WriteFile(HANDLE file, const void* buffer, DWORD bytes, DWORD* written, void* overlapped);
BOOL ReadFile(HANDLE file, void* buffer, DWORD bytes, DWORD* read, void* overlapped);
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method);
// The file descriptor behind a handle from CreateFileW, or -1.
int GetFileDescriptor(HANDLE file);

// The Win32 error of the calling thread's last failed call (ERROR_ALREADY_EXISTS after
// CreateDirectoryW of an existing folder, ...).
DWORD GetLastError();
