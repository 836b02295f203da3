/*
 * Converts line ends in memory for writing and on the fly for reading. The reader works through a
 * raw block, refilled once used up, and its position carries over between calls. An end once
 * reached is remembered until the next open.
 */
#include "platform/text_file.h"

#include <cstring>

namespace loadsplit {

// A CR already before an LF stays: "a\r\n" becomes "a\r\r\n", which TextReader turns back into
// "a\r\n".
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

std::string onDisk(std::string_view text) {
  std::string out;
  appendOnDisk(out, text);
  return out;
}

OpenResult TextReader::open(std::string_view path) {
  rawPos_ = rawEnd_ = 0;
  atEnd_ = false;
  return file_.open(path);
}

OpenResult TextReader::openRegular(std::string_view path) {
  rawPos_ = rawEnd_ = 0;
  atEnd_ = false;
  return file_.openRegular(path);
}

bool TextReader::refill() {
  if (atEnd_) return false;
  rawPos_ = 0;
  rawEnd_ = file_.read(raw_, sizeof raw_);
  if (rawEnd_ == 0) {
    atEnd_ = true;
    return false;
  }
  return true;
}

std::size_t TextReader::read(char* out, std::size_t capacity) {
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
        // The CR moves to the front so that the new bytes land right behind it; if none come, it
        // is passed on as a lone CR.
        raw_[0] = '\r';
        std::size_t more = atEnd_ ? 0 : file_.read(raw_ + 1, sizeof raw_ - 1);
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
    const char* from = raw_ + rawPos_;
    std::size_t run = limit;
    if (const void* cr = std::memchr(from, '\r', run)) {
      run = static_cast<std::size_t>(static_cast<const char*>(cr) - from);
    }
    // Searching only up to the CR lets the nearer of the two end the run, which is never empty
    // because c is neither.
    if (const void* end = std::memchr(from, 0x1A, run)) {
      run = static_cast<std::size_t>(static_cast<const char*>(end) - from);
    }
    std::memcpy(out + produced, raw_ + rawPos_, run);
    produced += run;
    rawPos_ += run;
  }
  // After a read error, bytes already gathered in this call are dropped too.
  return failed() ? 0 : produced;
}

}  // namespace loadsplit
