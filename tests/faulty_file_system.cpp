/*
 * Passes file calls on to the system's own file system, but first fails or shortens them by rule.
 * Opening looks the rule up by path and keeps it in open_ under the handle, because reads, writes
 * and close are given only a handle. The byte count kept beside it decides when a limit is
 * reached. mutex_ guards open_ and both counters and is not held during the system's calls, so a
 * slow call on one file does not block the others.
 */
#include "faulty_file_system.h"

#include <algorithm>

namespace loadsplit::testing {

FaultyFileSystem::FaultyFileSystem(std::vector<FileFaults> rules)
    : rules_(std::move(rules)), system_(systemFileSystem()) {}

// The pointer leads into rules_, which is not changed after construction, so open_ can keep it.
// The whole path is searched, folders included, and an earlier rule hides later ones that match
// too.
const FileFaults* FaultyFileSystem::rulesFor(const std::string& path) const {
  for (const FileFaults& rule : rules_) {
    if (path.find(rule.name) != std::string::npos) return &rule;
  }
  return nullptr;
}

OpenResult FaultyFileSystem::openToRead(const std::string& path, ReadMode mode,
                                        std::intptr_t& handle, FileError& error) {
  const FileFaults* faults = rulesFor(path);
  if (faults != nullptr && faults->openReadError != FileError::kNone) {
    error = faults->openReadError;
    return OpenResult::kFailed;
  }
  const OpenResult opened = system_.openToRead(path, mode, handle, error);
  if (opened == OpenResult::kOpened) {
    const std::lock_guard<std::mutex> lock(mutex_);
    open_[handle] = OpenFile{faults, 0};
  }
  return opened;
}

bool FaultyFileSystem::readSome(std::intptr_t handle, char* out, std::size_t capacity,
                                std::size_t& got, FileError& error) {
  std::size_t wanted = capacity;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    const OpenFile& file = open_[handle];
    if (file.faults != nullptr) {
      const FileFaults& faults = *file.faults;
      if (faults.failReadsAt != kNever) {
        if (file.written >= faults.failReadsAt) {
          error = faults.readError;
          return false;
        }
        // With failReadsAt 10 and reads of 8, the first gives up to 8 bytes, the next at most the
        // 2 left, and the one after fails, even at the end of the file. The result never exceeds
        // `wanted`, so the cast loses nothing.
        wanted = static_cast<std::size_t>(
            std::min<std::uint64_t>(wanted, faults.failReadsAt - file.written));
      }
      if (faults.mostPerRead != 0) wanted = std::min(wanted, faults.mostPerRead);
    }
  }
  if (!system_.readSome(handle, out, wanted, got, error)) return false;
  const std::lock_guard<std::mutex> lock(mutex_);
  open_[handle].written += got;
  if (got != 0) ++readsWithBytes_;
  return true;
}

std::intptr_t FaultyFileSystem::openToWrite(const std::string& path, WriteMode mode,
                                            FileError& error) {
  const FileFaults* faults = rulesFor(path);
  if (faults != nullptr && faults->openError != FileError::kNone) {
    error = faults->openError;
    return -1;
  }
  const std::intptr_t handle = system_.openToWrite(path, mode, error);
  if (handle != -1) {
    const std::lock_guard<std::mutex> lock(mutex_);
    // The count starts at 0 whatever the mode, so failWritesAt measures the bytes written through
    // this handle.
    open_[handle] = OpenFile{faults, 0};
  }
  return handle;
}

std::size_t FaultyFileSystem::writeSome(std::intptr_t handle, const char* bytes, std::size_t size,
                                        FileError& error) {
  std::size_t wanted = size;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    OpenFile& file = open_[handle];
    if (file.faults != nullptr) {
      const FileFaults& faults = *file.faults;
      if (faults.failWritesAt != kNever) {
        if (file.written >= faults.failWritesAt) {
          error = faults.writeError;
          return 0;
        }
        wanted = static_cast<std::size_t>(
            std::min<std::uint64_t>(wanted, faults.failWritesAt - file.written));
      }
      if (faults.mostPerWrite != 0) wanted = std::min(wanted, faults.mostPerWrite);
    }
  }
  const std::size_t done = system_.writeSome(handle, bytes, wanted, error);
  const std::lock_guard<std::mutex> lock(mutex_);
  open_[handle].written += done;
  // Compared with `size`, not `wanted`, so that cuts made by a rule count. With mostPerWrite 4, a
  // caller writing 10 bytes gets 4, 4 and 2: two short writes, as the last takes all it was given.
  if (done != 0 && done < size) ++shortWrites_;
  return done;
}

bool FaultyFileSystem::close(std::intptr_t handle, FileError& error) {
  const FileFaults* faults = nullptr;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    faults = open_[handle].faults;
    // Forgotten before the system closes it: afterwards another thread's opening may get the same
    // handle value, and a late erase would drop that file's entry.
    open_.erase(handle);
  }
  // The file is closed all the same, as a failing close(2) closes it.
  const bool closed = system_.close(handle, error);
  // A failure of the system's own keeps its error; the rule only turns a success into a failure.
  if (closed && faults != nullptr && faults->closeError != FileError::kNone) {
    error = faults->closeError;
    return false;
  }
  return closed;
}

bool FaultyFileSystem::rename(const std::string& from, const std::string& to, FileError& error) {
  // Either name can fail the call, `from` being asked first, and nothing has been renamed by then.
  for (const std::string* path : {&from, &to}) {
    const FileFaults* faults = rulesFor(*path);
    if (faults != nullptr && faults->renameError != FileError::kNone) {
      error = faults->renameError;
      return false;
    }
  }
  return system_.rename(from, to, error);
}

bool FaultyFileSystem::remove(const std::string& path, FileError& error) {
  const FileFaults* faults = rulesFor(path);
  if (faults != nullptr && faults->removeError != FileError::kNone) {
    error = faults->removeError;
    return false;
  }
  return system_.remove(path, error);
}

int FaultyFileSystem::readsWithBytes() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return readsWithBytes_;
}

int FaultyFileSystem::shortWrites() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return shortWrites_;
}

}  // namespace loadsplit::testing
