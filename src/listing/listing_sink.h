// Where a search hands what it found: the blocks of the listing, numbered
// in the order of examination, as the subsets they show. The sink formats
// them once per run into pieces, passes them through each file's byte map
// and writes them to every file of the listing on threads of its own; the
// search knows no file, no byte map and no text. It stops taking blocks at
// the first failed write; the failure stays in the files for their owner.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "common/common.h"
#include "common/load_ranges.h"
#include "listing/block_assembler.h"
#include "listing/listing_files.h"
#include "listing/listing_writer.h"

namespace loadsplit {

// What the blocks of one listing share: the loads w[1..n] split into
// `ranges`, the first part's mass of a block of either target, and twice
// the half of the total (the second part weighs that less the first).
struct ListingShape {
  const FixedMass* w = nullptr;
  int n = 0;
  LoadRanges ranges;
  std::int64_t firstMasses[2] = {0, 0};
  std::int64_t twoHalves = 0;
  // The first file's bytes, when the search knows them before writing (0
  // when it does not): a large listing is written on threads and has its
  // space set aside.
  std::uint64_t bytes = 0;
};

class ListingSink {
 public:
  // A sink for `files` (open and empty), which outlive it.
  explicit ListingSink(const ListingFiles& files) : files_(files) {}
  ListingSink(const ListingSink&) = delete;
  ListingSink& operator=(const ListingSink&) = delete;
  ~ListingSink() { end(); }

  // Makes ready for the blocks of `shape` (whose loads outlive the
  // listing): formats their pieces and starts the writer. May be called on
  // any one thread, before the first block.
  void begin(const ListingShape& shape, int assemblers = -1);

  // Listings begun from now on tell `progress` (which outlives them) their
  // stage and their bytes on the disk.
  void reportTo(Progress& progress) { progress_ = &progress; }

  // Adds the block numbered `number` of the subset `masks` (in the shape's
  // ranges) whose first part weighs firstMasses[target]. Does nothing once
  // a write has failed, or before begin().
  void add(std::uint64_t number, const RangeMasks& masks, int target) {
    if (writer_) writer_->add(number, masks, target);
  }

  // True once a write to any file has failed: the search stops adding.
  bool failed() const { return writer_ ? writer_->failed() : listingFileFailed(files_); }

  // The bytes of the first file written by the blocks added so far.
  std::uint64_t written() const { return writer_ ? writer_->written() : 0; }

  // Writes every block added and ends the writer's threads. Later calls,
  // and a call without begin(), do nothing.
  void end();

  // For the reference search, which formats its own blocks so that the
  // pieces can be checked against it: writes `text` (memory form) to every
  // file, mapped, and empties every file when the blocks so far no longer
  // count. Not mixed with begin() in one listing.
  void writeText(std::string_view text) { writeListingText(files_, text); }
  void restart() { restartListing(files_); }

 private:
  ListingFiles files_;
  BlockPieces pieces_;
  std::unique_ptr<ListingWriter> writer_;
  Progress* progress_ = &noProgress();
};

}  // namespace loadsplit
