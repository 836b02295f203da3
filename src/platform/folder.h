// Names and folders: removing and renaming files, a temporary name beside a
// file, whether a name can take a file, the lock that keeps a folder to one
// run. Paths are byte strings used as given, relative to the current folder.
// Every call goes through the file system it is given (file_system.h); the
// parts that read a path as the system spells it are the platform's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_error.h"
#include "platform/file_system.h"

namespace loadsplit {

// Deletes the file; returns false when it could not be deleted.
bool removeFile(FileSystem& files, std::string_view path);
// As above, telling why in `error`; kMissing when nothing had the name.
bool removeFile(FileSystem& files, std::string_view path, FileError& error);

// A short name in the folder of `path` that no other running process uses,
// made from this process's id.
std::string temporaryNameBeside(std::string_view path);

// Removes, in the folder of `path`, the temporary names temporaryNameBeside
// gave to runs that have ended without removing them (killed, or cut off with
// the power). A file is an ended run's when no process runs with the id in
// its name, or the one that does began after the file was last written (its
// id is then another's), and when no one holds it open or claimed (see
// TemporaryClaim), which keeps a running process's file on another machine
// sharing the folder, or in another pid namespace, alive too. A folder that
// cannot be read, or a file that cannot be removed, is left as it is.
void removeTemporariesOfEndedRuns(FileSystem& files, std::string_view path);

// Holds a temporary file as a running process's own, for as long as the
// claim lives; the system lets it go when the process ends, however it ends.
// removeTemporariesOfEndedRuns never removes a file held so.
class TemporaryClaim {
 public:
  explicit TemporaryClaim(FileSystem& files) : files_(files) {}
  TemporaryClaim(const TemporaryClaim&) = delete;
  TemporaryClaim& operator=(const TemporaryClaim&) = delete;
  ~TemporaryClaim();

  // Claims the file `path`, which this process has made; false when it
  // cannot (the file is then left to the check by its process id alone).
  bool take(std::string_view path);
  void release();

 private:
  FileSystem& files_;
  std::intptr_t handle_ = -1;  // what holds the claim, -1 when none
};

// Gives the file `to` the permission bits of the file `from`, as an editor
// does when it writes a file anew over an old one, when `from` is a file
// itself; when it is a link or no file, the bits a file made now would get
// (what the umask allows), so that a file made private while it is written
// is placed as any new file. On Windows, where access comes from the folder,
// the attributes read-only, hidden and system of `from` instead, and nothing
// without it. True when `to` has them, or there was nothing to give; false,
// with the reason, when the file system refused them (`to` then keeps the
// bits it had).
bool carryPermissions(FileSystem& files, std::string_view from, std::string_view to,
                      FileError& error);

// Gives the file `to` the owner and group of the file `from`, when `from`
// is a file itself of an owner other than `to`'s: a result root writes anew
// over a user's stays that user's. True when `to` has them, or there was
// nothing to give (no file `from`, a link, the same owner, a system without
// owners); false, with the reason, when the system refused (an ordinary
// user cannot give a file away), `to` then keeping the owner it had.
bool carryOwner(FileSystem& files, std::string_view from, std::string_view to, FileError& error);

// Whether a name beside `path`, in its folder, could be removed or renamed
// away (FileSystem::canChangeNames): false, with the reason, for a folder
// marked immutable or append-only.
bool namesCanChangeBeside(FileSystem& files, std::string_view path, FileError& error);

// Waits until the names in the folder of `path` are on the disk, a rename
// to `path` included (FileSystem::syncFolder). False, with the reason, when
// the system cannot tell that they are.
bool syncFolderOf(FileSystem& files, std::string_view path, FileError& error);

// The first folder on the way to `path` that does not exist, as the part of
// `path` that names it; empty when every folder on the way exists (or the
// system cannot tell).
std::string missingFolderOf(FileSystem& files, std::string_view path);

// Whether `path` is a symbolic link whose target does not exist.
bool isLinkToNothing(FileSystem& files, std::string_view path);

// The current folder taken for this process alone, for as long as the lock
// lives (the system lets it go when the process ends, however it ends).
class FolderLock {
 public:
  using Result = LockResult;
  explicit FolderLock(FileSystem& files) : files_(files) {}
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock();

  // Takes the current folder without waiting; kBusy at once when another
  // process holds it, kUnsupported when it cannot be locked at all.
  Result take();
  void release();

 private:
  FileSystem& files_;
  std::intptr_t handle_ = -1;  // what holds the lock, -1 when none
};

// Gives the file `from` the name `to`, replacing a file of that name. Returns
// false, leaving both as they were and telling why in `error`, when it
// cannot. A link named `to` is replaced itself; what it points to is never
// touched. A read-only file named `to` is replaced as any other (on
// Windows, which refuses that, it is made writable for the rename).
bool renameFile(FileSystem& files, std::string_view from, std::string_view to, FileError& error);

// As above, for a caller that needs no reason.
inline bool renameFile(FileSystem& files, std::string_view from, std::string_view to) {
  FileError ignored = FileError::kNone;
  return renameFile(files, from, to, ignored);
}

// Whether a file could be given the name `path` (by renameFile) without a
// write: false, with the reason, when a folder has the name (kIsFolder), the
// name is longer than the file system holds (kNameTooLong), or the system
// would refuse to replace what has it (FileSystem::canReplace: another
// user's file in a sticky folder, an immutable or append-only file, a file
// held open on Windows). A name that nothing has yet, or a file's that can
// be replaced, is true; other troubles are left to the operations themselves.
bool nameCanTakeFile(FileSystem& files, std::string_view path, FileError& error);

}  // namespace loadsplit
