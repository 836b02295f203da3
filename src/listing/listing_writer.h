// Where the fast searches' blocks go: the search hands over what tells a
// block (number, subset, target) in batches; assemblers build each batch's
// bytes for every file of the listing and a thread per file writes them in
// order while the search goes on (with few cores, or a small listing, fewer
// threads or none). The first failed write to the first file stops it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "listing/listing_files.h"
#include "search/block_assembler.h"

namespace loadsplit {

struct BlockRecord {
  std::uint64_t number;
  RangeMasks masks;
  int target;
};

// A listing smaller than this is small: the caller writes it, in small writes,
// since threads would cost more than they save.
inline constexpr std::uint64_t kSmallListingBytes = std::uint64_t{16} << 20;

// Batch b waits in slot b % kListingSlots: its blocks, then their bytes.
inline constexpr std::size_t kListingSlots = 16;

struct ListingSlot {
  std::vector<BlockRecord> blocks;
  std::unique_ptr<char[]> text[2];  // the assembled bytes, per file
  std::size_t size[2] = {0, 0};     // their count; without threads, those awaiting a write
  std::uint64_t assembled = 0;      // 1 + the number of the batch last assembled here
};

struct ListingWriter {
  FileWriter* files[kMostListingFiles] = {nullptr, nullptr};
  const BlockPieces* pieces[kMostListingFiles] = {nullptr, nullptr};
  BlockPieces mappedPieces[kMostListingFiles];  // for a file with a byte map
  int fileCount = 1;
  std::size_t batchBlocks = 1;  // blocks per batch, so that its bytes fit a slot's text
  std::size_t textRoom = 0;     // bytes of each text
  ListingSlot slots[kListingSlots];
  std::uint64_t handedOver = 0;  // batches handed over so far
  std::uint64_t claimed = 0;     // batches an assembler has taken
  std::uint64_t batchesWritten[2] = {0, 0};
  std::vector<std::thread> assemblers;
  std::thread writers[2];
  int assemblersWanted = -1;   // assembler threads to start; -1: as many as the cores are worth
  bool threadsTried = false;   // once the first batch is full, or from the start when small
  bool threaded = false;       // false: the caller assembles and writes each batch itself
  bool assemblersRun = false;  // false: each file's thread assembles its own bytes
  bool finishing = false;
  std::mutex mutex;
  std::condition_variable toAssemble, toWrite, toFill;
  std::atomic<bool> failed{false};
  std::atomic<std::uint64_t> written{0};  // bytes of the first file written
};

// Prepares `writer` for blocks made of `pieces` for every file of `files`
// (through its byte map, where it has one). `bytes`, the size the first
// file's listing will have, decides whether threads are worth it.
void startListing(ListingWriter& writer, const ListingFiles& files, const BlockPieces& pieces,
                  std::uint64_t bytes);

// Adds the block numbered `number` of the subset `masks` to every file.
void addListingBlock(ListingWriter& writer, std::uint64_t number, const RangeMasks& masks,
                     int target);

// True once a write to the first file has failed: the caller stops adding.
inline bool listingFailed(const ListingWriter& writer) { return writer.failed.load(); }

// Writes what waits and ends the threads. The files are the caller's again
// afterwards; their own state tells whether every write succeeded.
void finishListing(ListingWriter& writer);

}  // namespace loadsplit
