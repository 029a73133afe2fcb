/*
 * Runs the built program as a child process and checks its exit code and everything it prints,
 * first with the string table from the build and then with none and with a damaged one. A bad
 * table is reported in one line but does not change the exit code.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "library/core/StringTable.h"

namespace QEL {
namespace {

struct ProgramRun {
  int exitCode;
  std::string output;
};

ProgramRun RunProgram(const std::string& program) {
  ProgramRun run{-1, std::string()};
  // The quotes keep a path with spaces in one piece, and 2>&1 adds standard error to the text that
  // is read.
  std::FILE* pipe = popen(("'" + program + "' 2>&1").c_str(), "r");
  if (!pipe) return run;
  char buffer[256];
  while (std::fgets(buffer, sizeof(buffer), pipe)) run.output += buffer;
  int status = pclose(pipe);
  // A program ended by a signal has no exit status and gives -1, the same as a pipe that could not
  // be opened.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(VantorProgram, StartsAndStopsWithTheStringTableTheBuildWrote) {
  ProgramRun run = RunProgram(VANTOR_PROGRAM);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, "");

  StringTable table{String::FromUtf8(VANTOR_STRINGS_FILE)};
  EXPECT_EQ(table.GetLoadError(), 0);
  EXPECT_EQ(table.GetText(0x640, 0x1030), String(u"Close"));
  EXPECT_EQ(table.GetTooltip(0x640, 0x1030), String(u"Closes the welcome window"));
}

TEST(VantorProgram, ReportsAMissingOrDamagedStringTableAndStillExitsCleanly) {
  std::filesystem::path folder = std::filesystem::temp_directory_path() / ("vantor-run-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::filesystem::path program = folder / "vantor";
  // The copy runs in a folder without a table, and the expected messages name the path beside the
  // copy.
  std::filesystem::copy_file(VANTOR_PROGRAM, program, std::filesystem::copy_options::overwrite_existing);
  std::string strings = (folder / "Vantor.strings").string();

  ProgramRun missing = RunProgram(program.string());
  EXPECT_EQ(missing.exitCode, 0);
  EXPECT_EQ(missing.output, strings + ": The file could not be open.\n");

  std::ofstream(strings, std::ios::binary) << "vnts and not much else";
  ProgramRun damaged = RunProgram(program.string());
  EXPECT_EQ(damaged.exitCode, 0);
  EXPECT_EQ(damaged.output, strings + ": Corrupted or incorrect file.\n");
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace QEL
