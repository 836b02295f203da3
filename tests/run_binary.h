// Test support: runs the built program as a user would, in a given folder,
// with the given bytes as standard input, in a new session with no
// controlling terminal (so the key wait ends at once), capturing standard
// output and standard error whole.
//
// The program is LOADSPLIT_BINARY, or the environment's LOADSPLIT_EXE; when
// LOADSPLIT_RUNNER is set (e.g. "wine"), it is started through that runner.
#pragma once

#include <string>

struct RunOutcome {
  std::string out;  // standard output, exact bytes
  std::string err;  // standard error, exact bytes
  int status = -1;  // exit status, or 128 + signal number when killed
};

// Runs the program in `folder` with `input` on standard input. When
// `signalAfterMs` > 0, sends `signal` to it after that many milliseconds.
RunOutcome runProgramIn(const std::string& folder, const std::string& input,
                        int signalAfterMs = 0, int signal = 0);
