// Every call the program makes of the system on files and folders, behind
// one interface: reading, writing, renaming and removing files, what a name
// stands for, listing a folder, locks, permission bits, free space and the
// writer's hints. The program makes the system's one (SystemFileSystem) in
// main and passes it to every service that touches a file; a test passes one
// that fails by rule. Handles are the system's (a descriptor or a HANDLE),
// -1 for none, whichever file system made them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_error.h"

namespace loadsplit {

enum class ReadMode {
  kAny,
  // Only a regular file (a link to one included): a device, a pipe or a
  // socket is refused at once (kNotRegular) without waiting for a writer, a
  // folder with kIsFolder.
  kRegularOnly,
};

enum class WriteMode {
  kCreate,  // a new file, or an existing one emptied
  kAppend,
  // A new file only: fails (kExists) when anything, a link included, has the
  // name already, so nothing is ever written through a name someone prepared.
  kCreateNew,
  // As kCreateNew, with no permission for the group or others from the
  // start (mode 600 on POSIX), for a file that is the run's own until it is
  // placed; Windows, where access comes from the folder, makes it as kCreateNew.
  kCreatePrivate,
};

// Whether a question about a name is about the name itself or about what a
// symbolic link of that name leads to.
enum class LinkMode { kNoFollow, kFollow };

enum class FileKind { kFile, kFolder, kLink, kOther };

struct FileInfo {
  FileKind kind = FileKind::kOther;  // kLink only asked with kNoFollow
  // kLink on Windows: the link is a folder's (a junction, a folder's
  // symbolic link), which no rename of a file replaces.
  bool folderLink = false;
  // POSIX: the mode's permission bits (0777). Windows, where access comes
  // from the folder: the attributes read-only, hidden and system.
  std::uint32_t permissions = 0;
  std::int64_t modified = 0;  // last written, in nanoseconds since 1970
  // POSIX: the owner's user and group ids. Windows, where files have no
  // such owners here: 0 for both.
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
};

// No limit on a file's size.
inline constexpr std::uint64_t kNoFileSizeLimit = ~std::uint64_t{0};

// The largest file, in bytes, that can be written in a folder.
struct FileSizeLimits {
  // What this process may write to any one file (POSIX: RLIMIT_FSIZE, as
  // `ulimit -f` sets it).
  std::uint64_t process = kNoFileSizeLimit;
  // What the folder's file system holds in one file (FAT32: 4 GiB - 1).
  std::uint64_t fileSystem = kNoFileSizeLimit;
};

// The free space on the file system that holds a folder.
struct DiskSpace {
  std::uint64_t available = 0;  // bytes this user may still write
  std::uint64_t blockSize = 1;  // files take whole blocks of this size
  std::uint64_t volume = 0;     // equal for folders on the same file system
};

enum class LockResult {
  kTaken,
  kBusy,         // another process holds it
  kUnsupported,  // it cannot be locked here
};

struct FileSystem {
  virtual ~FileSystem() = default;

  // Opens `path` for reading in `mode` and fills `handle`. kMissing only when
  // no file of that name exists (nor a folder on its path); kFailed, with the
  // reason in `error`, for any other refusal.
  virtual OpenResult openToRead(const std::string& path, ReadMode mode, std::intptr_t& handle,
                                FileError& error) = 0;
  // One read of the system: fills out[0..capacity) with the next bytes and
  // sets `got` to how many, 0 at the end of the file. False, with the reason
  // in `error`, when the read failed.
  virtual bool readSome(std::intptr_t handle, char* out, std::size_t capacity, std::size_t& got,
                        FileError& error) = 0;

  // Opens `path` for writing in `mode`. Returns the handle; -1, with the
  // reason in `error`, when it cannot.
  virtual std::intptr_t openToWrite(const std::string& path, WriteMode mode, FileError& error) = 0;
  // One write(2) or WriteFile: gives the system the first bytes of bytes[0..size)
  // (size > 0) and returns how many it took, which may be fewer than `size`
  // (a short write; the caller writes the rest). 0, with the reason in
  // `error`, when it took none.
  virtual std::size_t writeSome(std::intptr_t handle, const char* bytes, std::size_t size,
                                FileError& error) = 0;
  // Closes a handle of either kind, which is gone either way. False, with the reason, when
  // the system reports a failure: a file system that defers its writes may
  // tell a full disk only here.
  virtual bool close(std::intptr_t handle, FileError& error) = 0;
  // Gives the file `from` the name `to`, replacing a file (or a link itself)
  // of that name. False, leaving both as they were, with the reason.
  virtual bool rename(const std::string& from, const std::string& to, FileError& error) = 0;
  // Removes the name (a link itself, never its target). False, with the
  // reason, when it cannot; kMissing when nothing has the name.
  virtual bool remove(const std::string& path, FileError& error) = 0;

  // What `path` stands for, the name itself (kNoFollow, as lstat) or what a
  // link leads to (kFollow, as stat). False, with the reason, when the
  // system cannot tell: kMissing when nothing has the name and every folder
  // on its path exists, kNameTooLong, kNoPermission; kOther for anything
  // else, a file standing where the path wants a folder included.
  virtual bool fileInfo(const std::string& path, LinkMode links, FileInfo& info,
                        FileError& error) = 0;
  // Fills `names` with the names in `folder` ("" is the current folder),
  // without "." and "..", in no particular order. False, with the reason,
  // when the folder cannot be read; `names` then holds what was read.
  virtual bool listFolder(const std::string& folder, std::vector<std::string>& names,
                          FileError& error) = 0;
  // Gives the file `path` the permission bits `bits` (as FileInfo has them),
  // itself, never through a link. False, with the reason, when it cannot;
  // the file keeps the bits it had.
  virtual bool setPermissions(const std::string& path, std::uint32_t bits, FileError& error) = 0;
  // Fills `bits` with the permission bits a file made now with kCreate gets
  // (0666 less the umask on POSIX). False, leaving `bits` alone, where files
  // take no such bits from the process (Windows).
  virtual bool newFileBits(std::uint32_t& bits) = 0;
  // Whether a rename to `path` could replace what has that name now. False,
  // with the reason, when the system is sure to refuse: another user's file
  // in a sticky folder (kOthersInStickyFolder), a file marked immutable
  // (kImmutable) or append-only (kAppendOnly), a file another program holds
  // open, whatever it lets others do (kHeldOpen, Windows). True when
  // nothing has the name, and whenever the system cannot tell: the rename
  // itself then decides.
  virtual bool canReplace(const std::string& path, FileError& error) = 0;
  // Whether a name in `folder` ("" is the current folder) could be removed
  // or renamed away, as the run's files must be at its end. False, with the
  // reason, when the system is sure to refuse: a folder marked immutable
  // (kFolderImmutable) or append-only (kFolderAppendOnly), Linux's
  // attributes. True whenever the system cannot tell.
  virtual bool canChangeNames(const std::string& folder, FileError& error) = 0;
  // Fills `space` for the file system of `folder` ("" is the current
  // folder). False, with the reason, when the system cannot tell.
  virtual bool freeSpace(const std::string& folder, DiskSpace& space, FileError& error) = 0;
  // Fills `limits` for a file written in `folder` ("" is the current folder)
  // by this process; a limit the system does not tell stays kNoFileSizeLimit.
  virtual void fileSizeLimits(const std::string& folder, FileSizeLimits& limits) = 0;
  // Gives the file `path` itself, never a link's target, the owner and
  // group ids (as FileInfo has them). False, with the reason, when the
  // system refuses (kNoPermission: only root gives a file away); the file
  // keeps the owner it had. True, with nothing done, where files have no
  // such owners (Windows).
  virtual bool setOwner(const std::string& path, std::uint32_t owner, std::uint32_t group,
                        FileError& error) = 0;
  // Waits until the system has the names in `folder` ("" is the current
  // folder) on the disk, a rename into it included, so that a power cut
  // after it keeps them. False, with the reason, when it cannot tell that
  // it has. True, with nothing done, where a rename itself waits for the
  // disk (Windows: rename() writes through).
  virtual bool syncFolder(const std::string& folder, FileError& error) = 0;

  // Takes the current folder for this process alone, without waiting, and
  // fills `handle` with what holds it until unlock(). kBusy at once when
  // another process holds it; kUnsupported when the folder cannot be locked
  // (it cannot be opened, or its file system has no locks).
  virtual LockResult lockFolder(std::intptr_t& handle) = 0;
  // Holds the file `path`, which this process made, as a running process's
  // own, and fills `handle` with what holds it until unlock(); the system
  // lets it go when the process ends. False when it cannot.
  virtual bool claimFile(const std::string& path, std::intptr_t& handle) = 0;
  // Lets go of what lockFolder or claimFile took; the handle is gone.
  virtual void unlock(std::intptr_t handle) = 0;
  // Removes the file `path` unless a process holds it claimed or open. False,
  // with the reason, when the file stays (kHeldOpen when it is held).
  virtual bool removeUnclaimed(const std::string& path, FileError& error) = 0;

  // The size of the open file in bytes, or -1 when the system cannot tell
  // (a device, a pipe).
  virtual std::int64_t size(std::intptr_t handle) = 0;
  // The byte offset at which the next write to `handle` lands; -1 when the
  // system cannot tell.
  virtual std::int64_t position(std::intptr_t handle) = 0;
  // Waits until the system has the file's bytes written so far on the disk.
  // False, with the reason, when it cannot tell that it has.
  virtual bool syncData(std::intptr_t handle, FileError& error) = 0;

  // The writer's hints. None changes the file's bytes or size, and none
  // fails a write: a system that cannot take one is left as it is.
  // Sets space aside for `bytes` bytes from the offset `from` on. False when
  // the system set nothing aside.
  virtual bool reserveSpace(std::intptr_t handle, std::uint64_t from, std::uint64_t bytes) = 0;
  // Gives back whatever was set aside beyond the file's end.
  virtual void releaseSpace(std::intptr_t handle) = 0;
  // Starts sending the bytes at [from, from + bytes) to the disk, without waiting.
  virtual void startWriteOut(std::intptr_t handle, std::uint64_t from, std::uint64_t bytes) = 0;
  // Lets go the memory of those bytes at [from, from + bytes) that are on the
  // disk already, without waiting for the others, which the system keeps.
  virtual void letGoWritten(std::intptr_t handle, std::uint64_t from, std::uint64_t bytes) = 0;
  // Sends the bytes at [from, from + bytes) to the disk, if they are not on
  // their way yet, and waits until the disk has them. False when the system
  // cannot tell when it has; nothing else is waited for then.
  virtual bool waitWritten(std::intptr_t handle, std::uint64_t from, std::uint64_t bytes) = 0;
};

}  // namespace loadsplit
