// Test support: a file system that does what the system's own does, through
// it, but fails by rule: no space once a file has taken so many bytes, short
// writes and reads, a read that fails, a failing close, rename, removal,
// opening or change of permission bits. A rule applies to the files whose
// name contains its `name`. Beside the rules, it can tell any free space and
// refuse the folder's lock, so that neither a small disk nor a second
// process (nor root's rights, which no permission stops) is needed. Passed
// to the services in the system's place; safe to use from the writers'
// threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system_file_system.h"

namespace loadsplit::testing {

inline constexpr std::uint64_t kNever = ~std::uint64_t{0};

// How the files of one name fail. Every field left as it is means "as the
// system does".
struct FileFaults {
  std::string_view name;  // the rule is for the paths that contain this
  // The writes that would take a file past this many bytes take only the
  // bytes up to it; the next write fails with `writeError`.
  std::uint64_t failWritesAt = kNever;
  FileError writeError = FileError::kNoSpace;
  // Every write takes at most this many bytes (0: all it is given).
  std::size_t mostPerWrite = 0;
  FileError openError = FileError::kNone;  // opening to write fails so
  // Reading: a read once so many bytes are read fails with `readError`;
  // every read gives at most `mostPerRead` bytes (0: all it is asked for).
  std::uint64_t failReadsAt = kNever;
  FileError readError = FileError::kOther;
  std::size_t mostPerRead = 0;
  FileError openReadError = FileError::kNone;     // opening to read fails so, as kFailed
  FileError closeError = FileError::kNone;        // closing fails so, once the file is closed
  FileError renameError = FileError::kNone;       // renaming from or to the name fails so
  FileError removeError = FileError::kNone;       // removing the name, when it is there, fails so
  FileError permissionsError = FileError::kNone;  // giving it permission bits fails so
  FileError ownerError = FileError::kNone;        // giving it an owner fails so
  FileError syncError = FileError::kNone;         // waiting for its data on the disk fails so
  // Asking whether names in a folder whose path contains `name` can change
  // (canChangeNames; the current folder is "") answers so, and syncing that
  // folder fails with `folderSyncError`.
  FileError folderNamesError = FileError::kNone;
  FileError folderSyncError = FileError::kNone;
  // A write once the file has taken this many bytes finds no memory: it
  // fails as operator new fails, calling the new handler (std::bad_alloc
  // when there is none), on the writer's own thread.
  std::uint64_t failAllocationAt = kNever;
};

class FaultyFileSystem final : public FileSystem {
 public:
  // Fails by `rules` (the first that matches a path counts), everything else
  // done by the system's own file system.
  explicit FaultyFileSystem(std::vector<FileFaults> rules);

  OpenResult openToRead(const std::string& path, ReadMode mode, std::intptr_t& handle,
                        FileError& error) override;
  bool readSome(std::intptr_t handle, char* out, std::size_t capacity, std::size_t& got,
                FileError& error) override;
  std::intptr_t openToWrite(const std::string& path, WriteMode mode, FileError& error) override;
  std::size_t writeSome(std::intptr_t handle, const char* bytes, std::size_t size,
                        FileError& error) override;
  bool close(std::intptr_t handle, FileError& error) override;
  bool rename(const std::string& from, const std::string& to, FileError& error) override;
  bool remove(const std::string& path, FileError& error) override;
  bool fileInfo(const std::string& path, LinkMode links, FileInfo& info, FileError& error) override;
  bool listFolder(const std::string& folder, std::vector<std::string>& names,
                  FileError& error) override;
  bool setPermissions(const std::string& path, std::uint32_t bits, FileError& error) override;
  bool newFileBits(std::uint32_t& bits) override;
  bool canReplace(const std::string& path, FileError& error) override;
  bool canChangeNames(const std::string& folder, FileError& error) override;
  bool freeSpace(const std::string& folder, DiskSpace& space, FileError& error) override;
  void fileSizeLimits(const std::string& folder, FileSizeLimits& limits) override;
  bool setOwner(const std::string& path, std::uint32_t owner, std::uint32_t group,
                FileError& error) override;
  bool syncFolder(const std::string& folder, FileError& error) override;
  LockResult lockFolder(std::intptr_t& handle) override;
  bool claimFile(const std::string& path, std::intptr_t& handle) override;
  void unlock(std::intptr_t handle) override;
  bool removeUnclaimed(const std::string& path, FileError& error) override;
  std::int64_t size(std::intptr_t handle) override;
  std::int64_t position(std::intptr_t handle) override;
  bool syncData(std::intptr_t handle, FileError& error) override;
  bool reserveSpace(std::intptr_t handle, std::uint64_t from, std::uint64_t bytes) override;
  void releaseSpace(std::intptr_t handle) override;
  void startWriteOut(std::intptr_t handle, std::uint64_t from, std::uint64_t bytes) override;
  void letGoWritten(std::intptr_t handle, std::uint64_t from, std::uint64_t bytes) override;
  bool waitWritten(std::intptr_t handle, std::uint64_t from, std::uint64_t bytes) override;

  // From now on fails by `rules` instead, for a test that lets one step of
  // a run succeed and the next fail. Only while no file opened under the
  // rules before is open.
  void replaceRules(std::vector<FileFaults> rules);
  // From now on every folder is on one file system with `available` bytes
  // free in blocks of `blockSize`, whatever the disk holds.
  void tellFreeSpace(std::uint64_t available, std::uint64_t blockSize = 1);
  // From now on the free space cannot be told (the system's refusal).
  void refuseFreeSpace();
  // From now on every folder's files are limited so, whatever the system says.
  void tellFileSizeLimits(FileSizeLimits limits);
  // From now on taking the current folder gives `result` without asking the
  // system (kBusy: as if another run held it).
  void answerFolderLock(LockResult result);

  // The system's own file system, which this one fails around.
  FileSystem& system() { return system_; }

  // How many writes were short (took fewer bytes than they were given).
  int shortWrites() const;
  // How many reads gave any bytes.
  int readsWithBytes() const;
  // The calls that make a file lasting or change its name, in order, each
  // as "<call> <path>": "sync" (of a file's data, by the name it was
  // opened with), "syncFolder", "setOwner", "setPermissions", "rename"
  // (with "<from> <to>") and "remove".
  std::vector<std::string> lastingCalls() const;

 private:
  struct OpenFile {
    const FileFaults* faults = nullptr;  // null: no rule for it
    std::uint64_t written = 0;           // or read
    std::string path;                    // as it was opened
  };
  void log(std::string call);
  const FileFaults* rulesFor(const std::string& path) const;

  enum class SpaceAnswer { kSystem, kTold, kRefused };

  std::vector<FileFaults> rules_;
  SystemFileSystem system_;
  SpaceAnswer spaceAnswer_ = SpaceAnswer::kSystem;
  DiskSpace toldSpace_;
  bool limitsTold_ = false;
  FileSizeLimits toldLimits_;
  std::vector<std::string> lastingCalls_;
  bool lockAnswered_ = false;
  LockResult lockAnswer_ = LockResult::kTaken;
  mutable std::mutex mutex_;
  std::map<std::intptr_t, OpenFile> open_;
  int shortWrites_ = 0;
  int readsWithBytes_ = 0;
};

}  // namespace loadsplit::testing
