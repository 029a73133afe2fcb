#pragma once
// Drives, volumes and folder searches as the folder picker reads them. Linux has no drive
// letters: the "drives" are the root, the home folder and the mounted local block devices,
// each written with a trailing '/'.
#include <string>

#include "platform/win32/Types.h"

constexpr UINT DRIVE_UNKNOWN = 0;
constexpr UINT DRIVE_NO_ROOT_DIR = 1;
constexpr UINT DRIVE_REMOVABLE = 2;
constexpr UINT DRIVE_FIXED = 3;
constexpr UINT DRIVE_REMOTE = 4;
constexpr UINT DRIVE_CDROM = 5;
constexpr UINT DRIVE_RAMDISK = 6;

// Fills the buffer with the drive roots, each ended by NUL, the list ended by one more NUL.
// Returns the units written without the final NUL, or, when the buffer is too small, the units
// needed including it. The order: "/", the home folder, then the mount points of block
// devices in the mount table's order.
DWORD GetLogicalDriveStringsW(DWORD size, LPWSTR buffer);

// DRIVE_FIXED for the root, the home folder and local disk volumes; DRIVE_REMOVABLE,
// DRIVE_CDROM and DRIVE_REMOTE for what the names say; DRIVE_NO_ROOT_DIR for a path that is
// neither a mount point nor one of the two folders.
UINT GetDriveTypeW(LPCWSTR root);

// Fails when the volume cannot be queried or entered. The volume name is the file-system
// label, "Home" for the home folder, else empty; the file-system name is the mount table's type.
BOOL GetVolumeInformationW(LPCWSTR root, LPWSTR volumeName, DWORD volumeNameSize, DWORD* serialNumber,
                           DWORD* maximumComponentLength, DWORD* fileSystemFlags, LPWSTR fileSystemName,
                           DWORD fileSystemNameSize);

struct WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  WCHAR cFileName[MAX_PATH];
  WCHAR cAlternateFileName[14];
};

// The pattern is a folder, a separator and a shell wildcard for the names ("/home/a/*").
// Links are followed: a link to a folder is a folder, a broken link is not found. Hidden names
// (a leading '.', but for "." and ".."), names that are not UTF-8 and the root's ".." are not
// found, since the system could neither show nor reopen them.
HANDLE FindFirstFileW(LPCWSTR pattern, WIN32_FIND_DATAW* data);
BOOL FindNextFileW(HANDLE search, WIN32_FIND_DATAW* data);
BOOL FindClose(HANDLE search);

// Where the drive calls read the system; tests point them at fixtures.
struct DriveSources {
  std::string mountTable = "/proc/self/mounts";
  std::string labelFolder = "/dev/disk/by-label";
  std::string blockFolder = "/sys/class/block";
};
void SetDriveSources(const DriveSources& sources);
