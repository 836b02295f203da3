// The run driver: one run from the prompt to the key wait, or from the base
// name on the command line to the end. It derives the loads path (<base>.txt)
// and the result path (<base>allold.txt) from the base name, owns the load
// table and the FixedMass array, and calls the other parts in their fixed
// order. Every failure ends the run with exit status 1.
#pragma once

#include <istream>
#include <string>

#include "common/common.h"
#include "search/partition_search.h"

namespace loadsplit {

struct RunOptions {
  // The dialogue asks for the base name and waits for a key at the end;
  // without it the run takes `baseName` and neither asks nor waits.
  bool dialogue = true;
  std::string baseName;
  // The search the run uses; the plain enumeration serves as a reference.
  SearchMethod search = SearchMethod::kFast;
};

// Runs the program once, reading the base name from `input` in the dialogue.
// Returns the exit status: 0 done, 1 the run failed.
int runProgram(std::istream& input, const RunOptions& options = {});

// The program as started: --help, --version, a base name or the dialogue.
// Returns the exit status: 0 done, 1 the run failed, 2 wrong usage.
int runCommandLine(int argc, const char* const* argv, std::istream& input);

}  // namespace loadsplit
