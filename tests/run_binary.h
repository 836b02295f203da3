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
RunOutcome runProgramIn(const std::string& folder, const std::string& input, int signalAfterMs = 0,
                        int signal = 0);

// The user and group an unprivileged run gets when the tests run as root
// (nobody and nogroup on Debian).
inline constexpr unsigned kUnprivilegedId = 65534;

struct RunOptions {
  int signalAfterMs = 0;  // > 0: send `signal` after this many milliseconds
  int signal = 0;         // its default action is restored in the program
  int timeoutMs = 0;      // > 0: kill the program with SIGKILL when it runs longer
  // As root, run as kUnprivilegedId, for whom permissions hold; the folder
  // must then be open to that user. Otherwise the program runs as the tests do.
  bool unprivileged = false;
};

// runProgramIn with options; `timedOut` tells whether the timeout ended the run.
RunOutcome runProgramWith(const std::string& folder, const std::string& input,
                          const RunOptions& options, bool* timedOut = nullptr);

// Why an unprivileged run cannot take place here (root cannot give up its
// rights, the program lies where that user cannot reach, a runner such as
// Wine is in use), or an empty string when it can.
std::string unprivilegedRunProblem();
