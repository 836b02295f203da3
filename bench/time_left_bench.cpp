// Measures how well the progress line foretells the time left. Each run
// starts the program as a user at a terminal does, `loadsplit h` in a folder
// of its own, with standard input, output and error on a pseudo-terminal 120
// columns wide, and notes when each redraw of the line arrives, the share it
// shows and the time left it shows, if any. The run ends when the result's
// name is shown ("сохранён"); the key it then waits for is sent at once.
//
// For each run it reports the run's seconds, the redraws, those from a fifth
// of the run on (where an estimate has had the time to settle), how many of
// those showed a time left, and the worst and median factor between the time
// left shown and the time that really was left (the larger of the two over
// the smaller). Redraws less than 0.3 s before the end are left out of the
// factors: there the one decimal shown is coarser than what is measured.
// Each row also says how many of those late redraws showed a time left off
// by more than 1.5 times the time really left (by more than a second in the
// last second), how often the share shown fell below the one before (a new
// stage starting again from 0 counts), and which of these goals it missed:
// "time" (every time left within that bound), "half" (at least half the late
// redraws with a time left) and "share" (the share never going back).
//
//   time_left_bench [--families distinct-51,distinct-52] [--repeats 1] [--seed 1]
//                   [--folder /tmp] [--program PATH] [--wrap "COMMAND WORDS"]
//                   [--bound-seconds 3600] [--cases all] [--image-gb 32] [--verbose]
//
// --wrap runs the program under a command (split on blanks), such as taskset;
// --program times another build of the program; --verbose prints every redraw
// of every run.
//
// --cases runs the families on slow machines made here, one row a case and
// run: "disk" (the folder's disk, as without it), "loop-150" and "loop-100"
// (an ext4 file system in a sparse image of --image-gb GiB in the folder, on a
// loop device whose reads and writes the program's io cgroup holds to 150 or
// 100 MB/s; its column "limit GB" says how much went through the limit), and
// "quarter-core" (the folder's disk, the program's cpu cgroup given 25 ms of
// each 100 ms); "all" is the four, in that order. It takes cgroup v1 (blkio,
// cpu) where mounted, else v2 (io, cpu), and needs root: without it, it says
// so and exits with 1. The program joins its cgroups before it starts.
// Whatever a case set up (mount, loop device, image, cgroups) is taken down
// after it, also when it or its run failed or a SIGINT, SIGTERM or SIGHUP came;
// what could not be is told on standard error and makes the status 1.
//
// The exit status is 1 when a run failed (its status not 0, no result shown,
// or the bound reached) or was stopped, else 0; missed goals do not change it.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "load_families.h"

using namespace loadsplit::bench;

namespace {

using Clock = std::chrono::steady_clock;

// A whole run of the largest family takes minutes; one that takes this long hangs.
constexpr int kRunBoundSeconds = 60 * 60;

// Closer to the end than this, the time left shown is rounded to a tenth of
// a second and the poll's delay is of the same order: their ratio says little.
constexpr double kLeastTrueLeft = 0.3;

constexpr std::string_view kSaved = "сохранён";
constexpr std::string_view kLeftBefore = ", осталось ";

struct Redraw {
  double at = 0;     // seconds since the start
  double share = 0;  // percent
  double left = -1;  // seconds shown; negative when none is
  std::string text;
};

struct Run {
  bool ok = false;
  std::string problem;
  double total = 0;  // seconds from the start until the result's name arrived
  std::vector<Redraw> redraws;
};

// The text as the terminal shows it: escape sequences (the line's own or the
// terminal's) and trailing blanks dropped.
std::string visibleText(const std::string& piece) {
  std::string text;
  for (std::size_t i = 0; i < piece.size(); ++i) {
    if (piece[i] == '\x1b' && i + 1 < piece.size() && piece[i + 1] == '[') {
      i += 2;
      while (i < piece.size() && !(piece[i] >= 0x40 && piece[i] <= 0x7e)) ++i;
      continue;
    }
    text += piece[i];
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// A number written with either decimal separator, as a double.
double number(std::string_view text) {
  std::string copy(text);
  std::replace(copy.begin(), copy.end(), ',', '.');
  return std::strtod(copy.c_str(), nullptr);
}

// Reads a redraw's share and time left from its text; false when it is not a redraw.
bool parseRedraw(const std::string& text, double at, Redraw& redraw) {
  const std::size_t percent = text.find("%,");
  if (percent == std::string::npos) return false;
  std::size_t begin = percent;
  while (begin > 0 && (std::isdigit(static_cast<unsigned char>(text[begin - 1])) ||
                       text[begin - 1] == '.' || text[begin - 1] == ','))
    --begin;
  if (begin == percent) return false;
  redraw = Redraw{};
  redraw.at = at;
  redraw.share = number(std::string_view(text).substr(begin, percent - begin));
  redraw.text = text;
  const std::size_t left = text.find(kLeftBefore, percent);
  if (left != std::string::npos) {
    const std::size_t from = left + kLeftBefore.size();
    std::size_t end = from;
    while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) ||
                                 text[end] == '.' || text[end] == ','))
      ++end;
    if (end > from) redraw.left = number(std::string_view(text).substr(from, end - from));
  }
  return true;
}

std::vector<std::string> splitOn(const std::string& text, char separator) {
  std::vector<std::string> items;
  std::string item;
  for (char c : text) {
    if (c == separator) {
      if (!item.empty()) items.push_back(item);
      item.clear();
    } else {
      item += c;
    }
  }
  if (!item.empty()) items.push_back(item);
  return items;
}

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Starts `command` in `folder` in a session of its own whose controlling
// terminal is the slave side of `master`, a member of the cgroups whose
// `cgroup.procs` files are `joined` before its first instruction runs; its
// pid, or -1 with `problem` set.
pid_t startOnTerminal(int master, const std::vector<std::string>& command,
                      const std::string& folder, const std::vector<std::string>& joined,
                      std::string& problem) {
  const char* slaveName = ptsname(master);
  if (slaveName == nullptr) {
    problem = "ptsname failed";
    return -1;
  }
  const std::string slavePath = slaveName;
  // The child reports a failed exec here; a successful one closes it.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    problem = std::string("pipe: ") + std::strerror(errno);
    return -1;
  }
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    problem = std::string("fork: ") + std::strerror(errno);
    close(report[0]);
    close(report[1]);
    return -1;
  }
  if (pid == 0) {
    close(report[0]);
    // The step that failed, then its errno.
    int failed[2] = {0, 0};
    int& error = failed[1];
    // "0" is the writer itself; the pid needs no formatting after the fork.
    for (const std::string& procs : joined) {
      const int fd = open(procs.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd < 0 || write(fd, "0", 1) != 1) error = errno;
      if (fd >= 0) close(fd);
      if (error) break;
    }
    if (error) failed[0] = 1;
    if (!error && setsid() < 0) error = errno;
    const int slave = error ? -1 : open(slavePath.c_str(), O_RDWR);
    if (!error && slave < 0) error = errno;
    if (!error) {
      ioctl(slave, TIOCSCTTY, 0);
      if (dup2(slave, 0) < 0 || dup2(slave, 1) < 0 || dup2(slave, 2) < 0) error = errno;
      if (slave > 2) close(slave);
      close(master);
    }
    if (!error && chdir(folder.c_str()) != 0) error = errno;
    if (!error) {
      failed[0] = 2;
      execvp(argv[0], argv.data());
      error = errno;
    }
    const ssize_t ignored = write(report[1], failed, sizeof failed);
    (void)ignored;
    _exit(127);
  }
  close(report[1]);
  int failed[2] = {0, 0};
  ssize_t got;
  do got = read(report[0], failed, sizeof failed);
  while (got < 0 && errno == EINTR);
  close(report[0]);
  if (got == static_cast<ssize_t>(sizeof failed)) {
    const char* step = failed[0] == 1   ? "cannot join the run's cgroup"
                       : failed[0] == 2 ? "cannot start"
                                        : "cannot give it the terminal or the folder";
    problem = std::string(step) + " for " + command[0] + ": " + std::strerror(failed[1]);
    waitpid(pid, nullptr, 0);
    return -1;
  }
  return pid;
}

// Set by SIGINT, SIGTERM or SIGHUP: the run under way is ended and what the
// cases set up is taken down before the benchmark exits.
volatile sig_atomic_t stopAsked = 0;

void askStop(int) { stopAsked = 1; }

void stopOnSignals() {
  struct sigaction action {};
  action.sa_handler = askStop;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

// One run of `command` in `folder` on a fresh terminal, bounded by
// `boundSeconds`, in the cgroups whose `cgroup.procs` files are `joined`.
Run runOnTerminal(const std::vector<std::string>& command, const std::string& folder,
                  int boundSeconds, const std::vector<std::string>& joined) {
  Run run;
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    run.problem = std::string("no pseudo-terminal: ") + std::strerror(errno);
    if (master >= 0) close(master);
    return run;
  }
  fcntl(master, F_SETFD, FD_CLOEXEC);
  winsize size{};
  size.ws_row = 40;
  size.ws_col = 120;
  ioctl(master, TIOCSWINSZ, &size);
  // Held open here as well, so that the master reads no end before the
  // child opens its side, nor loses what the child wrote just before it exits.
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) {
    run.problem = std::string("cannot open the terminal's slave: ") + std::strerror(errno);
    close(master);
    return run;
  }

  const Clock::time_point start = Clock::now();
  const pid_t pid = startOnTerminal(master, command, folder, joined, run.problem);
  if (pid < 0) {
    close(slave);
    close(master);
    return run;
  }

  std::string transcript, piece;
  double pieceAt = 0;
  bool saved = false, exited = false, timedOut = false, stopped = false;
  double endedAt = 0;
  int status = 0;
  auto endPiece = [&] {
    Redraw redraw;
    if (parseRedraw(visibleText(piece), pieceAt, redraw)) run.redraws.push_back(redraw);
    piece.clear();
  };
  // Takes what the master holds now, waiting up to `waitMs` for the first of it.
  auto readSome = [&](int waitMs) {
    pollfd watch{master, POLLIN, 0};
    if (poll(&watch, 1, waitMs) <= 0 || !(watch.revents & POLLIN)) return false;
    char buffer[4096];
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0) return false;
    const double now = secondsSince(start);
    for (ssize_t i = 0; i < got; ++i) {
      if (buffer[i] == '\r' || buffer[i] == '\n') {
        endPiece();
      } else {
        piece += buffer[i];
        pieceAt = now;
      }
    }
    const std::size_t from =
        transcript.size() < kSaved.size() ? 0 : transcript.size() - kSaved.size();
    transcript.append(buffer, static_cast<std::size_t>(got));
    if (!saved && transcript.find(kSaved, from) != std::string::npos) {
      saved = true;
      run.total = now;
      // The key the program waits for at the end.
      const ssize_t ignored = write(master, "x", 1);
      (void)ignored;
    }
    return true;
  };

  while (!exited) {
    readSome(100);
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      exited = true;
      endedAt = secondsSince(start);
    } else if (stopAsked || secondsSince(start) > boundSeconds) {
      kill(-pid, SIGKILL);  // its session: the wrapper's children as well
      kill(pid, SIGKILL);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      exited = true;
      (stopAsked ? stopped : timedOut) = true;
      endedAt = secondsSince(start);
    }
  }
  while (readSome(0)) {
  }
  endPiece();
  close(slave);
  close(master);

  if (stopped) {
    run.problem = "stopped by a signal to the benchmark";
  } else if (timedOut) {
    run.problem = "bound of " + std::to_string(boundSeconds) + " s reached";
  } else if (WIFSIGNALED(status)) {
    run.problem = "killed by signal " + std::to_string(WTERMSIG(status));
  } else if (WEXITSTATUS(status) != 0) {
    run.problem = "status " + std::to_string(WEXITSTATUS(status));
  } else if (!saved) {
    run.problem = "ended without naming its result";
  }
  if (!saved) run.total = endedAt;
  if (!run.problem.empty()) {
    // The last thing it said, for the reason.
    std::string last;
    std::string flat = transcript;
    std::replace(flat.begin(), flat.end(), '\r', '\n');
    for (const std::string& line : splitOn(flat, '\n')) {
      const std::string text = visibleText(line);
      if (!text.empty()) last = text;
    }
    if (!last.empty()) run.problem += " (" + last + ")";
  }
  run.ok = run.problem.empty();
  return run;
}

// What a time left shown may be off by: a factor of this far from the end,
// a number of seconds within its last second.
constexpr double kGoalFactor = 1.5;
constexpr double kGoalLastSecond = 1.0;

struct Factors {
  int late = 0;      // redraws from a fifth of the run on
  int withLeft = 0;  // of those, the ones that showed a time left
  int measured = 0;  // of those, the ones far enough from the end to compare
  double worst = 0;
  double median = 0;
  int misses = 0;  // late redraws whose time left was off by more than the goal allows
  int backs = 0;   // redraws whose share was below the one before, a new stage's as well
};

double factor(double shown, double trueLeft) {
  if (shown <= 0) return INFINITY;
  return std::max(shown / trueLeft, trueLeft / shown);
}

Factors factors(const Run& run) {
  Factors result;
  std::vector<double> all;
  for (std::size_t i = 1; i < run.redraws.size(); ++i)
    if (run.redraws[i].share < run.redraws[i - 1].share) ++result.backs;
  for (const Redraw& redraw : run.redraws) {
    if (redraw.at < run.total / 5) continue;
    ++result.late;
    if (redraw.left < 0) continue;
    ++result.withLeft;
    const double trueLeft = run.total - redraw.at;
    // The goal holds to the end, where the factor says nothing: there it is seconds.
    const bool withinGoal = trueLeft < kGoalLastSecond
                                ? std::fabs(redraw.left - trueLeft) <= kGoalLastSecond
                                : factor(redraw.left, trueLeft) <= kGoalFactor;
    if (!withinGoal) ++result.misses;
    if (trueLeft < kLeastTrueLeft) continue;
    all.push_back(factor(redraw.left, trueLeft));
  }
  result.measured = static_cast<int>(all.size());
  if (!all.empty()) {
    std::sort(all.begin(), all.end());
    result.worst = all.back();
    result.median = all[all.size() / 2];
  }
  return result;
}

// The goals a run missed, "time", "half" and "share", or "met".
std::string missedGoals(const Factors& f) {
  std::string missed;
  auto add = [&](const char* goal) {
    if (!missed.empty()) missed += ',';
    missed += goal;
  };
  if (f.misses > 0) add("time");
  if (f.late == 0 || 2 * f.withLeft < f.late) add("half");
  if (f.backs > 0) add("share");
  return missed.empty() ? "met" : missed;
}

void printGoalsNote() {
  std::printf(
      "# goals: from a fifth of the run on, every time left shown within %.1f times the\n"
      "# time really left (within %.0f s of it in its last second; misses counts those\n"
      "# not), at least half the redraws with a time left, and the share never lower\n"
      "# than at the redraw before (backs counts those that were, stages included).\n",
      kGoalFactor, kGoalLastSecond);
}

// One row of the table. `caseLabel` is null outside the cases, `limited` the
// column of bytes that went through a disk's limit, null where there is none.
void printRow(const char* caseLabel, int caseWidth, const char* family, int familyWidth,
              const Run& run, const char* limited) {
  const Factors f = factors(run);
  char worst[32] = "-", median[32] = "-";
  if (f.measured > 0) {
    std::snprintf(worst, sizeof worst, "%.2f", f.worst);
    std::snprintf(median, sizeof median, "%.2f", f.median);
  }
  if (caseLabel != nullptr) std::printf("%-*s ", caseWidth, caseLabel);
  std::printf("%-*s %9.2f %8zu %6d %9d %8s %8s %6d %5d ", familyWidth, family, run.total,
              run.redraws.size(), f.late, f.withLeft, worst, median, f.misses, f.backs);
  if (limited != nullptr) std::printf("%9s ", limited);
  std::printf("%s%s\n", missedGoals(f).c_str(), run.ok ? "" : ("  FAILED: " + run.problem).c_str());
}

void printHeader(int caseWidth, int familyWidth, bool limited) {
  if (caseWidth > 0) std::printf("%-*s ", caseWidth, "case");
  std::printf("%-*s %9s %8s %6s %9s %8s %8s %6s %5s ", familyWidth, "family", "total s", "redraws",
              "late", "with left", "worst", "median", "misses", "backs");
  if (limited) std::printf("%9s ", "limit GB");
  std::printf("goals\n");
}

void printRedraws(const Run& run) {
  std::printf("  %8s %8s %8s %7s  %s\n", "at s", "true s", "shown s", "ratio", "text");
  for (const Redraw& redraw : run.redraws) {
    const double trueLeft = run.total - redraw.at;
    char shown[32] = "-", ratio[32] = "-";
    if (redraw.left >= 0) {
      std::snprintf(shown, sizeof shown, "%.1f", redraw.left);
      if (trueLeft >= kLeastTrueLeft)
        std::snprintf(ratio, sizeof ratio, "%.2f", factor(redraw.left, trueLeft));
    }
    std::printf("  %8.2f %8.2f %8s %7s  %s\n", redraw.at, trueLeft, shown, ratio,
                redraw.text.c_str());
  }
}

// One run of `family` in a fresh folder under `base`, the folder removed after it.
Run runFamily(const Family& family, std::uint32_t seed, const std::string& base,
              const std::vector<std::string>& command, int boundSeconds,
              const std::vector<std::string>& joined) {
  std::string pattern = base + "/loadsplit-time-left-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    Run run;
    run.problem = "cannot make a folder in " + base + ": " + std::strerror(errno);
    return run;
  }
  const std::string folder = pattern;
  std::ofstream(folder + "/h.txt", std::ios::binary) << family.text(seed);
  // The loads file's own writing stays out of the run's disk.
  sync();
  Run run = runOnTerminal(command, folder, boundSeconds, joined);
  std::error_code error;
  std::filesystem::remove_all(folder, error);
  return run;
}

// --- The slow machines of --cases -------------------------------------------

std::string joinedWords(const std::vector<std::string>& words) {
  std::string joined;
  for (const std::string& word : words) joined += (joined.empty() ? "" : " ") + word;
  return joined;
}

// Runs `words` to their end, standard output kept in `output` (out of the
// table) and standard error left to ours; false with `problem` set unless it
// ended with status 0.
bool runCommand(const std::vector<std::string>& words, std::string& output, std::string& problem) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) {
    problem = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  std::vector<char*> argv;
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    problem = std::string("fork: ") + std::strerror(errno);
    close(out[0]);
    close(out[1]);
    return false;
  }
  if (pid == 0) {
    const int input = open("/dev/null", O_RDONLY);
    if (input >= 0) dup2(input, 0);
    dup2(out[1], 1);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(out[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    output.append(buffer, static_cast<std::size_t>(got));
  }
  close(out[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  problem = joinedWords(words) + ": " +
            (WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                                 : "status " + std::to_string(WEXITSTATUS(status)));
  return false;
}

bool runCommand(const std::vector<std::string>& words, std::string& problem) {
  std::string output;
  return runCommand(words, output, problem);
}

// Writes `text` in one write, as the cgroup files want their settings.
bool writeSetting(const std::string& path, const std::string& text, std::string& problem) {
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  const bool ok =
      fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  if (!ok) problem = "cannot write \"" + text + "\" to " + path + ": " + std::strerror(errno);
  if (fd >= 0) close(fd);
  return ok;
}

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool hasWord(const std::string& text, const std::string& word) {
  std::string flat = text;
  std::replace(flat.begin(), flat.end(), '\n', ' ');
  for (const std::string& item : splitOn(flat, ' '))
    if (item == word) return true;
  return false;
}

// What a case set up, taken down in the reverse order, whatever happened:
// a case that failed half-way takes down the half it made. Each step gives
// its problem, or nothing when it went well; the problems go to standard
// error, for a leftover mount or loop device must not pass unseen.
class Teardown {
 public:
  Teardown() = default;
  Teardown(const Teardown&) = delete;
  Teardown& operator=(const Teardown&) = delete;
  ~Teardown() { run(); }

  void add(std::function<std::string()> step) { steps_.push_back(std::move(step)); }

  bool run() {
    bool ok = true;
    while (!steps_.empty()) {
      const std::function<std::string()> step = std::move(steps_.back());
      steps_.pop_back();
      const std::string problem = step();
      if (!problem.empty()) {
        std::fprintf(stderr, "time_left_bench: left behind: %s\n", problem.c_str());
        ok = false;
      }
    }
    return ok;
  }

 private:
  std::vector<std::function<std::string()>> steps_;
};

// Where the cgroup hierarchies are mounted: a version 1 one for each of the
// two controllers, and the unified one.
struct CgroupMounts {
  std::string blkio, cpu, unified;
};

CgroupMounts findCgroupMounts() {
  CgroupMounts found;
  std::ifstream mounts("/proc/self/mounts");
  std::string line;
  while (std::getline(mounts, line)) {
    const std::vector<std::string> fields = splitOn(line, ' ');
    if (fields.size() < 4) continue;
    if (fields[2] == "cgroup2" && found.unified.empty()) found.unified = fields[1];
    if (fields[2] != "cgroup") continue;
    for (const std::string& option : splitOn(fields[3], ',')) {
      if (option == "blkio" && found.blkio.empty()) found.blkio = fields[1];
      if (option == "cpu" && found.cpu.empty()) found.cpu = fields[1];
    }
  }
  return found;
}

struct Cgroup {
  std::string folder;
  bool unified = false;
};

// A cgroup of its own for one case: in `v1Root` when that hierarchy is
// mounted, else in the unified one with `controller` enabled for its
// children. Its removal, and that of the enabling if it was this one's, go
// to `teardown`.
bool makeCgroup(const std::string& v1Root, const CgroupMounts& mounts,
                const std::string& controller, const std::string& name, Teardown& teardown,
                Cgroup& made, std::string& problem) {
  made = Cgroup{};
  std::string root = v1Root;
  if (root.empty()) {
    if (mounts.unified.empty() ||
        !hasWord(fileText(mounts.unified + "/cgroup.controllers"), controller)) {
      problem = "no cgroup hierarchy offers the " + controller + " controller";
      return false;
    }
    root = mounts.unified;
    made.unified = true;
    const std::string control = root + "/cgroup.subtree_control";
    if (!hasWord(fileText(control), controller)) {
      if (!writeSetting(control, "+" + controller, problem)) return false;
      teardown.add([control, controller] {
        std::string problem;
        writeSetting(control, "-" + controller, problem);
        return problem;
      });
    }
  }
  made.folder = root + "/" + name;
  if (mkdir(made.folder.c_str(), 0755) != 0) {
    problem = "cannot make the cgroup " + made.folder + ": " + std::strerror(errno);
    return false;
  }
  teardown.add([folder = made.folder] {
    // Its last member, just reaped, may take a moment to leave it.
    for (int attempt = 0; attempt < 50; ++attempt) {
      if (rmdir(folder.c_str()) == 0 || errno == ENOENT) return std::string();
      if (errno != EBUSY) break;
      usleep(100 * 1000);
    }
    return "the cgroup " + folder + ": " + std::strerror(errno);
  });
  return true;
}

struct Case {
  const char* name;              // as --cases takes it
  const char* label;             // as the table shows it
  std::uint64_t bytesPerSecond;  // the loop device's limit; 0: this disk
  bool quarterCore;
};

constexpr Case kCases[] = {
    {"disk", "this disk", 0, false},
    {"loop-150", "loop 150 MB/s", 150ULL * 1000 * 1000, false},
    {"loop-100", "loop 100 MB/s", 100ULL * 1000 * 1000, false},
    {"quarter-core", "quarter core", 0, true},
};

// A quarter of one core: its share of each period.
constexpr int kCpuPeriodMicroseconds = 100000;
constexpr int kCpuQuotaMicroseconds = 25000;

// A case made ready: where its runs' folders go, the cgroups they join and
// the counts of what went through the disk's limit.
struct Prepared {
  std::string folder;
  std::vector<std::string> joined;
  std::string ioCounts;  // the io cgroup's file of bytes per device; empty: no limit
  bool ioUnified = false;
  std::string device;  // "major:minor" of the limited device
};

// The bytes read and written on the limited device by the case's cgroup so far.
std::uint64_t limitedBytes(const Prepared& prepared) {
  if (prepared.ioCounts.empty()) return 0;
  std::uint64_t bytes = 0;
  std::string flat = fileText(prepared.ioCounts);
  for (const std::string& line : splitOn(flat, '\n')) {
    const std::vector<std::string> fields = splitOn(line, ' ');
    if (fields.empty() || fields[0] != prepared.device) continue;
    if (prepared.ioUnified) {
      for (const std::string& field : fields)
        if (field.rfind("rbytes=", 0) == 0 || field.rfind("wbytes=", 0) == 0)
          bytes += std::strtoull(field.c_str() + 7, nullptr, 10);
    } else if (fields.size() == 3 && (fields[1] == "Read" || fields[1] == "Write")) {
      bytes += std::strtoull(fields[2].c_str(), nullptr, 10);
    }
  }
  return bytes;
}

// A fresh ext4 file system in a sparse image of `imageBytes` in `base`, on a
// loop device, mounted; its folder and the device's "major:minor".
bool makeLoopDisk(const std::string& base, std::uint64_t imageBytes, Teardown& teardown,
                  std::string& mountFolder, std::string& device, std::string& problem) {
  struct statvfs space {};
  if (statvfs(base.c_str(), &space) == 0 &&
      static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize < imageBytes) {
    problem = "the image's " + std::to_string(imageBytes >> 30) + " GiB could outgrow the " +
              std::to_string((static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize) >> 30) +
              " GiB free in " + base + " (--image-gb)";
    return false;
  }
  std::string pattern = base + "/loadsplit-time-left-loop-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    problem = "cannot make a folder in " + base + ": " + std::strerror(errno);
    return false;
  }
  const std::string folder = pattern;
  teardown.add([folder] {
    return rmdir(folder.c_str()) == 0 ? std::string()
                                      : "the folder " + folder + ": " + std::strerror(errno);
  });
  const std::string image = folder + "/image";
  const int fd = open(image.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    problem = "cannot make " + image + ": " + std::strerror(errno);
    return false;
  }
  teardown.add([image] {
    return unlink(image.c_str()) == 0 ? std::string()
                                      : "the image " + image + ": " + std::strerror(errno);
  });
  const bool sized = ftruncate(fd, static_cast<off_t>(imageBytes)) == 0;
  const int sizeError = errno;
  close(fd);
  if (!sized) {
    problem = "cannot size " + image + ": " + std::strerror(sizeError);
    return false;
  }
  // Tables and journal written now, not by the kernel in the background of
  // the runs; a few inodes, as the runs make a few large files.
  if (!runCommand({"mkfs.ext4", "-q", "-F", "-T", "largefile4", "-m", "0", "-E",
                   "nodiscard,lazy_itable_init=0,lazy_journal_init=0", image},
                  problem))
    return false;
  // Direct, so that the image's own file system keeps no second copy in memory.
  std::string output;
  if (!runCommand({"losetup", "--find", "--show", "--direct-io=on", image}, output, problem))
    return false;
  while (!output.empty() && std::isspace(static_cast<unsigned char>(output.back())))
    output.pop_back();
  const std::string loop = output;
  if (loop.empty()) {
    problem = "losetup named no loop device";
    return false;
  }
  teardown.add([loop] {
    std::string problem;
    runCommand({"losetup", "-d", loop}, problem);
    return problem.empty() ? problem : "the loop device " + loop + " (" + problem + ")";
  });
  struct stat info {};
  if (stat(loop.c_str(), &info) != 0 || !S_ISBLK(info.st_mode)) {
    problem = "losetup named no block device: \"" + loop + "\"";
    return false;
  }
  device = std::to_string(major(info.st_rdev)) + ":" + std::to_string(minor(info.st_rdev));
  mountFolder = folder + "/mount";
  if (mkdir(mountFolder.c_str(), 0755) != 0) {
    problem = "cannot make " + mountFolder + ": " + std::strerror(errno);
    return false;
  }
  teardown.add([mountFolder] {
    return rmdir(mountFolder.c_str()) == 0
               ? std::string()
               : "the folder " + mountFolder + ": " + std::strerror(errno);
  });
  if (!runCommand({"mount", "-t", "ext4", loop, mountFolder}, problem)) return false;
  teardown.add([mountFolder] {
    // A run just killed may hold it a moment longer; a lazy unmount at the
    // last lets the loop device go once it is free.
    std::string problem;
    for (int attempt = 0; attempt < 10; ++attempt) {
      problem.clear();
      if (runCommand({"umount", mountFolder}, problem)) return std::string();
      usleep(300 * 1000);
    }
    std::string lazy;
    if (runCommand({"umount", "-l", mountFolder}, lazy))
      std::fprintf(stderr, "time_left_bench: %s only unmounted lazily\n", mountFolder.c_str());
    else
      return "the mount " + mountFolder + " (" + problem + ")";
    return std::string();
  });
  return true;
}

// Sets up `which` for its runs: the disk under `base` or a limited loop
// device's, and the cgroups the program joins.
bool prepareCase(const Case& which, const std::string& base, std::uint64_t imageBytes,
                 const CgroupMounts& mounts, Teardown& teardown, Prepared& prepared,
                 std::string& problem) {
  prepared = Prepared{};
  prepared.folder = base;
  const std::string name =
      "loadsplit-time-left-" + std::to_string(getpid()) + "-" + std::string(which.name);
  if (which.bytesPerSecond > 0) {
    if (!makeLoopDisk(base, imageBytes, teardown, prepared.folder, prepared.device, problem))
      return false;
    Cgroup io;
    if (!makeCgroup(mounts.blkio, mounts, "io", name, teardown, io, problem)) return false;
    const std::string rate = std::to_string(which.bytesPerSecond);
    if (io.unified) {
      if (!writeSetting(io.folder + "/io.max", prepared.device + " rbps=" + rate + " wbps=" + rate,
                        problem))
        return false;
      prepared.ioCounts = io.folder + "/io.stat";
    } else {
      if (!writeSetting(io.folder + "/blkio.throttle.read_bps_device", prepared.device + " " + rate,
                        problem) ||
          !writeSetting(io.folder + "/blkio.throttle.write_bps_device",
                        prepared.device + " " + rate, problem))
        return false;
      prepared.ioCounts = io.folder + "/blkio.throttle.io_service_bytes";
    }
    prepared.ioUnified = io.unified;
    prepared.joined.push_back(io.folder + "/cgroup.procs");
  }
  if (which.quarterCore) {
    Cgroup cpu;
    if (!makeCgroup(mounts.cpu, mounts, "cpu", name, teardown, cpu, problem)) return false;
    const std::string period = std::to_string(kCpuPeriodMicroseconds);
    const std::string quota = std::to_string(kCpuQuotaMicroseconds);
    if (cpu.unified ? !writeSetting(cpu.folder + "/cpu.max", quota + " " + period, problem)
                    : !writeSetting(cpu.folder + "/cpu.cfs_period_us", period, problem) ||
                          !writeSetting(cpu.folder + "/cpu.cfs_quota_us", quota, problem))
      return false;
    prepared.joined.push_back(cpu.folder + "/cgroup.procs");
  }
  return true;
}

// Every case of `chosen` on every family, one row a run; 1 when a run failed
// or something set up could not be taken down.
int runCases(const std::vector<const Case*>& chosen, const std::vector<const Family*>& families,
             int repeats, std::uint32_t seed, const std::string& base,
             const std::vector<std::string>& command, int boundSeconds, bool verbose,
             std::uint64_t imageBytes, int familyWidth) {
  const CgroupMounts mounts = findCgroupMounts();
  int caseWidth = 4;
  for (const Case* which : chosen)
    caseWidth = std::max(caseWidth, static_cast<int>(std::strlen(which->label)));
  std::printf(
      "# cases: a loop device's reads and writes held to its rate by an io cgroup,\n"
      "# on ext4 in a %llu GiB image in %s (limit GB: what went through the limit);\n"
      "# a quarter core: %d us of each %d us.\n",
      static_cast<unsigned long long>(imageBytes >> 30), base.c_str(), kCpuQuotaMicroseconds,
      kCpuPeriodMicroseconds);
  printHeader(caseWidth, familyWidth, true);
  std::fflush(stdout);
  bool allOk = true;
  for (const Case* which : chosen) {
    if (stopAsked) break;
    Teardown teardown;
    Prepared prepared;
    std::string problem;
    if (!prepareCase(*which, base, imageBytes, mounts, teardown, prepared, problem)) {
      std::printf("%-*s FAILED: %s\n", caseWidth, which->label, problem.c_str());
      allOk = false;
    } else {
      for (const Family* family : families) {
        for (int r = 0; r < repeats && !stopAsked; ++r) {
          const std::uint64_t before = limitedBytes(prepared);
          const Run run =
              runFamily(*family, seed, prepared.folder, command, boundSeconds, prepared.joined);
          char limited[32] = "-";
          if (!prepared.ioCounts.empty())
            std::snprintf(limited, sizeof limited, "%.2f",
                          static_cast<double>(limitedBytes(prepared) - before) / 1e9);
          allOk = allOk && run.ok;
          printRow(which->label, caseWidth, family->name, familyWidth, run, limited);
          if (verbose) printRedraws(run);
          std::fflush(stdout);
        }
      }
    }
    std::fflush(stdout);
    if (!teardown.run()) allOk = false;
  }
  return allOk && !stopAsked ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> familyNames = {"distinct-51", "distinct-52"};
  int repeats = 1;
  std::uint32_t seed = 1;
  std::string base = std::filesystem::temp_directory_path().string();
  std::string program = FAST_BINARY;
  std::vector<std::string> wrap;
  int boundSeconds = kRunBoundSeconds;
  bool verbose = false;
  std::vector<const Case*> cases;
  std::uint64_t imageBytes = 32ULL << 30;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--verbose") {
      verbose = true;
      continue;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "%s wants a value\n", argv[i]);
      return 2;
    }
    const char* value = argv[++i];
    if (option == "--families") {
      familyNames = splitOn(value, ',');
    } else if (option == "--repeats") {
      repeats = std::max(1, std::atoi(value));
    } else if (option == "--seed") {
      seed = static_cast<std::uint32_t>(std::strtoul(value, nullptr, 10));
    } else if (option == "--folder") {
      base = value;
    } else if (option == "--program") {
      program = value;
    } else if (option == "--wrap") {
      wrap = splitOn(value, ' ');
    } else if (option == "--bound-seconds") {
      const long seconds = std::atol(value);
      if (seconds < 1) {
        std::fprintf(stderr, "--bound-seconds takes a whole number of seconds, at least 1\n");
        return 2;
      }
      boundSeconds = static_cast<int>(std::min<long>(seconds, INT_MAX));
    } else if (option == "--cases") {
      cases.clear();
      for (const std::string& name : splitOn(value, ',')) {
        bool known = false;
        for (const Case& which : kCases) {
          if (name != which.name && name != "all") continue;
          cases.push_back(&which);
          known = true;
        }
        if (!known) {
          std::fprintf(stderr, "no case %s; there are all", name.c_str());
          for (const Case& which : kCases) std::fprintf(stderr, ", %s", which.name);
          std::fprintf(stderr, "\n");
          return 2;
        }
      }
    } else if (option == "--image-gb") {
      const long gigabytes = std::atol(value);
      if (gigabytes < 1) {
        std::fprintf(stderr, "--image-gb takes a whole number of GiB, at least 1\n");
        return 2;
      }
      imageBytes = static_cast<std::uint64_t>(gigabytes) << 30;
    } else {
      std::fprintf(stderr, "unknown option %s\n", argv[i - 1]);
      return 2;
    }
  }
  std::vector<const Family*> families;
  for (const std::string& name : familyNames) {
    const Family* found = familyNamed(name);
    if (found == nullptr) return 2;
    families.push_back(found);
  }
  // The program by an absolute name: it runs in the run's folder.
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(program, error);
  if (!error && program.find('/') != std::string::npos) program = absolute.string();
  std::vector<std::string> command = wrap;
  command.push_back(program);
  command.push_back("h");

  if (!cases.empty() && geteuid() != 0) {
    std::fprintf(stderr, "--cases must run as root: it mounts a loop device and makes cgroups\n");
    return 1;
  }
  stopOnSignals();

  int labelWidth = 6;
  for (const Family* family : families)
    labelWidth = std::max(labelWidth, static_cast<int>(std::strlen(family->name)));
  std::printf(
      "# seed %u; factor = max(shown/true, true/shown) over the redraws from a fifth\n"
      "# of the run on that showed a time left; those under %.1f s before the end are\n"
      "# left out, the rounding of the time shown dominates there.\n",
      seed, kLeastTrueLeft);
  printGoalsNote();
  if (!cases.empty())
    return runCases(cases, families, repeats, seed, base, command, boundSeconds, verbose,
                    imageBytes, labelWidth);
  printHeader(0, labelWidth, false);
  std::fflush(stdout);
  bool allOk = true;
  for (const Family* family : families) {
    for (int r = 0; r < repeats && !stopAsked; ++r) {
      const Run run = runFamily(*family, seed, base, command, boundSeconds, {});
      allOk = allOk && run.ok;
      printRow(nullptr, 0, family->name, labelWidth, run, nullptr);
      if (verbose) printRedraws(run);
      std::fflush(stdout);
    }
  }
  return allOk && !stopAsked ? 0 : 1;
}
