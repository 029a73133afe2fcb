/*
 * Turns a thread's CPU mask into a list of CPU numbers and sets the caller's mask from such a
 * list.
 */
#include "CpuAffinity.h"

#include <sched.h>

std::vector<int> CpusOf(pthread_t thread) {
  cpu_set_t set;
  CPU_ZERO(&set);
  pthread_getaffinity_np(thread, sizeof set, &set);
  std::vector<int> cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
  return cpus;
}

bool RestrictToCpus(const std::vector<int>& cpus) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int cpu : cpus) CPU_SET(cpu, &set);
  // Pid 0 means the calling thread.
  return sched_setaffinity(0, sizeof set, &set) == 0;
}
