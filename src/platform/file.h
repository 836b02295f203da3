// Files: the one door through which the program reads, writes, renames and
// removes them. Bytes pass unchanged in both directions (text mode is a layer
// above, in text_file.h). Paths are byte strings used as given, relative to
// the current folder. Readers and writers own their file and close it when
// they go out of scope; a writer remembers its first failure for close().
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum class OpenResult { kOpened, kMissing, kFailed };

class FileReader {
 public:
  FileReader() = default;
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;
  ~FileReader();

  // Opens the file for reading. kMissing only when no file of that name
  // exists (nor a folder on its path); kFailed for any other refusal.
  OpenResult open(std::string_view path);
  // Fills out[0..capacity) with the next bytes and returns how many; 0 at the
  // end of the file or after a read error (see failed()).
  std::size_t read(char* out, std::size_t capacity);
  // The size of the open file in bytes, or -1 when the system cannot tell
  // (a device, a pipe).
  std::int64_t size() const;
  bool failed() const { return failed_; }
  void close();

 private:
  std::intptr_t handle_ = -1;  // a descriptor or a HANDLE, -1 when closed
  bool failed_ = false;
};

enum class WriteMode { kCreate, kAppend };

class FileWriter {
 public:
  FileWriter() = default;
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;
  ~FileWriter();

  // Creates (or truncates) the file, or opens it to append. Returns false
  // when it cannot be opened; every later write then fails.
  bool open(std::string_view path, WriteMode mode);
  // Queues the bytes; a large piece goes to the file at once, sparing a copy.
  // A write error is remembered and reported by close().
  void write(std::string_view bytes);
  // Discards everything written so far and empties the file by opening its
  // name afresh. False, and remembered, on failure.
  bool truncate();
  // Writes out what is queued and closes the file. False when any write failed.
  bool close();
  bool isOpen() const { return handle_ != -1; }

 private:
  void flushBuffer();
  // The platform's side: open the path, write every byte, close.
  static std::intptr_t openHandle(const std::string& path, WriteMode mode);
  static bool writeAll(std::intptr_t handle, const char* bytes, std::size_t size);
  static bool closeHandle(std::intptr_t handle);

  std::intptr_t handle_ = -1;
  std::string path_;
  std::string buffer_;
  bool failed_ = false;
};

// Deletes the file; returns false when it could not be deleted.
bool removeFile(std::string_view path);

// Gives the file `from` the name `to`, replacing a file of that name. Returns
// false, leaving both as they were, when it cannot.
bool renameFile(std::string_view from, std::string_view to);
