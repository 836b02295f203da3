// Where the fast search's solution blocks go. The search hands over what
// tells a block (its number, subset and target), in batches; a thread per
// file assembles the blocks, in the scratch file's CP866 and, when a result
// file is given, in its CP1251 as well, and writes them, while the search goes
// on. Each file gets its blocks in order. The first failed write to the
// scratch file stops the listing; the files are the writer's alone until it is
// finished.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/file.h"
#include "search/solution_block.h"

struct BlockRecord {
  std::uint64_t number;
  RunMasks masks;
  int target;
};

// One file's side of the listing: its pieces and the blocks waiting for it.
struct ListingFile {
  FileWriter* file = nullptr;
  const BlockPieces* pieces = nullptr;
  std::unique_ptr<char[]> memory;
  std::size_t used = 0;
  std::size_t limit = 0;  // write once this many bytes wait
  int writes = 0;
  std::uint64_t batchesDone = 0;
  std::thread thread;  // started with the first full batch
};

struct ListingWriter {
  ListingFile files[2];  // the scratch file; the result, or none
  int fileCount = 1;
  std::vector<BlockRecord> batches[4];
  std::uint64_t batchesHandedOver = 0;
  std::mutex mutex;
  std::condition_variable changed;
  bool finishing = false;
  std::atomic<bool> failed{false};
  std::atomic<std::uint64_t> written{0};  // bytes of the scratch file written
};

// Prepares `writer` for blocks made of `scratchPieces` for `scratch` and, when
// `result` is not null, of `resultPieces` for `result`.
void startListing(ListingWriter& writer, FileWriter& scratch, const BlockPieces& scratchPieces,
                  FileWriter* result, const BlockPieces* resultPieces);

// Adds the block numbered `number` of the subset `masks` to every file.
void addListingBlock(ListingWriter& writer, std::uint64_t number, const RunMasks& masks,
                     int target);

// True once a write to the scratch file has failed: the caller stops adding.
inline bool listingFailed(const ListingWriter& writer) { return writer.failed.load(); }

// Writes what waits and ends the threads. The files are the caller's again
// afterwards; their own state tells whether every write succeeded.
void finishListing(ListingWriter& writer);
