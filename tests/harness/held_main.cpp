// The held program: the program itself, with a file system that can hold one
// chosen write until a test lets it go, so that a test catches a run at a
// stage (writing the listing, the temporary result) whatever the speed of
// the machine or of the search. Test-only; the program never holds.
//
// LOADSPLIT_HOLD="<marker folder>|<file-name prefix>|<which write>" chooses
// the write: the n-th (1 for the first) of all writes to files whose names
// start with the prefix. Before it the program creates "held" in the marker
// folder and waits until "release" appears there; everything else passes
// through to the system's file system, whose every other call it is. Without the variable nothing
// is held.
//
// LOADSPLIT_UNTOLD_FILE_SIZE_LIMIT set: the file system tells no limit on a
// file's size, so that a run meets the limit only when a write crosses it.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "driver/driver.h"
#include "platform/standard_descriptors.h"
#include "platform/system_file_system.h"

namespace loadsplit {

namespace {

// Whether a file of that name can be opened, as the test makes it.
bool fileAppeared(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

class HoldingFileSystem final : public SystemFileSystem {
 public:
  // Reads the hold from LOADSPLIT_HOLD; a variable that is missing or
  // malformed holds nothing.
  HoldingFileSystem() {
    const char* hold = std::getenv("LOADSPLIT_HOLD");
    if (hold == nullptr) return;
    const std::string text = hold;
    const std::size_t first = text.find('|');
    const std::size_t second = first == std::string::npos ? first : text.find('|', first + 1);
    if (second == std::string::npos) return;
    markers_ = text.substr(0, first);
    prefix_ = text.substr(first + 1, second - first - 1);
    holdAt_ = std::atoi(text.c_str() + second + 1);
  }

  void fileSizeLimits(const std::string& folder, FileSizeLimits& limits) override {
    if (std::getenv("LOADSPLIT_UNTOLD_FILE_SIZE_LIMIT") != nullptr) return;
    SystemFileSystem::fileSizeLimits(folder, limits);
  }

  std::intptr_t openToWrite(const std::string& path, WriteMode mode, FileError& error) override {
    const std::intptr_t handle = SystemFileSystem::openToWrite(path, mode, error);
    if (handle != -1 && holdAt_ > 0 && baseName(path).rfind(prefix_, 0) == 0) {
      std::lock_guard<std::mutex> lock(mutex_);
      watched_.insert(handle);
    }
    return handle;
  }
  std::size_t writeSome(std::intptr_t handle, const char* bytes, std::size_t size,
                        FileError& error) override {
    if (isTheHeldWrite(handle)) waitForRelease();
    return SystemFileSystem::writeSome(handle, bytes, size, error);
  }
  bool close(std::intptr_t handle, FileError& error) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      watched_.erase(handle);
    }
    return SystemFileSystem::close(handle, error);
  }

 private:
  static std::string baseName(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
  }

  // Counts the writes to the watched files; true for the chosen one alone.
  bool isTheHeldWrite(std::intptr_t handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (watched_.count(handle) == 0) return false;
    return ++writes_ == holdAt_;
  }

  // Tells the test the run is held, then polls for its release: a file
  // that appears is seen the same way on every system, Wine included.
  void waitForRelease() const {
    if (std::FILE* held = std::fopen((markers_ + "/held").c_str(), "wb")) std::fclose(held);
    const std::string release = markers_ + "/release";
    while (!fileAppeared(release)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  std::string markers_;
  std::string prefix_;
  int holdAt_ = 0;
  std::mutex mutex_;
  std::set<std::intptr_t> watched_;
  int writes_ = 0;
};

}  // namespace

}  // namespace loadsplit

int main(int argc, char** argv) {
  // Before the first file is opened, which would otherwise take a closed 0, 1 or 2.
  loadsplit::openClosedStandardDescriptors();
  // Automatic, so that it outlives the run even when the run ends by exit().
  loadsplit::HoldingFileSystem holding;
  return loadsplit::runCommandLine(holding, argc, argv, std::cin);
}
