// Interrupts on POSIX systems: handlers that clean up and then end the
// process by the same signal under its default action, so that whoever
// started the run sees it ended by that signal (a shell: 128 + its number).

#include <signal.h>
#include <unistd.h>

#include "platform/interrupt.h"
#include "platform/interrupt_system.h"

namespace loadsplit {

namespace {

void endByThisSignal(int number) {
  cleanUpInterruptedRun();
  // SA_RESETHAND has put the default action back; SA_NODEFER lets it act now.
  raise(number);
}

}  // namespace

void removeNow(const char* path) { unlink(path); }

void writeErrorNow(const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t done = write(STDERR_FILENO, bytes, length);
    if (done <= 0) return;
    bytes += done;
    length -= static_cast<std::size_t>(done);
  }
}

void watchInterrupts() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int number : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction previous;
    if (sigaction(number, nullptr, &previous) != 0) continue;
    // A run started in the background by a shell ignores Ctrl+C, as it should.
    if (previous.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = endByThisSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigaction(number, &action, nullptr);
  }
}

}  // namespace loadsplit
