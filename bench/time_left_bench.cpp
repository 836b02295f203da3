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
//
//   time_left_bench [--families distinct-51,distinct-52] [--repeats 1] [--seed 1]
//                   [--folder /tmp] [--program PATH] [--wrap "COMMAND WORDS"]
//                   [--bound-seconds 3600] [--verbose]
//
// --wrap runs the program under a command (split on blanks), such as one
// that puts it in a cgroup with a limited disk; --program times another build
// of the program; --verbose prints every redraw of every run. The exit status
// is 1 when a run failed (its status not 0, no result shown, or the bound
// reached), else 0.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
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
// terminal is the slave side of `master`; its pid, or -1 with `problem` set.
pid_t startOnTerminal(int master, const std::vector<std::string>& command,
                      const std::string& folder, std::string& problem) {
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
    int error = 0;
    if (setsid() < 0) error = errno;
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
      execvp(argv[0], argv.data());
      error = errno;
    }
    const ssize_t ignored = write(report[1], &error, sizeof error);
    (void)ignored;
    _exit(127);
  }
  close(report[1]);
  int error = 0;
  ssize_t got;
  do got = read(report[0], &error, sizeof error);
  while (got < 0 && errno == EINTR);
  close(report[0]);
  if (got == static_cast<ssize_t>(sizeof error)) {
    problem = "cannot start " + command[0] + ": " + std::strerror(error);
    waitpid(pid, nullptr, 0);
    return -1;
  }
  return pid;
}

// One run of `command` in `folder` on a fresh terminal, bounded by `boundSeconds`.
Run runOnTerminal(const std::vector<std::string>& command, const std::string& folder,
                  int boundSeconds) {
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
  const pid_t pid = startOnTerminal(master, command, folder, run.problem);
  if (pid < 0) {
    close(slave);
    close(master);
    return run;
  }

  std::string transcript, piece;
  double pieceAt = 0;
  bool saved = false, exited = false, timedOut = false;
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
    } else if (secondsSince(start) > boundSeconds) {
      kill(-pid, SIGKILL);  // its session: the wrapper's children as well
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      exited = timedOut = true;
      endedAt = secondsSince(start);
    }
  }
  while (readSome(0)) {
  }
  endPiece();
  close(slave);
  close(master);

  if (timedOut) {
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

  int labelWidth = 6;
  for (const Family* family : families)
    labelWidth = std::max(labelWidth, static_cast<int>(std::strlen(family->name)));
  std::printf(
      "# seed %u; factor = max(shown/true, true/shown) over the redraws from a fifth\n"
      "# of the run on that showed a time left; those under %.1f s before the end are\n"
      "# left out, the rounding of the time shown dominates there.\n",
      seed, kLeastTrueLeft);
  printGoalsNote();
  printHeader(0, labelWidth, false);
  std::fflush(stdout);
  bool allOk = true;
  for (const Family* family : families) {
    for (int r = 0; r < repeats; ++r) {
      std::string pattern = base + "/loadsplit-time-left-XXXXXX";
      if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
      }
      const std::string folder = pattern;
      std::ofstream(folder + "/h.txt", std::ios::binary) << family->text(seed);
      // The loads file's own writing stays out of the run's disk.
      sync();
      const Run run = runOnTerminal(command, folder, boundSeconds);
      std::filesystem::remove_all(folder, error);
      allOk = allOk && run.ok;
      printRow(nullptr, 0, family->name, labelWidth, run, nullptr);
      if (verbose) printRedraws(run);
      std::fflush(stdout);
    }
  }
  return allOk ? 0 : 1;
}
