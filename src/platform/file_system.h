// The few calls the file services make of the system to read, write, rename
// and remove files, behind one small interface, so that a test can put a file
// system that fails by rule in the system's place. The program itself only
// ever uses the system's own. Handles are the system's (a descriptor or a
// HANDLE), -1 for none, whichever file system made them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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
};

// The system's own file system.
FileSystem& systemFileSystem();

// The file system the file services use: the system's, unless a test has put
// another in its place.
FileSystem& fileSystem();

// For tests only: puts `replacement` in the system's place for as long as
// this lives, and the one before back afterwards. Made and dropped while no
// file of the services is open.
class FileSystemReplaced {
 public:
  explicit FileSystemReplaced(FileSystem& replacement);
  FileSystemReplaced(const FileSystemReplaced&) = delete;
  FileSystemReplaced& operator=(const FileSystemReplaced&) = delete;
  ~FileSystemReplaced();

 private:
  FileSystem* previous_;
};

}  // namespace loadsplit
