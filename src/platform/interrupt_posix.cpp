// Interrupts on POSIX systems, and the stop of a job by Ctrl+Z, which erases
// the progress line first. The signals are blocked in every thread of the
// run and taken by a thread of its own with sigwait, so the clean-up is plain
// code that may wait for a step holding interrupts off, and a second signal,
// blocked everywhere, cannot cut it short. Then the thread ends the process by
// the same signal, so that whoever started the run sees it ended by that
// signal (a shell: 128 + its number).

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_system_posix.h"
#include "platform/interrupt.h"
#include "platform/interrupt_system.h"

namespace loadsplit {

namespace {

sigset_t gWatched;

// Lets the signal's action end the process: its default one, or the one the
// key wait has put in place, which gives the terminal its settings back first.
[[noreturn]] void endByThisSignal(int number) {
  // Ctrl+\ is an interrupt here like Ctrl+C: the run has removed its files
  // on purpose, and a core of the clean-up would leave as much behind again.
  if (number == SIGQUIT) {
    const struct rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
  }
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, number);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(number);
  // An action that returned: end as the signal would have.
  _exit(128 + number);
}

// Ctrl+Z: the job stops as it would anyway, by the signal's default action
// on this thread alone, and goes on here once continued (fg or bg).
void stopByThisSignal(int number) {
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, number);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(number);
  pthread_sigmask(SIG_BLOCK, &only, nullptr);
}

void* takeInterrupts(void*) {
  int number = 0;
  for (;;) {
    if (sigwait(&gWatched, &number) != 0) continue;
    if (number != SIGTSTP) break;
    // The line would stay over the shell's prompt while the job is stopped.
    const bool erased = eraseLineBeforeStop();
    stopByThisSignal(number);
    if (erased) lineMayBeDrawnAgain();
  }
  cleanUpInterruptedRun();
  endByThisSignal(number);
}

}  // namespace

FileError removeNow(const char* path) {
  if (unlink(path) == 0 || errno == ENOENT) return FileError::kNone;
  return errorOf(errno);
}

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
  // A file past the size limit (ulimit -f) would end the run by SIGXFSZ,
  // silently and with its files left; ignored, the write fails with EFBIG
  // and the run cleans up and says why, as at any failed write.
  signal(SIGXFSZ, SIG_IGN);
  sigemptyset(&gWatched);
  bool any = false;
  // SIGTSTP only stops the job, its line erased first.
  for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) {
    struct sigaction previous;
    if (sigaction(number, nullptr, &previous) != 0) continue;
    // A run started in the background by a shell ignores Ctrl+C, as it should.
    if (previous.sa_handler == SIG_IGN) continue;
    sigaddset(&gWatched, number);
    any = true;
  }
  if (!any) return;
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &gWatched, &before);
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  // Without the thread the signals keep their default actions, as before the
  // watch: the run still ends, only without its clean-up.
  if (pthread_create(&thread, &attributes, takeInterrupts, nullptr) != 0) {
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }
  pthread_attr_destroy(&attributes);
}

}  // namespace loadsplit
