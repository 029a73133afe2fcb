// Every input a fuzz target once failed on, and every seed, fed again to the target's own
// entry point: a mended reader stays mended in the ordinary and the sanitizer builds.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "fuzz/FuzzEntries.h"

namespace QEL::fuzz {

void PrintTo(const Entry& entry, std::ostream* out) { *out << entry.name; }

namespace {

namespace fs = std::filesystem;

const fs::path kFolder = VANTOR_FUZZ_FOLDER;

std::vector<fs::path> FilesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  if (fs::is_directory(folder)) {
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::uint8_t> Contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Replay : public testing::TestWithParam<Entry> {};

TEST_P(Replay, RegressionsAndSeedsReadWithoutFault) {
  const Entry& entry = GetParam();
  const std::vector<fs::path> seeds = FilesIn(kFolder / "seeds" / entry.name);
  EXPECT_FALSE(seeds.empty()) << "no seeds for " << entry.name;
  std::vector<fs::path> inputs = FilesIn(kFolder / "regressions" / entry.name);
  inputs.insert(inputs.end(), seeds.begin(), seeds.end());
  for (const fs::path& input : inputs) {
    SCOPED_TRACE(input.string());
    const std::vector<std::uint8_t> bytes = Contents(input);
    EXPECT_EQ(entry.run(bytes.data(), bytes.size()), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, Replay, testing::ValuesIn(Entries()),
                         [](const testing::TestParamInfo<Entry>& info) { return std::string(info.param.name); });

// A folder under a name no target has would never be replayed.
TEST(ReplayFolders, NameTargets) {
  for (const char* kind : {"seeds", "regressions"}) {
    if (!fs::is_directory(kFolder / kind)) continue;
    for (const fs::directory_entry& folder : fs::directory_iterator(kFolder / kind)) {
      const std::string name = folder.path().filename().string();
      const bool known = std::any_of(Entries().begin(), Entries().end(),
                                     [&](const Entry& entry) { return name == entry.name; });
      EXPECT_TRUE(known) << kind << "/" << name;
    }
  }
}

}  // namespace
}  // namespace QEL::fuzz
