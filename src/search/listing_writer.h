// Where the fast search's solution blocks go: assembled into batches in the
// scratch file's CP866 and, when a result file is given, at once in its
// CP1251 as well, then written by a thread of their own while the next batch
// is assembled. The files get the batches in order. The first failed write to
// the scratch file stops the listing; the files are the writer's alone until
// it is finished.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/file.h"
#include "search/solution_block.h"

// One batch of blocks, in each encoding the listing writes.
struct ListingBatch {
  std::unique_ptr<char[]> memory[2];
  std::size_t used[2] = {0, 0};
};

struct ListingWriter {
  FileWriter* files[2] = {nullptr, nullptr};          // the scratch file, the result or none
  const BlockPieces* pieces[2] = {nullptr, nullptr};  // what the blocks are made of, per file
  ListingBatch batches[3];
  int filling = 0;  // the batch blocks are assembled into
  char* next[2] = {nullptr, nullptr};
  std::size_t limit = 0;  // hand the batch over once this many bytes wait
  int handedOver = 0;
  // The writing thread, started with the first full batch: a short listing
  // is written at the end without one.
  std::thread thread;
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<int> waiting;  // full batches, in order
  int writing = -1;         // the batch being written, or -1
  bool finishing = false;
  std::atomic<bool> failed{false};
  std::atomic<std::uint64_t> written{0};  // bytes of the scratch file written
};

// Prepares `writer` for blocks made of `scratchPieces` for `scratch` and, when
// `result` is not null, of `resultPieces` for `result`.
void startListing(ListingWriter& writer, FileWriter& scratch, const BlockPieces& scratchPieces,
                  FileWriter* result, const BlockPieces* resultPieces);

// Assembles the block numbered `number` of the subset `masks` for every file.
void addListingBlock(ListingWriter& writer, std::uint64_t number, const RunMasks& masks,
                     int target);

// True once a write has failed: the caller stops adding blocks.
inline bool listingFailed(const ListingWriter& writer) { return writer.failed.load(); }

// Writes what waits and ends the writing thread. The files are the caller's
// again afterwards; their own state tells whether every write succeeded.
void finishListing(ListingWriter& writer);
