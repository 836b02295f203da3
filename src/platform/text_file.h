// Files in text mode, with the same bytes on disk on every platform: each "\n"
// written reaches the disk as CR LF; reading turns CR LF into "\n" and ends at
// a byte 0x1A. Paths are byte strings used as given. Both types are buffered,
// own their file and close it when they go out of scope.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

enum class WriteMode { kCreate, kAppend };

class TextFileWriter {
 public:
  TextFileWriter() = default;
  TextFileWriter(const TextFileWriter&) = delete;
  TextFileWriter& operator=(const TextFileWriter&) = delete;
  ~TextFileWriter();

  // Creates (or truncates) or appends to the file. Returns false when it cannot be opened.
  bool open(std::string_view path, WriteMode mode);
  // Queues the text; a write error is remembered and reported by close().
  void write(std::string_view text);
  // Queues bytes already in their on-disk form: line ends are not converted.
  void writeVerbatim(std::string_view bytes);
  // Discards everything written so far and empties the file. False on failure.
  bool restart();
  // Writes out what is queued and closes the file. False when any write failed.
  bool close();
  bool isOpen() const { return file_ != nullptr; }

 private:
  void flushBuffer();

  std::FILE* file_ = nullptr;
  std::string path_;
  std::string buffer_;
  bool failed_ = false;
};

enum class OpenResult { kOpened, kMissing, kFailed };

class TextFileReader {
 public:
  TextFileReader() = default;
  TextFileReader(const TextFileReader&) = delete;
  TextFileReader& operator=(const TextFileReader&) = delete;
  ~TextFileReader();

  // kMissing only when no file of that name exists; kFailed for any other refusal.
  OpenResult open(std::string_view path);
  // Fills out[0..capacity) with the next bytes of text and returns how many;
  // 0 at the end of the text or after a read error (see failed()).
  std::size_t read(char* out, std::size_t capacity);
  // Fills out[0..capacity) with the next bytes as they stand on disk (no line
  // end converted, a 0x1A kept) and returns how many; 0 at the end of the
  // file or after a read error. A file is read with one of the two only.
  std::size_t readVerbatim(char* out, std::size_t capacity);
  bool failed() const { return failed_; }
  void close();

 private:
  bool refill();

  std::FILE* file_ = nullptr;
  char raw_[1 << 16];
  std::size_t rawPos_ = 0;
  std::size_t rawEnd_ = 0;
  bool atEnd_ = false;  // the file's end or a 0x1A has been reached
  bool failed_ = false;
};

// Reads the whole text of a file into `text`. Returns what open() returned, or
// kFailed when reading failed after the file opened.
OpenResult readTextFile(std::string_view path, std::string& text);

// Appends `text` to `out` in its on-disk form: each "\n" as CR LF.
void appendOnDisk(std::string& out, std::string_view text);

// Deletes the file; returns false when it could not be deleted.
bool removeFile(std::string_view path);
