// Text mode done by the program itself over binary files, so that Linux and
// Windows builds read and write the very same bytes.

#include "platform/text_file.h"

#include <cerrno>
#include <cstring>

namespace {
constexpr std::size_t kWriteBufferSize = 1 << 20;
constexpr std::size_t kDirectWriteSize = 1 << 16;
}  // namespace

TextFileWriter::~TextFileWriter() { close(); }

bool TextFileWriter::open(std::string_view path, WriteMode mode) {
  close();
  path_.assign(path);
  failed_ = false;
  file_ = std::fopen(path_.c_str(), mode == WriteMode::kCreate ? "wb" : "ab");
  buffer_.clear();
  buffer_.reserve(kWriteBufferSize + 2);
  return file_ != nullptr;
}

void TextFileWriter::write(std::string_view text) {
  if (file_ == nullptr) {
    failed_ = true;
    return;
  }
  appendOnDisk(buffer_, text);
  if (buffer_.size() >= kWriteBufferSize) flushBuffer();
}

void TextFileWriter::writeVerbatim(std::string_view bytes) {
  if (file_ == nullptr) {
    failed_ = true;
    return;
  }
  // A large piece goes to the file as it is, sparing a copy through the buffer.
  if (bytes.size() >= kDirectWriteSize || buffer_.size() + bytes.size() > kWriteBufferSize) {
    flushBuffer();
  }
  if (bytes.size() >= kDirectWriteSize) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
    return;
  }
  buffer_.append(bytes.data(), bytes.size());
}

void TextFileWriter::flushBuffer() {
  if (file_ != nullptr && !buffer_.empty() &&
      std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
    failed_ = true;
  }
  buffer_.clear();
}

bool TextFileWriter::restart() {
  if (file_ == nullptr) return false;
  buffer_.clear();
  // Reopening for writing is the portable way to empty a file.
  file_ = std::freopen(path_.c_str(), "wb", file_);
  if (file_ == nullptr) failed_ = true;
  return file_ != nullptr;
}

bool TextFileWriter::close() {
  if (file_ == nullptr) return !failed_;
  flushBuffer();
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  return !failed_;
}

TextFileReader::~TextFileReader() { close(); }

OpenResult TextFileReader::open(std::string_view path) {
  close();
  failed_ = false;
  atEnd_ = false;
  rawPos_ = rawEnd_ = 0;
  std::string name(path);
  errno = 0;
  file_ = std::fopen(name.c_str(), "rb");
  if (file_ != nullptr) return OpenResult::kOpened;
  return errno == ENOENT ? OpenResult::kMissing : OpenResult::kFailed;
}

void TextFileReader::close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

bool TextFileReader::refill() {
  if (atEnd_ || file_ == nullptr) return false;
  rawPos_ = 0;
  rawEnd_ = std::fread(raw_, 1, sizeof raw_, file_);
  if (rawEnd_ == 0) {
    if (std::ferror(file_)) failed_ = true;
    atEnd_ = true;
    return false;
  }
  return true;
}

std::size_t TextFileReader::read(char* out, std::size_t capacity) {
  std::size_t produced = 0;
  while (produced < capacity) {
    if (rawPos_ == rawEnd_ && !refill()) break;
    char c = raw_[rawPos_];
    if (c == 0x1A) {
      atEnd_ = true;
      rawPos_ = rawEnd_;
      break;
    }
    if (c == '\r') {
      // A CR LF may straddle two blocks of the file: look at the next byte first.
      if (rawPos_ + 1 == rawEnd_) {
        raw_[0] = '\r';
        std::size_t more =
            atEnd_ || file_ == nullptr ? 0 : std::fread(raw_ + 1, 1, sizeof raw_ - 1, file_);
        if (more == 0 && file_ != nullptr && std::ferror(file_)) failed_ = true;
        rawPos_ = 0;
        rawEnd_ = 1 + more;
      }
      if (rawPos_ + 1 < rawEnd_ && raw_[rawPos_ + 1] == '\n') ++rawPos_;  // CR LF: keep the LF
      out[produced++] = raw_[rawPos_++];
      continue;
    }
    // Copy a run of ordinary bytes at once.
    std::size_t limit = rawEnd_ - rawPos_;
    if (limit > capacity - produced) limit = capacity - produced;
    std::size_t run = 0;
    while (run < limit && raw_[rawPos_ + run] != '\r' && raw_[rawPos_ + run] != 0x1A) ++run;
    std::memcpy(out + produced, raw_ + rawPos_, run);
    produced += run;
    rawPos_ += run;
  }
  return failed_ ? 0 : produced;
}

std::size_t TextFileReader::readVerbatim(char* out, std::size_t capacity) {
  if (file_ == nullptr || failed_) return 0;
  std::size_t got = std::fread(out, 1, capacity, file_);
  if (got == 0 && std::ferror(file_)) failed_ = true;
  return failed_ ? 0 : got;
}

OpenResult readTextFile(std::string_view path, std::string& text) {
  text.clear();
  TextFileReader reader;
  OpenResult opened = reader.open(path);
  if (opened != OpenResult::kOpened) return opened;
  char block[1 << 16];
  while (std::size_t got = reader.read(block, sizeof block)) text.append(block, got);
  return reader.failed() ? OpenResult::kFailed : OpenResult::kOpened;
}

void appendOnDisk(std::string& out, std::string_view text) {
  while (!text.empty()) {
    const void* found = std::memchr(text.data(), '\n', text.size());
    std::size_t chunk =
        found ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data())
              : text.size();
    out.append(text.data(), chunk);
    if (found) {
      out.append("\r\n", 2);
      ++chunk;
    }
    text.remove_prefix(chunk);
  }
}

bool removeFile(std::string_view path) { return std::remove(std::string(path).c_str()) == 0; }
