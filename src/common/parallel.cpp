/*
 * Starts a thread for each part but 0, keeps the parts that got none, runs those here and then
 * joins.
 */
#include "common/parallel.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/cores.h"

namespace loadsplit {

int workerCount() { return std::clamp(usableCores(), 1, kMostWorkers); }

void runInParallel(int parts, const std::function<void(int part)>& job) {
  std::vector<std::thread> threads;
  std::vector<int> here = {0};
  for (int part = 1; part < parts; ++part) {
    try {
      threads.emplace_back(job, part);
    } catch (const std::system_error&) {
      here.push_back(part);  // no thread to be had: the caller does it
    }
  }
  // Runs after the launches, so the caller's share overlaps the threads' work.
  for (int part : here) job(part);
  for (std::thread& thread : threads) thread.join();
}

}  // namespace loadsplit
