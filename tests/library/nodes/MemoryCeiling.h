#pragma once
// A ceiling on the test process's address space for the length of a scope: a build that
// should be refused before it allocates fails its allocations at once under it, instead of
// taking the machine's memory. Sanitizer builds reserve far more address space than they
// use, so there the scope sets nothing.
#include <sys/resource.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace QEL::test {

class MemoryCeiling {
 public:
  explicit MemoryCeiling(std::int64_t headroomBytes) {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    const std::int64_t used = AddressSpaceInUse();
    if (used <= 0 || getrlimit(RLIMIT_AS, &saved) != 0) return;
    rlimit lowered = saved;
    const auto ceiling = static_cast<rlim_t>(used + headroomBytes);
    if (saved.rlim_cur != RLIM_INFINITY && saved.rlim_cur < ceiling) return;
    lowered.rlim_cur = ceiling;
    set = setrlimit(RLIMIT_AS, &lowered) == 0;
#else
    (void)headroomBytes;
#endif
  }
  MemoryCeiling(const MemoryCeiling&) = delete;
  MemoryCeiling& operator=(const MemoryCeiling&) = delete;
  ~MemoryCeiling() {
    if (set) setrlimit(RLIMIT_AS, &saved);
  }

 private:
  // VmSize from the process status, in bytes; 0 when it cannot be read.
  static std::int64_t AddressSpaceInUse() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
      if (key == "VmSize:") {
        std::int64_t kilobytes = 0;
        status >> kilobytes;
        return kilobytes * 1024;
      }
      status.ignore(4096, '\n');
    }
    return 0;
  }

  rlimit saved{};
  bool set = false;
};

}  // namespace QEL::test
