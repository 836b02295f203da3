#include "run_binary.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <csignal>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string programPath() {
  const char* exe = std::getenv("LOADSPLIT_EXE");
  return exe && *exe ? exe : LOADSPLIT_BINARY;
}

}  // namespace

RunOutcome runProgramIn(const std::string& folder, const std::string& input, int signalAfterMs,
                        int signal) {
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
  args.push_back(programPath());

  pid_t child = fork();
  if (child == 0) {
    setsid();  // no controlling terminal: the key wait must not block
    int in = open(inPath.c_str(), O_RDONLY);
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || chdir(folder.c_str()) != 0) _exit(126);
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
    if (signalAfterMs > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(signalAfterMs));
      kill(child, signal);
    }
    int raw = 0;
    waitpid(child, &raw, 0);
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
