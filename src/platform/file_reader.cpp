// The reader as every platform has it, made of the calls of the file system
// it is given (file_system.h).

#include "platform/file_reader.h"

#include <string>

#include "platform/file_system.h"

namespace loadsplit {

FileReader::~FileReader() { close(); }

OpenResult FileReader::openAs(std::string_view path, ReadMode mode) {
  close();
  failed_ = false;
  error_ = FileError::kNone;
  return files_.openToRead(std::string(path), mode, handle_, error_);
}

OpenResult FileReader::open(std::string_view path) { return openAs(path, ReadMode::kAny); }

OpenResult FileReader::openRegular(std::string_view path) {
  return openAs(path, ReadMode::kRegularOnly);
}

std::size_t FileReader::read(char* out, std::size_t capacity) {
  if (handle_ == -1 || failed_) return 0;
  std::size_t got = 0;
  if (files_.readSome(handle_, out, capacity, got, error_)) return got;
  failed_ = true;
  return 0;
}

std::int64_t FileReader::size() const { return handle_ == -1 ? -1 : files_.size(handle_); }

void FileReader::close() {
  // A file only read has nothing to lose at closing.
  FileError ignored = FileError::kNone;
  if (handle_ != -1) files_.close(handle_, ignored);
  handle_ = -1;
}

}  // namespace loadsplit
