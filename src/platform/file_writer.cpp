// The writer as every platform has it: the buffering and the writing
// behind, made of the calls and the hints of the file system it is given
// (file_system.h).

#include "platform/file_writer.h"

#include <algorithm>

namespace loadsplit {

namespace {
// The system takes large writes at less cost; a piece this large is worth
// writing straight to the system without copying it through the buffer first.
constexpr std::size_t kBufferSize = 1 << 20;
constexpr std::size_t kDirectWriteSize = 1 << 16;

// Writing behind: every piece this large is sent to the disk once written,
// and the memory of what lies further back than kLagBytes is let go, as far
// as it is on the disk by then. The lag gives the disk time for a few pieces;
// the writer never waits for it. Without this, the bytes of a file of
// gigabytes fill the memory until the system has to find space for every
// write, which costs more than the copy of the bytes. A writer told to wait
// for the disk waits for the bytes kWaitLagBytes back, far enough that the
// disk has the time of a stretch of the walk's bursts and waits.
constexpr std::uint64_t kSendBytes = std::uint64_t{8} << 20;
constexpr std::uint64_t kLagBytes = std::uint64_t{64} << 20;
constexpr std::uint64_t kWaitLagBytes = std::uint64_t{256} << 20;
}  // namespace

FileWriter::~FileWriter() { close(); }

void FileWriter::reset(std::string_view path) {
  close();
  path_.assign(path);
  failed_ = false;
  buffer_.clear();
  error_ = FileError::kNone;
  writingBehind_ = false;
  untold_ = false;
  handed_ = 0;
}

bool FileWriter::open(std::string_view path, WriteMode mode) {
  reset(path);
  FileError error = FileError::kNone;
  handle_ = files_.openToWrite(path_, mode, error);
  if (handle_ == -1) {
    fail(error);
    return false;
  }
  buffer_.reserve(kBufferSize);
  return true;
}

bool FileWriter::openFresh(std::string_view path) {
  reset(path);
  FileError error = FileError::kNone;
  // Nothing of that name is as good as a name removed.
  if (!files_.remove(path_, error) && error != FileError::kMissing) {
    fail(error);
    return false;
  }
  return open(path, WriteMode::kCreatePrivate);
}

void FileWriter::fail(FileError error) {
  if (!failed_) error_ = error;
  failed_ = true;
}

void FileWriter::write(std::string_view bytes) {
  // After a failure nothing more is written: the first failure is the one to tell.
  if (handle_ == -1 || failed_) {
    fail(FileError::kOther);
    return;
  }
  if (bytes.size() >= kDirectWriteSize || buffer_.size() + bytes.size() > kBufferSize) {
    flushBuffer();
  }
  if (bytes.size() >= kDirectWriteSize) {
    if (!failed_) writeThrough(bytes.data(), bytes.size());
    return;
  }
  buffer_.append(bytes.data(), bytes.size());
}

void FileWriter::flushBuffer() {
  if (handle_ != -1 && !failed_ && !buffer_.empty()) writeThrough(buffer_.data(), buffer_.size());
  buffer_.clear();
}

void FileWriter::writeThrough(const char* bytes, std::size_t size) {
  for (std::size_t left = size; left > 0;) {
    FileError error = FileError::kNone;
    const std::size_t done = files_.writeSome(handle_, bytes + (size - left), left, error);
    if (done == 0 || done > left) {
      fail(done == 0 ? error : FileError::kOther);
      return;
    }
    left -= done;
  }
  handed_ += size;
  if (writingBehind_) wroteBehind(size);
}

bool FileWriter::truncate() {
  if (handle_ == -1) return false;
  buffer_.clear();
  handed_ = 0;
  FileError error = FileError::kNone;
  if (!files_.close(handle_, error)) fail(error);
  // The file is this writer's own by now, whatever mode made it.
  handle_ = files_.openToWrite(path_, WriteMode::kCreate, error);
  if (handle_ == -1) fail(error);
  return handle_ != -1 && !failed_;
}

bool FileWriter::syncAll(FileError& error) {
  if (handle_ == -1 || failed_) {
    error = failed_ ? error_ : FileError::kOther;
    return false;
  }
  flushBuffer();
  if (failed_) {
    error = error_;
    return false;
  }
  return files_.syncData(handle_, error);
}

bool FileWriter::sync() {
  FileError ignored = FileError::kNone;
  return syncAll(ignored);
}

bool FileWriter::syncOrFail() {
  FileError error = FileError::kNone;
  if (syncAll(error)) return true;
  fail(error);
  return false;
}

void FileWriter::reserve(std::uint64_t bytes) {
  if (handle_ == -1 || failed_ || bytes == 0) return;
  const std::int64_t at = files_.position(handle_);
  // The reserved space starts where the queued bytes will end.
  if (at >= 0 &&
      files_.reserveSpace(handle_, static_cast<std::uint64_t>(at) + buffer_.size(), bytes)) {
    reserved_ = true;
  }
}

void FileWriter::writeBehind(std::uint64_t heldBytes, bool waitForDisk) {
  if (handle_ == -1 || failed_ || writingBehind_) return;
  const std::int64_t at = files_.position(handle_);
  if (at < 0) return;
  // Queued bytes land after the position; the held ones count as sent and
  // let go already, since they are the system's to write when it likes.
  handedTo_ = diskTo_ = static_cast<std::uint64_t>(at);
  sentFrom_ = heldFrom_ = heldEnd_ = handedTo_ + buffer_.size() + heldBytes;
  writingBehind_ = true;
  waitsForDisk_ = waitForDisk;
}

void FileWriter::wroteBehind(std::size_t bytes) {
  handedTo_ += bytes;
  diskTo_ = std::max(diskTo_, std::min(handedTo_, heldEnd_));
  if (handedTo_ < sentFrom_ + kSendBytes) return;
  files_.startWriteOut(handle_, sentFrom_, handedTo_ - sentFrom_);
  sentFrom_ = handedTo_;
  if (sentFrom_ - heldFrom_ > kLagBytes) {
    const std::uint64_t upTo = sentFrom_ - kLagBytes;
    files_.letGoWritten(handle_, heldFrom_, upTo - heldFrom_);
    heldFrom_ = upTo;
  }
  const std::uint64_t waitFrom = std::max(diskTo_, heldEnd_);
  if (waitsForDisk_ && !untold_ && sentFrom_ > waitFrom + kWaitLagBytes) {
    const std::uint64_t upTo = sentFrom_ - kWaitLagBytes;
    if (files_.waitWritten(handle_, waitFrom, upTo - waitFrom)) {
      diskTo_ = upTo;
    } else {
      untold_ = true;
    }
  }
}

std::uint64_t FileWriter::onDisk() const {
  return writingBehind_ && waitsForDisk_ && !untold_ ? diskTo_ : handed_;
}

bool FileWriter::close() {
  if (handle_ == -1) return !failed_;
  flushBuffer();
  // Space set aside beyond what was written would stay taken with the file.
  if (reserved_) files_.releaseSpace(handle_);
  reserved_ = false;
  writingBehind_ = false;
  FileError error = FileError::kNone;
  if (!files_.close(handle_, error)) fail(error);
  handle_ = -1;
  return !failed_;
}

}  // namespace loadsplit
