#include "listing/listing_sink.h"

namespace loadsplit {

namespace {

// A small listing is formatted from small groups of loads: the pieces of
// large groups would cost more than its blocks.
constexpr int kSmallListingChunkLoads = 8;

}  // namespace

void ListingSink::begin(const ListingShape& shape, int assemblers) {
  end();
  const int chunkLoads =
      shape.bytes < kSmallListingBytes ? kSmallListingChunkLoads : kMostChunkLoads;
  prepareBlockPieces(shape.w, shape.n, shape.ranges, shape.firstMasses, shape.twoHalves, pieces_,
                     chunkLoads);
  writer_ = std::make_unique<ListingWriter>(files_, pieces_, shape.bytes, assemblers, *progress_);
  progress_->update(ProgressStage::kWritingSolutions, 0);
}

void ListingSink::end() {
  if (writer_) writer_->finish();
}

}  // namespace loadsplit
