/*
 * Checks system queries, the shell launch and handle-based file calls against the running machine
 * and its temporary folder. The tests share no objects, but the shell test changes environment
 * variables of the whole process. Exact values are expected where the input is fixed, while
 * machine figures are held to bounds and to one another.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/win32/Files.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/System.h"
#include "platform/win32/Text.h"

TEST(System, DosTimeKeepsEvenSeconds) {
  // 2015-03-04 09:05:07 UTC as a file time.
  ULONGLONG value = 116444736000000000ull + 1425459907ull * 10000000ull;
  FILETIME time{static_cast<DWORD>(value & 0xFFFFFFFF), static_cast<DWORD>(value >> 32)};
  WORD date = 0, clock = 0;
  ASSERT_TRUE(FileTimeToDosDateTime(&time, &date, &clock));
  // The date word holds the years since 1980 from bit 9 up, the month in bits 5 to 8 and the day
  // in bits 0 to 4, so 2015 is stored as 35.
  EXPECT_EQ(date >> 9, 2015 - 1980);
  EXPECT_EQ((date >> 5) & 0xF, 3);
  EXPECT_EQ(date & 0x1F, 4);
  EXPECT_EQ(clock >> 11, 9);
  EXPECT_EQ((clock >> 5) & 0x3F, 5);
  // Five bits hold the seconds halved: 7 is stored as 3 and reads back as 6.
  EXPECT_EQ((clock & 0x1F) * 2, 6);
  // File time zero lies in 1601, before 1980, the first year a DOS date can hold.
  FILETIME early{0, 0};
  EXPECT_FALSE(FileTimeToDosDateTime(&early, &date, &clock));
}

TEST(System, MachineFiguresAreFilledIn) {
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  ASSERT_TRUE(GetVersionExW(&version));
  EXPECT_GT(version.dwMajorVersion, 0u);
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  EXPECT_GE(system.dwNumberOfProcessors, 1u);
  MEMORYSTATUS memory;
  GlobalMemoryStatus(&memory);
  EXPECT_GT(memory.dwTotalPhys, 0u);
  EXPECT_LE(memory.dwAvailPhys, memory.dwTotalPhys);
  EXPECT_LE(memory.dwMemoryLoad, 100u);
}

TEST(System, ShellRefusesWithoutADesktopOrWithUnknownVerbs) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  auto result = [](const char16_t* verb) {
    return reinterpret_cast<std::intptr_t>(ShellExecuteW(nullptr, verb, u"/tmp", nullptr, nullptr, SW_SHOWNORMAL));
  };
  // ShellExecuteW reports success with a value above 32, so 32 or less is a refusal.
  EXPECT_LE(result(u"explore"), 32);
  setenv("DISPLAY", ":0", 1);
  EXPECT_LE(result(u"runas"), 32);
  EXPECT_LE(reinterpret_cast<std::intptr_t>(ShellExecuteW(nullptr, u"open", u"", nullptr, nullptr, SW_SHOW)), 32);
}

TEST(Files, HandleFilesWriteSeekAndReportErrors) {
  std::u16string path = Utf8ToUtf16((::testing::TempDir() + "handle.bin").c_str());
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_FLAG_WRITE_THROUGH, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(file, "abc", 3, &written, nullptr));
  EXPECT_EQ(written, 3u);
  EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_END), 3u);
  CloseHandle(file);
  std::u16string missing = Utf8ToUtf16((::testing::TempDir() + "none/x").c_str());
  EXPECT_EQ(CreateFileW(missing.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
  // Read straight after the failing call, before another call can replace it.
  EXPECT_EQ(GetLastError(), 2u);
  std::u16string folder = Utf8ToUtf16(::testing::TempDir().c_str());
  EXPECT_FALSE(CreateDirectoryW(folder.c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  DeleteFileW(path.c_str());
}
