// The buffering every platform shares; the system calls are in file_posix.cpp
// and file_win32.cpp.

#include "platform/file.h"

namespace {
// The system takes large writes at less cost; a piece this large is worth
// handing over without copying it through the buffer first.
constexpr std::size_t kBufferSize = 1 << 20;
constexpr std::size_t kDirectWriteSize = 1 << 16;
}  // namespace

FileWriter::~FileWriter() { close(); }

bool FileWriter::open(std::string_view path, WriteMode mode) {
  close();
  path_.assign(path);
  failed_ = false;
  buffer_.clear();
  handle_ = openHandle(path_, mode);
  if (handle_ == -1) {
    failed_ = true;
    return false;
  }
  buffer_.reserve(kBufferSize);
  return true;
}

void FileWriter::write(std::string_view bytes) {
  if (handle_ == -1) {
    failed_ = true;
    return;
  }
  if (bytes.size() >= kDirectWriteSize || buffer_.size() + bytes.size() > kBufferSize) {
    flushBuffer();
  }
  if (bytes.size() >= kDirectWriteSize) {
    if (!writeAll(handle_, bytes.data(), bytes.size())) failed_ = true;
    return;
  }
  buffer_.append(bytes.data(), bytes.size());
}

void FileWriter::flushBuffer() {
  if (handle_ != -1 && !buffer_.empty() && !writeAll(handle_, buffer_.data(), buffer_.size())) {
    failed_ = true;
  }
  buffer_.clear();
}

bool FileWriter::truncate() {
  if (handle_ == -1) return false;
  buffer_.clear();
  if (!closeHandle(handle_)) failed_ = true;
  handle_ = openHandle(path_, WriteMode::kCreate);
  if (handle_ == -1) failed_ = true;
  return handle_ != -1;
}

bool FileWriter::close() {
  if (handle_ == -1) return !failed_;
  flushBuffer();
  if (!closeHandle(handle_)) failed_ = true;
  handle_ = -1;
  return !failed_;
}
