// Reading a file: bytes as they are on disk (text mode is a layer above, in
// text_file.h), from a path used as given, relative to the current folder.
// A reader owns its file and closes it when it goes out of scope; it
// remembers why opening or reading failed. It reads through the file system
// it is given (file_system.h), which outlives it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/file_error.h"
#include "platform/file_system.h"

namespace loadsplit {

class FileReader {
 public:
  explicit FileReader(FileSystem& files) : files_(files) {}
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;
  ~FileReader();

  // Opens the file for reading. kMissing only when no file of that name
  // exists (nor a folder on its path); kFailed for any other refusal.
  OpenResult open(std::string_view path);
  // As open(), but only a regular file (a link to one included) opens; a
  // device, a pipe or a socket is refused at once (kFailed, kNotRegular)
  // without waiting for a writer, and a folder is kFailed with kIsFolder.
  OpenResult openRegular(std::string_view path);
  // Fills out[0..capacity) with the next bytes and returns how many; 0 at the
  // end of the file or after a read error (see failed()).
  std::size_t read(char* out, std::size_t capacity);
  // The size of the open file in bytes, or -1 when the system cannot tell
  // (a device, a pipe).
  std::int64_t size() const;
  bool failed() const { return failed_; }
  // Why open() or read() failed last; kNone when they did not.
  FileError error() const { return error_; }
  void close();

 private:
  OpenResult openAs(std::string_view path, ReadMode mode);

  FileSystem& files_;
  std::intptr_t handle_ = -1;  // a descriptor or a HANDLE, -1 when closed
  bool failed_ = false;
  FileError error_ = FileError::kNone;
};

}  // namespace loadsplit
