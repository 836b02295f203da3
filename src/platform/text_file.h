// Text mode, done by the program itself above file_reader.h and
// file_writer.h, so that every platform reads and writes the very same bytes:
// each "\n" written reaches the disk as CR LF; reading turns CR LF into "\n"
// and ends at a byte 0x1A. Writing is converting (appendOnDisk), then writing
// bytes; reading text goes through a TextReader, bytes through a FileReader.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/file_reader.h"
#include "platform/file_writer.h"

namespace loadsplit {

// Appends `text` to `out` in its on-disk form: each "\n" as CR LF.
void appendOnDisk(std::string& out, std::string_view text);

// `text` in its on-disk form.
std::string onDisk(std::string_view text);

class TextReader {
 public:
  // Reads through `files`, which outlives the reader.
  explicit TextReader(FileSystem& files) : file_(files) {}
  // What FileReader::open returns.
  OpenResult open(std::string_view path);
  // What FileReader::openRegular returns: a device, a pipe or a socket is
  // refused at once.
  OpenResult openRegular(std::string_view path);
  // Why opening or reading failed; kNone when they did not.
  FileError error() const { return file_.error(); }
  // Fills out[0..capacity) with the next bytes of text and returns how many;
  // 0 at the end of the text or after a read error (see failed()).
  std::size_t read(char* out, std::size_t capacity);
  bool failed() const { return file_.failed(); }

 private:
  bool refill();

  FileReader file_;
  char raw_[1 << 16];
  std::size_t rawPos_ = 0;
  std::size_t rawEnd_ = 0;
  bool atEnd_ = false;  // the file's end or a 0x1A has been reached
};

}  // namespace loadsplit
