#include "run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace loadsplit::testing {

namespace {

using Clock = std::chrono::steady_clock;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives up root for kUnprivilegedId, groups included.
bool dropPrivileges() {
  return setgroups(0, nullptr) == 0 && setgid(kUnprivilegedId) == 0 && setuid(kUnprivilegedId) == 0;
}

std::string programUnderTest() {
  const char* exe = std::getenv("LOADSPLIT_EXE");
  return exe && *exe ? exe : LOADSPLIT_BINARY;
}

// The program with the file system that holds a chosen write.
std::string heldProgram() {
  const char* exe = std::getenv("LOADSPLIT_HELD_EXE");
  return exe && *exe ? exe : LOADSPLIT_HELD_BINARY;
}

const char* runner() {
  const char* runner = std::getenv("LOADSPLIT_RUNNER");
  return runner && *runner ? runner : nullptr;
}

std::string programCopyFolder;

void removeProgramCopy() {
  std::error_code ignored;
  std::filesystem::remove_all(programCopyFolder, ignored);
}

// The program as the unprivileged user starts it: a copy in a folder of the
// system's temporary folder, since the build may lie below a home folder
// closed to others. Made once per process; empty when it cannot be made.
const std::string& unprivilegedProgramPath() {
  static const std::string path = [] {
    char pattern[] = "/tmp/loadsplit-bin-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return std::string();
    programCopyFolder = pattern;
    std::atexit(removeProgramCopy);
    const std::string copy = programCopyFolder + "/loadsplit";
    std::error_code error;
    std::filesystem::copy_file(programUnderTest(), copy, error);
    if (error || chmod(pattern, 0755) != 0 || chmod(copy.c_str(), 0755) != 0) return std::string();
    return copy;
  }();
  return path;
}

// Our environment with `changes` applied, as "NAME=value" entries. Built
// before the fork, so the child only has to point `environ` at it.
std::vector<std::string> environmentWith(
    const std::vector<std::pair<std::string, std::string>>& changes) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
  for (const auto& [name, value] : changes) {
    const std::string prefix = name + "=";
    std::erase_if(entries, [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
    entries.push_back(prefix + value);
  }
  return entries;
}

// Appends what the terminal's other end holds, waiting up to `waitMs` for
// the first of it; false once no one has the terminal open any more and all
// it received has been read.
bool readTerminal(int master, int waitMs, std::string& received) {
  pollfd ready{master, POLLIN, 0};
  if (poll(&ready, 1, waitMs) <= 0) return true;
  char buffer[4096];
  for (;;) {
    ssize_t got = read(master, buffer, sizeof buffer);
    if (got > 0) {
      received.append(buffer, static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      return got < 0 && errno == EAGAIN;
    }
  }
}

}  // namespace

RunOutcome runProgram(const std::string& folder, const std::string& input,
                      const RunOptions& options) {
  const int boundMs = options.timeBoundMs > 0 ? options.timeBoundMs : kDefaultTimeBoundMs;
  RunOutcome outcome;
  // Standard streams go through files outside the folder, so they can never
  // fill a pipe nor appear among the files a test inspects.
  char pattern[] = "/tmp/loadsplit-io-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return outcome;
  const std::string io = pattern;
  const std::string inPath = io + "/in", outPath = io + "/out", errPath = io + "/err";
  {
    std::ofstream in(inPath, std::ios::binary);
    in.write(input.data(), static_cast<std::streamsize>(input.size()));
  }

  int master = -1, slave = -1;
  if (options.terminalStandardError) {
    termios settings{};
    cfmakeraw(&settings);
    // A controlling terminal starts as a shell leaves it: echo, whole lines.
    if (options.controllingTerminal || options.backgroundOnTerminal) {
      settings.c_lflag |= ECHO | ICANON;
    }
    // Ctrl+Z stops the foreground job, as on a shell's terminal; what the
    // program wrote before it is not flushed away.
    if (options.stopAndContinue) {
      settings.c_lflag |= ICANON | ISIG | NOFLSH;
      settings.c_cc[VSUSP] = 0x1A;
    }
    if (openpty(&master, &slave, nullptr, &settings, nullptr) != 0) {
      std::filesystem::remove_all(io);
      return outcome;
    }
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  }

  // The hold's markers: in a folder of the io folder, named to the program
  // relative to the run's folder, which a Windows program under Wine takes
  // as it is.
  const bool holding = !options.holdAt.file.empty();
  const std::string holdFolder = io + "/hold";
  const std::string heldMarker = holdFolder + "/held";
  auto changes = options.environment;
  if (options.fileSizeLimitUntold)
    changes.emplace(changes.begin(), "LOADSPLIT_UNTOLD_FILE_SIZE_LIMIT", "1");
  if (holding) {
    std::error_code error;
    const std::string markers =
        std::filesystem::create_directory(holdFolder, error)
            ? std::filesystem::relative(holdFolder, folder, error).generic_string()
            : std::string();
    if (markers.empty() || chmod(holdFolder.c_str(), 0777) != 0) {
      std::filesystem::remove_all(io, error);
      return outcome;
    }
    changes.emplace_back("LOADSPLIT_HOLD", markers + "|" + options.holdAt.file + "|" +
                                               std::to_string(options.holdAt.write));
  }

  std::vector<std::string> args;
  if (runner()) args.push_back(runner());
  const bool dropping = options.unprivileged && geteuid() == 0;
  if (!options.program.empty()) {
    args.push_back(options.program);
  } else if (holding) {
    args.push_back(heldProgram());
  } else {
    args.push_back(dropping ? unprivilegedProgramPath() : programUnderTest());
  }
  std::vector<char*> argv;
  for (const std::string& argument : options.arguments) args.push_back(argument);
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  if (options.terminalStandardError)
    changes.insert(changes.begin(), std::pair<std::string, std::string>("LC_ALL", "C.CP866"));
  std::vector<std::string> environment = environmentWith(changes);
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  int closedPipe[2] = {-1, -1};
  if (options.output == kClosedPipe) {
    if (pipe(closedPipe) != 0) {
      std::filesystem::remove_all(io);
      return outcome;
    }
    close(closedPipe[0]);
  }

  const auto start = Clock::now();
  pid_t child = fork();
  if (child == 0) {
    setsid();  // no controlling terminal: the key wait must not block
    const bool asJob = options.backgroundOnTerminal || options.stopAndContinue;
    if ((options.controllingTerminal || asJob) && slave >= 0) {
      ioctl(slave, TIOCSCTTY, 0);
    }
    if (asJob && slave >= 0) {
      // This process stands for the shell: the terminal's foreground group
      // is its own, and the program runs as a job beside it, or in front of
      // it. Like a shell it hands the terminal on without being stopped for it.
      std::signal(SIGTTOU, SIG_IGN);
      const pid_t job = fork();
      if (job > 0) {
        setpgid(job, job);
        bool continued = false;
        for (;;) {
          int raw = 0;
          while (waitpid(job, &raw, WUNTRACED) < 0 && errno == EINTR) {
          }
          if (!WIFSTOPPED(raw)) _exit(WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw));
          if (!options.stopAndContinue || continued) {
            kill(job, SIGKILL);
            _exit(125);
          }
          // "Stopped", then "fg".
          continued = true;
          tcsetpgrp(slave, getpgrp());
          const ssize_t told = write(slave, kJobStopped, std::strlen(kJobStopped));
          static_cast<void>(told);
          tcsetpgrp(slave, job);
          kill(-job, SIGCONT);
        }
      }
      setpgid(0, 0);
      if (options.stopAndContinue) {
        tcsetpgrp(slave, getpid());
        std::signal(SIGTSTP, SIG_DFL);
      }
      std::signal(SIGTTOU, SIG_DFL);
    }
    int in = open(options.inputFrom.empty() ? inPath.c_str() : options.inputFrom.c_str(), O_RDONLY);
    int out = closedPipe[1] >= 0                             ? closedPipe[1]
              : options.terminalStandardOutput && slave >= 0 ? dup(slave)
              : options.output.empty() ? open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)
                                       : open(options.output.c_str(), O_WRONLY | O_TRUNC);
    int err = slave >= 0 ? slave : open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    if (dropping && !dropPrivileges()) _exit(126);
    if (chdir(folder.c_str()) != 0) _exit(126);
    // A caller that ignores or blocks the signal must not shield the program from it.
    // The program starts with a broken pipe's default action, as from a
    // shell, whatever the tests' process chose for itself.
    std::signal(SIGPIPE, SIG_DFL);
    std::vector<int> signals;
    if (options.signal != 0) signals.push_back(options.signal);
    for (const RunOptions::LaterSignal& later : options.laterSignals) {
      signals.push_back(later.signal);
    }
    for (int number : signals) {
      std::signal(number, SIG_DFL);
      sigset_t unblock;
      sigemptyset(&unblock);
      sigaddset(&unblock, number);
      sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    }
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    for (int fd : {in, out, err, master}) {
      if (fd > 2) close(fd);
    }
    for (int fd : options.closedDescriptors) close(fd);
    if (options.fileSizeLimit > 0) {
      const rlimit limit{options.fileSizeLimit, options.fileSizeLimit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    environ = envp.data();
    execvp(argv[0], argv.data());
    _exit(127);
  }
  if (slave >= 0) close(slave);
  if (closedPipe[1] >= 0) close(closedPipe[1]);

  if (child > 0) {
    // Caught at a moment of the run itself, or at a time.
    const bool byMoment = holding || static_cast<bool>(options.terminalShows);
    bool signalled = byMoment || options.signalAfterMs <= 0;
    // A job continued by the stand-in for the shell is its terminal's foreground group.
    const auto sendSignals = [&] {
      const pid_t job = options.stopAndContinue ? tcgetpgrp(master) : -1;
      const pid_t target = job > 0 ? -job : child;
      kill(target, options.signal);
      for (const RunOptions::LaterSignal& later : options.laterSignals) {
        std::this_thread::sleep_for(std::chrono::microseconds(later.afterMicroseconds));
        kill(target, later.signal);
      }
    };
    bool stopTyped = false, signalledAfterContinue = false;
    // Short waits first, so that the time of a quick run is measured closely.
    auto wait = std::chrono::microseconds(50);
    int raw = 0;
    rusage usage{};
    bool terminalOpen = master >= 0;
    bool typed = options.keysOnTerminal.empty();
    std::error_code fileError;
    for (;;) {
      pid_t ended = wait4(child, &raw, WNOHANG, &usage);
      if (ended == child) break;
      if (ended < 0 && errno != EINTR) break;
      const auto elapsedMs =
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
      if (!signalled && elapsedMs >= options.signalAfterMs) {
        sendSignals();
        signalled = true;
      }
      if (byMoment && !outcome.caught &&
          (!holding || std::filesystem::exists(heldMarker, fileError)) &&
          (!options.terminalShows || options.terminalShows(outcome.err))) {
        outcome.caught = true;
        if (options.whenCaught) options.whenCaught();
        if (options.stopAndContinue && master >= 0) {
          stopTyped = write(master, "\x1a", 1) == 1;
        } else if (options.signal != 0) {
          sendSignals();
        }
        if (!typed && master >= 0) {
          typed = write(master, options.keysOnTerminal.data(), options.keysOnTerminal.size()) ==
                  static_cast<ssize_t>(options.keysOnTerminal.size());
        }
        if (holding && options.release) std::ofstream(holdFolder + "/release").put('\n');
      }
      if (stopTyped && !signalledAfterContinue) {
        const std::size_t stopped = outcome.err.find(kJobStopped);
        if (stopped != std::string::npos &&
            (!options.shownAfterContinue ||
             options.shownAfterContinue(outcome.err.substr(stopped + std::strlen(kJobStopped))))) {
          if (options.signal != 0) sendSignals();
          signalledAfterContinue = true;
        }
      }
      if (!byMoment && !typed && master >= 0) {
        typed = write(master, options.keysOnTerminal.data(), options.keysOnTerminal.size()) ==
                static_cast<ssize_t>(options.keysOnTerminal.size());
      }
      if (elapsedMs >= boundMs) {
        // A runner may have started processes of its own in the session.
        kill(-child, SIGKILL);
        kill(child, SIGKILL);
        outcome.timedOut = true;
        wait4(child, &raw, 0, &usage);
        break;
      }
      if (terminalOpen) {
        terminalOpen = readTerminal(
            master, static_cast<int>(std::max<long>(1, wait.count() / 1000)), outcome.err);
      } else {
        std::this_thread::sleep_for(wait);
      }
      wait = std::min<std::chrono::microseconds>(wait * 2, std::chrono::milliseconds(2));
    }
    outcome.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    outcome.held = holding && std::filesystem::exists(heldMarker, fileError);
    outcome.peakKilobytes = usage.ru_maxrss;
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    outcome.out = slurp(outPath);
    if (terminalOpen) {
      // The last bytes may still be on their way; the terminal reports its
      // hang-up only after them. A process the program left behind may keep
      // it open, so the wait is bounded.
      const auto giveUp = Clock::now() + std::chrono::seconds(2);
      while (readTerminal(master, 100, outcome.err) && Clock::now() < giveUp) {
      }
    } else if (master < 0) {
      outcome.err = slurp(errPath);
    }
  }
  if (master >= 0) {
    struct termios after {};
    outcome.terminalInLineMode =
        tcgetattr(master, &after) == 0 && (after.c_lflag & (ECHO | ICANON)) == (ECHO | ICANON);
    close(master);
  }
  std::error_code ignored;
  std::filesystem::remove_all(io, ignored);
  return outcome;
}

std::string unprivilegedRunProblem(const std::string& folder) {
  if (runner()) {
    return "the program runs through " + std::string(runner()) +
           ", which keeps state of the user's";
  }
  if (geteuid() != 0) return "";
  const std::string& program = unprivilegedProgramPath();
  if (program.empty()) return "the program cannot be copied where that user can reach it";
  // Ask a child that has given up root whether it can start the program.
  pid_t child = fork();
  if (child == 0) {
    if (!dropPrivileges()) _exit(2);
    if (access(program.c_str(), X_OK) != 0) _exit(3);
    _exit(folder.empty() || access(folder.c_str(), X_OK) == 0 ? 0 : 4);
  }
  int raw = 0;
  if (child < 0 || waitpid(child, &raw, 0) != child || !WIFEXITED(raw)) {
    return "no child process could be started";
  }
  switch (WEXITSTATUS(raw)) {
    case 0:
      return "";
    case 2:
      return "root cannot change to user " + std::to_string(kUnprivilegedId);
    case 4:
      return "user " + std::to_string(kUnprivilegedId) + " cannot reach the test's folder " +
             folder + " (a temporary folder open to no one else?)";
    default:
      return "user " + std::to_string(kUnprivilegedId) + " cannot reach " + program;
  }
}

}  // namespace loadsplit::testing
