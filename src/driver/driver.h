// The run driver: one run from the prompt to the key wait. It derives the
// loads path (<base>.txt) and the result path (<base>allold.txt) from the base
// name, owns the load table and the FixedMass array, and calls the other parts
// in their fixed order. Every failure ends the run with exit status 1.
#pragma once

#include <istream>
#include <vector>

#include "common/common.h"
#include "search/partition_search.h"

// Converts the masses m[1..n] to FixedMass: whole grams, cut toward zero from
// the mass as written with at most three decimals exact (1.001 kg is 10010),
// times 10. Fills w[0..n] (w[0] = 0). Fails, naming the load, when a mass does
// not fit in a FixedMass.
Status toFixedMasses(const LoadTable& table, std::vector<FixedMass>& w);

struct RunOptions {
  // The search the run uses; the plain enumeration serves as a reference.
  SearchFunction search = meetInTheMiddle;
};

// Runs the program once, reading the base name from `input`. Returns the exit status.
int runProgram(std::istream& input, const RunOptions& options = {});
