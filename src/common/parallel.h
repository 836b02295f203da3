// Work shared among the machine's cores with the standard library's threads.
// A job is cut into numbered parts that write to disjoint places; the parts
// run at the same time, the calling thread taking part 0, and the call
// returns once every part is done. A thread that cannot be started costs only
// time: its part then runs on the calling thread.
#pragma once

#include <functional>

namespace loadsplit {

// The most threads a job is cut for: beyond this the memory's bandwidth, not
// the cores, sets the pace of the walks the search shares out.
inline constexpr int kMostWorkers = 8;

// The threads worth starting for work that keeps a core busy: the cores the
// process may use, at least 1 and at most kMostWorkers.
int workerCount();

// Runs job(0) .. job(parts - 1) at the same time and returns when all have
// returned. parts <= 1 runs job(0) on the calling thread alone.
void runInParallel(int parts, const std::function<void(int part)>& job);

}  // namespace loadsplit
