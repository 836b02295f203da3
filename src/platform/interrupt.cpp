// The registry every platform shares: fixed slots that the clean-up (on the
// signal thread, or Windows's console handler thread) reads while the run goes
// on. A slot is marked used only once its path is complete, and unmarked
// before it changes. One lock stands for "interrupts held off": the steps that
// must not be split take it for a moment, the clean-up takes it for good.

#include "platform/interrupt.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/console.h"
#include "platform/interrupt_system.h"

namespace loadsplit {

namespace {

constexpr std::size_t kSlots = kFilesRemovedOnInterrupt;
constexpr std::size_t kPathRoom = 4096;
constexpr std::size_t kEraseRoom = 1024;

struct Slot {
  std::atomic<bool> used{false};
  char path[kPathRoom];
};

Slot gSlots[kSlots];
char gErase[kEraseRoom];
std::atomic<std::size_t> gEraseLength{0};
std::mutex gHeldOff;
// The thread inside an InterruptsHeldOff, while one is.
std::atomic<std::thread::id> gHolder{};

StoppedRunFiles removeRegisteredAndErase() {
  StoppedRunFiles files;
  for (Slot& slot : gSlots) {
    if (!slot.used.load()) continue;
    const FileError why = removeNow(slot.path);
    if (why == FileError::kNone) {
      ++files.removed;
    } else {
      files.paths[files.left] = slot.path;
      files.why[files.left] = why;
      ++files.left;
    }
  }
  // A redraw of the progress line must neither overlap the erasing nor follow it.
  closeRedrawnLine();
  const std::size_t length = gEraseLength.load();
  if (length > 0) writeErrorNow(gErase, length);
  return files;
}

}  // namespace

bool removeOnInterrupt(std::string_view path) {
  if (path.empty() || path.size() >= kPathRoom) return false;
  for (Slot& slot : gSlots) {
    if (slot.used.load()) continue;
    std::memcpy(slot.path, path.data(), path.size());
    slot.path[path.size()] = '\0';
    slot.used.store(true);
    return true;
  }
  return false;
}

void keepOnInterrupt(std::string_view path) {
  for (Slot& slot : gSlots) {
    if (slot.used.load() && std::string_view(slot.path) == path) slot.used.store(false);
  }
}

void eraseOnInterrupt(std::string_view bytes) {
  gEraseLength.store(0);
  const std::size_t length = bytes.size() < kEraseRoom ? bytes.size() : kEraseRoom;
  // An empty view may hold no pointer at all, which memcpy must not be given.
  if (length > 0) std::memcpy(gErase, bytes.data(), length);
  gEraseLength.store(length);
}

bool eraseLineBeforeStop() {
  if (!holdRedrawnLine()) return false;
  const std::size_t length = gEraseLength.exchange(0);
  if (length > 0) writeErrorNow(gErase, length);
  return true;
}

void lineMayBeDrawnAgain() { releaseRedrawnLine(); }

InterruptsHeldOff::InterruptsHeldOff() {
  gHeldOff.lock();
  gHolder.store(std::this_thread::get_id());
}

InterruptsHeldOff::~InterruptsHeldOff() {
  gHolder.store(std::thread::id());
  gHeldOff.unlock();
}

void cleanUpInterruptedRun() {
  // Never let go: no step may begin that the clean-up would miss, and a
  // second clean-up waits here for the first to end the process.
  gHeldOff.lock();
  removeRegisteredAndErase();
}

StoppedRunFiles cleanUpStoppedRun() {
  // The thread inside a step cannot wait for its own step to end: the step
  // is cut short where it stands, and no other begins.
  if (gHolder.load() != std::this_thread::get_id()) gHeldOff.lock();
  return removeRegisteredAndErase();
}

}  // namespace loadsplit
