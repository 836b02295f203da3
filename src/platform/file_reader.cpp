// The reader as every platform has it, made of the calls of the current file
// system (file_system.h); the size of an open file is the platform's.

#include "platform/file_reader.h"

#include <string>

#include "platform/file_system.h"

namespace loadsplit {

FileReader::~FileReader() { close(); }

OpenResult FileReader::openAs(std::string_view path, ReadMode mode) {
  close();
  failed_ = false;
  error_ = FileError::kNone;
  return fileSystem().openToRead(std::string(path), mode, handle_, error_);
}

OpenResult FileReader::open(std::string_view path) { return openAs(path, ReadMode::kAny); }

OpenResult FileReader::openRegular(std::string_view path) {
  return openAs(path, ReadMode::kRegularOnly);
}

std::size_t FileReader::read(char* out, std::size_t capacity) {
  if (handle_ == -1 || failed_) return 0;
  std::size_t got = 0;
  if (fileSystem().readSome(handle_, out, capacity, got, error_)) return got;
  failed_ = true;
  return 0;
}

void FileReader::close() {
  // A file only read has nothing to lose at closing.
  FileError ignored = FileError::kNone;
  if (handle_ != -1) fileSystem().close(handle_, ignored);
  handle_ = -1;
}

}  // namespace loadsplit
