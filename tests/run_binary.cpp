#include "run_binary.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives up root for kUnprivilegedId, groups included.
bool dropPrivileges() {
  return setgroups(0, nullptr) == 0 && setgid(kUnprivilegedId) == 0 && setuid(kUnprivilegedId) == 0;
}

std::string programPath() {
  const char* exe = std::getenv("LOADSPLIT_EXE");
  return exe && *exe ? exe : LOADSPLIT_BINARY;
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
    std::filesystem::copy_file(programPath(), copy, error);
    if (error || chmod(pattern, 0755) != 0 || chmod(copy.c_str(), 0755) != 0) return std::string();
    return copy;
  }();
  return path;
}

}  // namespace

RunOutcome runProgramIn(const std::string& folder, const std::string& input, int signalAfterMs,
                        int signal) {
  RunOptions options;
  options.signalAfterMs = signalAfterMs;
  options.signal = signal;
  return runProgramWith(folder, input, options);
}

RunOutcome runProgramWith(const std::string& folder, const std::string& input,
                          const RunOptions& options, bool* timedOut) {
  if (timedOut) *timedOut = false;
  // Standard streams go through files outside the folder, so they can never
  // fill a pipe nor appear among the files the test inspects.
  char pattern[] = "/tmp/loadsplit-io-XXXXXX";
  RunOutcome outcome;
  if (mkdtemp(pattern) == nullptr) return outcome;
  const std::string io = pattern;
  const std::string inPath = io + "/in", outPath = io + "/out", errPath = io + "/err";
  {
    std::ofstream in(inPath, std::ios::binary);
    in.write(input.data(), static_cast<std::streamsize>(input.size()));
  }

  std::vector<std::string> args;
  if (const char* runner = std::getenv("LOADSPLIT_RUNNER"); runner && *runner) {
    args.push_back(runner);
  }
  const bool dropping = options.unprivileged && geteuid() == 0;
  args.push_back(dropping ? unprivilegedProgramPath() : programPath());

  pid_t child = fork();
  if (child == 0) {
    setsid();  // no controlling terminal: the key wait must not block
    int in = open(inPath.c_str(), O_RDONLY);
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    if (dropping && !dropPrivileges()) _exit(126);
    if (chdir(folder.c_str()) != 0) _exit(126);
    // A test runner that ignores or blocks the signal must not shield the program from it.
    if (options.signal != 0) {
      std::signal(options.signal, SIG_DFL);
      sigset_t unblock;
      sigemptyset(&unblock);
      sigaddset(&unblock, options.signal);
      sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    }
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  if (child > 0) {
    const auto start = std::chrono::steady_clock::now();
    bool signalled = options.signalAfterMs <= 0;
    int raw = 0;
    for (;;) {
      pid_t ended = waitpid(child, &raw, signalled && options.timeoutMs <= 0 ? 0 : WNOHANG);
      if (ended == child || (ended < 0 && errno != EINTR)) break;
      const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - start)
                               .count();
      if (!signalled && elapsed >= options.signalAfterMs) {
        kill(child, options.signal);
        signalled = true;
      }
      if (options.timeoutMs > 0 && elapsed >= options.timeoutMs) {
        kill(child, SIGKILL);
        if (timedOut) *timedOut = true;
        waitpid(child, &raw, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    outcome.out = slurp(outPath);
    outcome.err = slurp(errPath);
  }
  std::remove(inPath.c_str());
  std::remove(outPath.c_str());
  std::remove(errPath.c_str());
  rmdir(io.c_str());
  return outcome;
}

std::string unprivilegedRunProblem() {
  if (const char* runner = std::getenv("LOADSPLIT_RUNNER"); runner && *runner) {
    return "the program runs through " + std::string(runner) + ", which keeps state of the user's";
  }
  if (geteuid() != 0) return "";
  const std::string& program = unprivilegedProgramPath();
  if (program.empty()) return "the program cannot be copied where that user can reach it";
  // Ask a child that has given up root whether it can start the program.
  pid_t child = fork();
  if (child == 0) {
    if (!dropPrivileges()) _exit(2);
    _exit(access(program.c_str(), X_OK) == 0 ? 0 : 3);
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
    default:
      return "user " + std::to_string(kUnprivilegedId) + " cannot reach " + program;
  }
}
