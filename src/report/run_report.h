// The run report: the block that follows the solution blocks in the scratch
// file (task statement, the loads, the counts and the running time) and the
// four-line summary the driver shows on the console.
#pragma once

#include <cstdint>
#include <string>

#include "common/common.h"
#include "common/wide_count.h"
#include "report/run_output.h"

namespace loadsplit {

// Appends the report for the loads w[1..n] to `out`: V subsets viewed and T
// (2^n) subsets in all, both in decimal, F solutions, the search's time in seconds.
void appendReport(std::string& out, const FixedMass* w, int n, const std::string& viewed,
                  const std::string& subsets, WideCount solutions, double seconds);

// The bytes the report takes in the scratch file (and so in the result), for
// a search that took under ten seconds; a longer one prints a wider time.
std::uint64_t reportBytes(const FixedMass* w, int n, const std::string& viewed,
                          const std::string& subsets, WideCount solutions);

// Appends the console summary of the same counts to `out`.
void appendSummary(std::string& out, const std::string& viewed, const std::string& subsets,
                   std::uint64_t solutions, double seconds);

// Writes the report after the listing in `output` and finishes its writing.
// Fails when the scratch file could not be written whole
// (RunOutput::finishWriting).
Status writeReport(RunOutput& output, const FixedMass* w, int n, const std::string& viewed,
                   const std::string& subsets, WideCount solutions, double seconds);

}  // namespace loadsplit
