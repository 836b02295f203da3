#include "faulty_file_system.h"

#include <algorithm>
#include <new>

namespace loadsplit::testing {

FaultyFileSystem::FaultyFileSystem(std::vector<FileFaults> rules) : rules_(std::move(rules)) {}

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
    open_[handle] = OpenFile{faults, 0, path};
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
    open_[handle] = OpenFile{faults, 0, path};
  }
  return handle;
}

std::size_t FaultyFileSystem::writeSome(std::intptr_t handle, const char* bytes, std::size_t size,
                                        FileError& error) {
  std::size_t wanted = size;
  bool noMemory = false;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    const OpenFile& file = open_[handle];
    noMemory = file.faults != nullptr && file.written >= file.faults->failAllocationAt;
  }
  if (noMemory) {
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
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

void FaultyFileSystem::log(std::string call) {
  const std::lock_guard<std::mutex> lock(mutex_);
  lastingCalls_.push_back(std::move(call));
}

std::vector<std::string> FaultyFileSystem::lastingCalls() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return lastingCalls_;
}

bool FaultyFileSystem::rename(const std::string& from, const std::string& to, FileError& error) {
  log("rename " + from + " " + to);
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
  log("remove " + path);
  const FileFaults* faults = rulesFor(path);
  FileInfo info;
  FileError missing = FileError::kNone;
  // Nothing to remove is told as the system tells it.
  if (faults != nullptr && faults->removeError != FileError::kNone &&
      system_.fileInfo(path, LinkMode::kNoFollow, info, missing)) {
    error = faults->removeError;
    return false;
  }
  return system_.remove(path, error);
}

bool FaultyFileSystem::fileInfo(const std::string& path, LinkMode links, FileInfo& info,
                                FileError& error) {
  return system_.fileInfo(path, links, info, error);
}

bool FaultyFileSystem::listFolder(const std::string& folder, std::vector<std::string>& names,
                                  FileError& error) {
  return system_.listFolder(folder, names, error);
}

bool FaultyFileSystem::setPermissions(const std::string& path, std::uint32_t bits,
                                      FileError& error) {
  log("setPermissions " + path);
  const FileFaults* faults = rulesFor(path);
  if (faults != nullptr && faults->permissionsError != FileError::kNone) {
    error = faults->permissionsError;
    return false;
  }
  return system_.setPermissions(path, bits, error);
}

bool FaultyFileSystem::newFileBits(std::uint32_t& bits) { return system_.newFileBits(bits); }

bool FaultyFileSystem::canReplace(const std::string& path, FileError& error) {
  return system_.canReplace(path, error);
}

bool FaultyFileSystem::canChangeNames(const std::string& folder, FileError& error) {
  const FileFaults* faults = rulesFor(folder);
  if (faults != nullptr && faults->folderNamesError != FileError::kNone) {
    error = faults->folderNamesError;
    return false;
  }
  return system_.canChangeNames(folder, error);
}

void FaultyFileSystem::fileSizeLimits(const std::string& folder, FileSizeLimits& limits) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (limitsTold_) {
      limits = toldLimits_;
      return;
    }
  }
  system_.fileSizeLimits(folder, limits);
}

bool FaultyFileSystem::setOwner(const std::string& path, std::uint32_t owner, std::uint32_t group,
                                FileError& error) {
  log("setOwner " + path);
  const FileFaults* faults = rulesFor(path);
  if (faults != nullptr && faults->ownerError != FileError::kNone) {
    error = faults->ownerError;
    return false;
  }
  return system_.setOwner(path, owner, group, error);
}

bool FaultyFileSystem::syncFolder(const std::string& folder, FileError& error) {
  log("syncFolder " + folder);
  const FileFaults* faults = rulesFor(folder);
  if (faults != nullptr && faults->folderSyncError != FileError::kNone) {
    error = faults->folderSyncError;
    return false;
  }
  return system_.syncFolder(folder, error);
}

bool FaultyFileSystem::freeSpace(const std::string& folder, DiskSpace& space, FileError& error) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (spaceAnswer_ == SpaceAnswer::kTold) {
      space = toldSpace_;
      return true;
    }
    if (spaceAnswer_ == SpaceAnswer::kRefused) {
      error = FileError::kOther;
      return false;
    }
  }
  return system_.freeSpace(folder, space, error);
}

LockResult FaultyFileSystem::lockFolder(std::intptr_t& handle) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (lockAnswered_) return lockAnswer_;
  }
  return system_.lockFolder(handle);
}

bool FaultyFileSystem::claimFile(const std::string& path, std::intptr_t& handle) {
  return system_.claimFile(path, handle);
}

void FaultyFileSystem::unlock(std::intptr_t handle) { system_.unlock(handle); }

bool FaultyFileSystem::removeUnclaimed(const std::string& path, FileError& error) {
  const FileFaults* faults = rulesFor(path);
  if (faults != nullptr && faults->removeError != FileError::kNone) {
    error = faults->removeError;
    return false;
  }
  return system_.removeUnclaimed(path, error);
}

std::int64_t FaultyFileSystem::size(std::intptr_t handle) { return system_.size(handle); }

std::int64_t FaultyFileSystem::position(std::intptr_t handle) { return system_.position(handle); }

bool FaultyFileSystem::syncData(std::intptr_t handle, FileError& error) {
  const FileFaults* faults = nullptr;
  std::string path;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto file = open_.find(handle);
    if (file != open_.end()) {
      faults = file->second.faults;
      path = file->second.path;
    }
  }
  log("sync " + path);
  if (faults != nullptr && faults->syncError != FileError::kNone) {
    error = faults->syncError;
    return false;
  }
  return system_.syncData(handle, error);
}

bool FaultyFileSystem::reserveSpace(std::intptr_t handle, std::uint64_t from, std::uint64_t bytes) {
  return system_.reserveSpace(handle, from, bytes);
}

void FaultyFileSystem::releaseSpace(std::intptr_t handle) { system_.releaseSpace(handle); }

void FaultyFileSystem::startWriteOut(std::intptr_t handle, std::uint64_t from,
                                     std::uint64_t bytes) {
  system_.startWriteOut(handle, from, bytes);
}

void FaultyFileSystem::letGoWritten(std::intptr_t handle, std::uint64_t from, std::uint64_t bytes) {
  system_.letGoWritten(handle, from, bytes);
}

bool FaultyFileSystem::waitWritten(std::intptr_t handle, std::uint64_t from, std::uint64_t bytes) {
  return system_.waitWritten(handle, from, bytes);
}

void FaultyFileSystem::replaceRules(std::vector<FileFaults> rules) {
  const std::lock_guard<std::mutex> lock(mutex_);
  rules_ = std::move(rules);
}

void FaultyFileSystem::tellFreeSpace(std::uint64_t available, std::uint64_t blockSize) {
  const std::lock_guard<std::mutex> lock(mutex_);
  spaceAnswer_ = SpaceAnswer::kTold;
  toldSpace_ = DiskSpace{available, blockSize, 1};
}

void FaultyFileSystem::refuseFreeSpace() {
  const std::lock_guard<std::mutex> lock(mutex_);
  spaceAnswer_ = SpaceAnswer::kRefused;
}

void FaultyFileSystem::tellFileSizeLimits(FileSizeLimits limits) {
  const std::lock_guard<std::mutex> lock(mutex_);
  limitsTold_ = true;
  toldLimits_ = limits;
}

void FaultyFileSystem::answerFolderLock(LockResult result) {
  const std::lock_guard<std::mutex> lock(mutex_);
  lockAnswered_ = true;
  lockAnswer_ = result;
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
