// Writes a listing's blocks to every file of the listing while the search
// goes on: the search hands over what tells a block (number, subset,
// target), assemblers build each batch's bytes for every file and a thread
// per file writes them in order (with few cores fewer threads; a small
// listing none, its blocks written on the caller's thread). The threads live
// from the writer's making to finish() or its end; the first failed write to
// either file stops the listing.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "common/load_ranges.h"
#include "common/mutex.h"
#include "common/progress.h"
#include "listing/block_assembler.h"
#include "listing/listing_files.h"

namespace loadsplit {

// A listing smaller than this is small: it is written on the caller's
// thread, in small writes, since threads would cost more than they save.
inline constexpr std::uint64_t kSmallListingBytes = std::uint64_t{16} << 20;

class ListingWriter {
 public:
  // Prepares to write blocks made of `pieces` (which outlive the writer) to
  // every file of `files` (through its byte map, where it has one). `bytes`,
  // the size the first file's listing will have, decides whether threads
  // are worth it; a large listing has that much space set aside in each
  // file at once. `assemblers` threads build the bytes ahead of the
  // writers; -1 takes as many as the cores are worth. Where the system
  // gives no thread, the caller's thread writes everything. After every
  // write `progress` is told the listing's bytes that every file has on the disk.
  ListingWriter(const ListingFiles& files, const BlockPieces& pieces, std::uint64_t bytes,
                int assemblers = -1, Progress& progress = noProgress());
  ListingWriter(const ListingWriter&) = delete;
  ListingWriter& operator=(const ListingWriter&) = delete;
  // Finishes the listing if finish() was not called.
  ~ListingWriter();

  // Adds the block numbered `number` of the subset `masks` to every file;
  // may wait while every batch slot waits for the slowest file.
  void add(std::uint64_t number, const RangeMasks& masks, int target);

  // True once a write to either file has failed: the caller stops adding.
  bool failed() const { return failed_.load(); }

  // The bytes of the first file written so far.
  std::uint64_t written() const { return written_.load(); }

  // Writes what waits and ends the threads. The files are the caller's
  // again afterwards; their own state tells whether every write succeeded.
  // Later calls do nothing.
  void finish();

 private:
  struct Block {
    std::uint64_t number;
    RangeMasks masks;
    int target;
  };
  // Batch b waits in slot b % kSlots: its blocks, then their bytes.
  static constexpr std::size_t kSlots = 16;
  struct Slot {
    std::vector<Block> blocks;
    std::unique_ptr<char[]> text[kMostListingFiles];  // the assembled bytes, per file
    // Their count; without threads, those awaiting a write.
    std::size_t size[kMostListingFiles] = {0, 0};
  };

  Slot& slotOf(std::uint64_t batch) { return slots_[batch % kSlots]; }
  Slot& textSlot(Slot& slot);
  void assembleFile(Slot& slot, int index, std::size_t kept = 0);
  void writeSlot(int index, Slot& slot);
  void assembleInTurn() EXCLUDES(mutex_);
  void writeInTurn(int index, bool assembles) EXCLUDES(mutex_);
  bool startThreads(int assemblers) EXCLUDES(mutex_);
  void stopThreads() EXCLUDES(mutex_);
  void writeHere(bool atEnd);
  void writeThrough() EXCLUDES(mutex_);

  FileWriter* files_[kMostListingFiles] = {nullptr, nullptr};
  const BlockPieces* pieces_[kMostListingFiles] = {nullptr, nullptr};
  BlockPieces mappedPieces_[kMostListingFiles];  // for a file with a byte map
  int fileCount_ = 1;
  std::size_t batchBlocks_ = 1;  // blocks per batch, so that its bytes fit a slot's text
  std::size_t textRoom_ = 0;     // bytes of each text
  Slot slots_[kSlots];
  // The batch the caller fills; the threads read the slots of the batches
  // below it, handed over under the lock.
  std::uint64_t filling_ = 0;
  bool threaded_ = false;       // false: the caller assembles and writes each batch itself
  bool assemblersRun_ = false;  // false: each file's thread assembles its own bytes
  bool finished_ = false;
  std::vector<std::thread> assemblers_;
  std::thread writers_[kMostListingFiles];

  Mutex mutex_;
  CondVar toAssemble_, toWrite_, toFill_;            // waited on with mutex_
  std::uint64_t handedOver_ GUARDED_BY(mutex_) = 0;  // batches handed over so far
  std::uint64_t claimed_ GUARDED_BY(mutex_) = 0;     // batches an assembler has taken
  std::uint64_t batchesWritten_[kMostListingFiles] GUARDED_BY(mutex_) = {0, 0};
  // 1 + the number of the batch last assembled in each slot.
  std::uint64_t assembled_[kSlots] GUARDED_BY(mutex_) = {};
  bool finishing_ GUARDED_BY(mutex_) = false;
  std::atomic<bool> failed_{false};
  std::atomic<std::uint64_t> written_{0};
  // Each file's bytes on the disk, stored by whoever writes the file.
  Progress& progress_;
  std::atomic<std::uint64_t> onDisk_[kMostListingFiles] = {0, 0};
};

}  // namespace loadsplit
