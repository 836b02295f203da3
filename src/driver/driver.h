// The run driver: one run from the prompt to the key wait. It derives the
// loads path (<base>.txt) and the result path (<base>allold.txt) from the base
// name, owns the load table and the FixedMass array, and calls the other parts
// in their fixed order. Every failure ends the run with exit status 1.
#pragma once

#include <istream>

#include "common/common.h"
#include "search/partition_search.h"

struct RunOptions {
  // The search the run uses; the plain enumeration serves as a reference.
  SearchMethod search = SearchMethod::kMeetInTheMiddle;
};

// Runs the program once, reading the base name from `input`. Returns the exit status.
int runProgram(std::istream& input, const RunOptions& options = {});
