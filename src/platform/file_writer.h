// Writing a file: bytes as they go to disk (text mode is a layer above, in
// text_file.h), buffered, with space set aside and writing behind for files
// of gigabytes, through the file system it is given (file_system.h), which
// outlives it. A writer owns its file and closes it when it goes out of
// scope; it remembers its first failure, drops what follows, and tells it
// from close().
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_error.h"
#include "platform/file_system.h"

namespace loadsplit {

// What a writer writing behind leaves to the system before it sends any bytes
// itself: about what the system holds unwritten before it starts writing on
// its own, so that files of a few hundred megabytes are never waited for.
inline constexpr std::uint64_t kWriteBehindHeldBytes = std::uint64_t{1} << 30;

class FileWriter {
 public:
  explicit FileWriter(FileSystem& files) : files_(files) {}
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;
  ~FileWriter();

  // Creates (or truncates) the file, or opens it to append. Returns false
  // when it cannot be opened; every later write then fails.
  bool open(std::string_view path, WriteMode mode);
  // Makes `path` a new file of this run's own: removes whatever has the name
  // (a leftover, a link: the link goes, its target stays), then creates it
  // with kCreatePrivate, open to no one else. False, with the reason, when
  // either step fails; a name that reappears in between (another process)
  // fails with kExists.
  bool openFresh(std::string_view path);
  // Queues the bytes; a large piece goes to the file at once, sparing a copy.
  // A write error is remembered and reported by close().
  void write(std::string_view bytes);
  // Tells the system that `bytes` more bytes are coming, so that it sets the
  // space aside at once instead of write by write; the file's size and bytes
  // stay what is written. Only a hint: nothing fails when the system cannot
  // do it, and close() gives back whatever was set aside and not written.
  void reserve(std::uint64_t bytes);
  // Tells the system that the bytes from here on will not be read back soon:
  // past the first `heldBytes` of them, which it keeps as it keeps any file's,
  // they are sent to the disk as they come, and the memory holding them is
  // let go once they are there. A file of gigabytes then takes no more memory
  // than the system holds for writing anyway, and the system writes the bytes
  // that follow into the memory it got back instead of taking ever more. Only
  // a hint, like reserve(): the bytes stay what is written, and nothing fails
  // when the system cannot do it. For a file written from its position on.
  // With `waitForDisk`, for a file that counts only once its bytes are on
  // the disk, the writer also waits for them some 256 MB behind the last sent,
  // so that onDisk() tells how far the disk has got.
  void writeBehind(std::uint64_t heldBytes = kWriteBehindHeldBytes, bool waitForDisk = false);
  // Discards everything written so far and empties the file by opening its
  // name afresh. False, and remembered, on failure.
  bool truncate();
  // Writes out what is queued and waits until the system has every byte
  // written so far on the disk. False when it cannot tell that it has; not
  // remembered, since every byte written stays as it was.
  bool sync();
  // As sync(), for a file that counts only once its bytes are on the disk:
  // a failure is remembered, with its reason, as a failed write is.
  bool syncOrFail();
  // The file's bytes, from its start, that the disk has taken as far as the
  // writer knows. While writing behind and waiting for the disk: the bytes
  // it leaves to the system count as they are handed over (nothing waits for
  // them before the end), and past them those it waited for the disk to
  // take; where the system cannot tell, and otherwise, the bytes handed to
  // the system.
  std::uint64_t onDisk() const;
  // Writes out what is queued and closes the file. False when any write failed.
  bool close();
  // True once anything failed; the writer then drops what it is given.
  bool failed() const { return failed_; }
  // Why the first failure happened; kNone while nothing failed.
  FileError error() const { return error_; }

 private:
  // Writes out what is queued and waits for the disk; false, with the
  // reason, when a write failed or the system cannot tell it has the bytes.
  bool syncAll(FileError& error);
  // Forgets any earlier file and failure, for a new one named `path`.
  void reset(std::string_view path);
  void flushBuffer();
  // Writes the bytes to the file at once, a short write continued until all
  // are taken, remembering a failure.
  void writeThrough(const char* bytes, std::size_t size);
  void fail(FileError error);
  // Counts `bytes` just handed to the system, and sends, waits for and lets
  // go behind them.
  void wroteBehind(std::size_t bytes);
  FileSystem& files_;
  std::intptr_t handle_ = -1;
  std::string path_;
  std::string buffer_;
  bool failed_ = false;
  bool reserved_ = false;  // space was set aside, to be given back by close()
  // While writing behind: the offsets where the bytes handed to the system
  // end, where those not yet sent to the disk begin, and where those whose
  // memory is not yet let go begin; heldFrom <= sentFrom, and past the held
  // bytes sentFrom <= handedTo.
  bool writingBehind_ = false;
  std::uint64_t handedTo_ = 0;
  std::uint64_t sentFrom_ = 0;
  std::uint64_t heldFrom_ = 0;
  // Where the bytes left to the system end, and where those the disk has
  // taken end, as far as waited for; untold_ once the system could not tell.
  std::uint64_t heldEnd_ = 0;
  std::uint64_t diskTo_ = 0;
  bool waitsForDisk_ = false;
  bool untold_ = false;
  std::uint64_t handed_ = 0;  // the bytes handed to the system, as the file's size
  FileError error_ = FileError::kNone;
};

}  // namespace loadsplit
