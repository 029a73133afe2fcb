#pragma once
// The CPUs threads may run on, for tests of how threads are placed.
#include <pthread.h>

#include <vector>

std::vector<int> CpusOf(pthread_t thread);
// The calling thread, and so the threads it creates from then on, may run on cpus only.
bool RestrictToCpus(const std::vector<int>& cpus);

// Restricts the calling thread for the life of the object.
class CpuRestriction {
 public:
  explicit CpuRestriction(const std::vector<int>& cpus) : saved_(CpusOf(pthread_self())) { RestrictToCpus(cpus); }
  ~CpuRestriction() { RestrictToCpus(saved_); }
  CpuRestriction(const CpuRestriction&) = delete;
  CpuRestriction& operator=(const CpuRestriction&) = delete;

 private:
  std::vector<int> saved_;
};
