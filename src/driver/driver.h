// A whole run of the program: the base name (asked for, or given on the
// command line), the loads file <base>.txt read or generated, the masses in
// fixed point, the search into the run's output, the report, and the result
// placed as <base>allold.txt. The driver owns the loads and the output for
// the whole run; any step that fails ends it with exit status 1.
#pragma once

#include <istream>
#include <string>

#include "common/common.h"
#include "platform/file_system.h"
#include "search/partition_search.h"

namespace loadsplit {

struct RunOptions {
  // The dialogue asks for the base name and waits for a key at the end;
  // without it the run takes `baseName` and neither asks nor waits.
  bool dialogue = true;
  std::string baseName;
  // The search the run uses; the plain enumeration serves as a reference.
  SearchMethod search = SearchMethod::kQuickest;
};

// Runs the program once, reading the base name from `input` in the dialogue,
// every file and folder reached through `files`. Returns the exit status: 0
// done, 1 the run failed.
int runProgram(FileSystem& files, std::istream& input, const RunOptions& options = {});

// The program as started: --help, --version, a base name or the dialogue.
// Files go through `files`. Returns the exit status: 0 done, 1 the run
// failed, 2 wrong usage.
int runCommandLine(FileSystem& files, int argc, const char* const* argv, std::istream& input);

}  // namespace loadsplit
