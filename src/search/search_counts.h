// What a search over the loads reports back, and the shape every search has,
// so that a run can be given the fast search or the plain enumeration. A search
// writes the solution blocks in their on-disk form to a scratch file that is
// open and empty, emptying it again at every strict improvement; write
// failures stay in the writer for its close() to report.
#pragma once

#include <cstdint>

#include "common/common.h"
#include "platform/file.h"

struct SearchCounts {
  std::uint64_t viewed = 1;     // V: 1 plus every subset examined (2^n at the end)
  std::uint64_t solutions = 0;  // F: the blocks that stand in the scratch file
};

// A search over the loads w[1..n].
using SearchFunction = SearchCounts (*)(const FixedMass* w, int n, FileWriter& scratch);
