// Listing a folder of 20,000 sub-folders as the folder picker does (search, folder test,
// sorted with A-Z folded), as a ratio to plain opendir, readdir and stat with the same sort
// of the same names in the same run.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "library/core/QuickSort.h"
#include "library/gui/WindowFolderSelect.h"

namespace {

using namespace QEL;

constexpr int kFolders = 20000;

struct Tree {
  // The process id in the path keeps two runs at the same time apart. The removal comes first
  // because mkdir does not empty a folder that is already there.
  Tree() : path("/tmp/folder-list-bench-" + std::to_string(getpid())) {
    std::system(("rm -rf '" + path + "'").c_str());
    mkdir(path.c_str(), 0755);
    for (int i = 0; i < kFolders; ++i) {
      // Mixed case and shuffled numbers, so that the sort has work to do.
      const std::string name = std::string(i % 3 ? "Folder " : "folder ") + std::to_string((i * 7919) % kFolders);
      // 7919 and 20000 share no factor, so the remainders run through 0 to 19999 once each and no
      // two names collide: i = 1 gives "Folder 7919", i = 3 gives "folder 3757".
      mkdir((path + "/" + name).c_str(), 0755);
    }
  }
  ~Tree() { std::system(("rm -rf '" + path + "'").c_str()); }
  const std::string path;
};

// Only the 26 ASCII capitals change, 'A' (65) to 'a' (97); bytes of multi-byte characters pass
// through.
char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool FoldedLess(const std::string& a, const std::string& b) {
  const std::size_t shorter = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < shorter; ++i)
    if (Fold(a[i]) != Fold(b[i])) return Fold(a[i]) < Fold(b[i]);
  return false;
}

std::size_t PlainListing(const std::string& folder) {
  std::vector<std::string> names;
  DIR* handle = opendir(folder.c_str());
  if (!handle) return 0;
  while (const dirent* entry = readdir(handle)) {
    // Only "." is left out. ".." passes as a folder, so the 20,000 sub-folders give a count of
    // 20,001.
    if (entry->d_name[0] == '.' && entry->d_name[1] == '\0') continue;
    struct stat info{};
    // With flags 0 a symbolic link is followed, so a link to a folder counts as one. The name is
    // resolved against the open handle, which saves building a path.
    if (fstatat(dirfd(handle), entry->d_name, &info, 0) != 0 || !S_ISDIR(info.st_mode)) continue;
    names.emplace_back(entry->d_name);
  }
  closedir(handle);
  QuickSort(names.data(), static_cast<std::int32_t>(names.size()), FoldedLess);
  return names.size();
}

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void ListLargeFolder(benchmark::State& state) {
  Tree tree;
  const String folder = String::FromUtf8(tree.path.c_str());
  Array<WindowFolderSelect::FolderEntry> entries;
  constexpr int kPlain = 10;
  std::size_t plainCount = 0;
  auto start = std::chrono::steady_clock::now();
  // The count is overwritten, not summed, so it stays comparable with the picker's.
  for (int i = 0; i < kPlain; ++i) plainCount = PlainListing(tree.path);
  const double plain = Seconds(start) / kPlain;

  start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    WindowFolderSelect::ListFolder(folder, entries);
    benchmark::DoNotOptimize(entries.GetCount());
  }
  const double picker = Seconds(start) / static_cast<double>(state.iterations());
  state.counters["entries"] = entries.GetCount();
  state.counters["plain_entries"] = static_cast<double>(plainCount);
  state.counters["picker_vs_plain"] = picker / plain;
}

// The fixed count also keeps the library from calling the function again with growing counts,
// which would rebuild the tree each time.
BENCHMARK(ListLargeFolder)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
