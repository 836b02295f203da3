// Starts the built program as a user would: in a given folder, with the given
// bytes as standard input, in a new session with no controlling terminal (so
// the closing key wait ends at once), and captures what it shows whole. The
// end-to-end tests and the whole-run benchmark both start it this way, so it
// depends on nothing but the C++ and POSIX libraries.
//
// The program is LOADSPLIT_BINARY, or the environment's LOADSPLIT_EXE; when
// LOADSPLIT_RUNNER is set (e.g. "wine"), it is started through that runner.
// A run held at a write (RunOptions::holdAt) is one of the held program,
// LOADSPLIT_HELD_BINARY or the environment's LOADSPLIT_HELD_EXE, which is the
// program with a file system that waits at that write until it is released.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace loadsplit::testing {

// A run that takes this long hangs, even in a sanitizer build.
inline constexpr int kDefaultTimeBoundMs = 120000;

// The user and group an unprivileged run gets when the tests run as root
// (nobody and nogroup on Debian).
inline constexpr unsigned kUnprivilegedId = 65534;

struct RunOptions {
  // The run is killed (SIGKILL, its whole session) once it has taken this
  // long; zero or less stands for kDefaultTimeBoundMs, so no run is unbounded.
  int timeBoundMs = kDefaultTimeBoundMs;
  // > 0: send `signal` this many milliseconds after the start. The signal's
  // default action is restored in the program, whatever the caller ignores.
  int signalAfterMs = 0;
  int signal = 0;
  // Signals sent after `signal`, each `afterMicroseconds` after the one
  // before, as a second Ctrl+C or a closing terminal sends them. Their
  // default actions are restored in the program too.
  struct LaterSignal {
    int signal;
    int afterMicroseconds;
  };
  std::vector<LaterSignal> laterSignals;
  // A stage to catch the run at, whatever its speed: with `file` set, the
  // held program runs, and its `write`-th write (1 for the first) to the
  // files whose names start with `file` waits until it is released. The
  // markers of the hold lie outside the run's folder.
  struct Hold {
    std::string file;
    int write = 1;
  };
  Hold holdAt;
  // With terminalStandardError: the run is caught only once what the
  // terminal has received so far satisfies this (and, with holdAt, once it
  // is held as well).
  std::function<bool(const std::string& received)> terminalShows;
  // Once the run is caught (held at holdAt and the terminal satisfying
  // terminalShows, as far as these are set), in this order: `whenCaught` is
  // called, `signal` sent (when not 0, and `laterSignals` after it),
  // `keysOnTerminal` typed, and the hold released when `release`. Without
  // holdAt and terminalShows, signalAfterMs times the signal instead, and
  // the keys are typed at the start. Either way the run stays within
  // timeBoundMs.
  std::function<void()> whenCaught;
  bool release = false;
  // Standard input: empty for the bytes given to runProgram; otherwise a
  // path to read it from instead, such as /dev/zero for endless input.
  std::string inputFrom;
  // Standard output: empty for the captured file; kClosedPipe for a pipe
  // nobody reads (its reader closed before the start); otherwise a path to
  // write it to, such as /dev/full. Only the captured file fills `out`.
  std::string output;
  // Standard error on a pseudo-terminal of the program's own (not its
  // controlling terminal, so the key wait still ends), in a locale that names
  // the CP866 charset, so that the terminal receives the program's own bytes,
  // with no output processing, so they arrive unchanged.
  bool terminalStandardError = false;
  // With terminalStandardError: standard output goes to that terminal too,
  // as a shell leaves both, and `err` holds what they showed together.
  bool terminalStandardOutput = false;
  // With terminalStandardError: that terminal is also the program's
  // controlling terminal, so its key wait waits (ended by a signal or the
  // time bound) ...
  bool controllingTerminal = false;
  // ... or, further, the program runs in a process group of its own that is
  // not the terminal's foreground group, as a job started with "&" from a
  // shell. A job stopped by its terminal ends the run with status 125.
  bool backgroundOnTerminal = false;
  // ... or the program runs as a job in the terminal's foreground, as an
  // interactive shell starts it, and once the run is caught Ctrl+Z is typed
  // in place of the signal: the terminal stops the job, the stand-in for the
  // shell writes kJobStopped on the terminal once it has stopped and brings
  // it back with "fg", and `signal` is sent to the job once what the
  // terminal received after kJobStopped satisfies `shownAfterContinue`.
  bool stopAndContinue = false;
  std::function<bool(const std::string& received)> shownAfterContinue;
  // With terminalStandardError: typed on that terminal once the run is
  // caught (a key for the key wait).
  std::string keysOnTerminal;
  // As root, run as kUnprivilegedId, for whom permissions hold; the folder
  // must then be open to that user. Otherwise the program runs as we do.
  bool unprivileged = false;
  // Standard descriptors (0, 1, 2) the program starts with closed, as
  // "<&-" or ">&-" in a shell leaves them.
  std::vector<int> closedDescriptors;
  // > 0: the largest file the program may write, in bytes, as `ulimit -f`
  // sets it (RLIMIT_FSIZE).
  unsigned long long fileSizeLimit = 0;
  // With holdAt: the held program's file system tells no limit on a file's
  // size, so that the run meets the limit only as it writes.
  bool fileSizeLimitUntold = false;
  // Set in the program's environment, after everything above.
  std::vector<std::pair<std::string, std::string>> environment;
  // Another program than the one under test (the benchmark's reference),
  // started as it is, also when `unprivileged`; empty for the program under
  // test.
  std::string program;
  // The program's arguments after its own name.
  std::vector<std::string> arguments;
};

inline constexpr char kClosedPipe[] = "(closed pipe)";

// What the stand-in for the shell writes on the terminal once the job has stopped.
inline constexpr char kJobStopped[] = "\n(job stopped)\n";

struct RunOutcome {
  std::string out;  // standard output, exact bytes; empty when it was a terminal
  // Standard error, exact bytes; with terminalStandardError, what the terminal
  // received (standard output's bytes as well, with terminalStandardOutput).
  std::string err;
  int status = -1;         // exit status, or 128 + signal number when killed
  bool timedOut = false;   // the time bound ended the run
  double seconds = 0;      // wall time from start to exit
  long peakKilobytes = 0;  // the largest resident size of the run's processes
  // With controllingTerminal: whether the terminal echoes and reads whole
  // lines again once the run has ended, as a shell needs it.
  bool terminalInLineMode = false;
  // With holdAt: whether the run reached the write it was to be held at.
  bool held = false;
  // Whether the run was caught (see RunOptions::whenCaught) before it ended.
  bool caught = false;
};

// Runs the program in `folder` with `input` on standard input.
RunOutcome runProgram(const std::string& folder, const std::string& input,
                      const RunOptions& options = {});

// Why an unprivileged run cannot take place here (root cannot give up its
// rights, the program or `folder`, where given, lies where that user cannot
// reach, a runner such as Wine is in use), or an empty string when it can.
std::string unprivilegedRunProblem(const std::string& folder = "");

}  // namespace loadsplit::testing
