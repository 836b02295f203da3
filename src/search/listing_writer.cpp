#include "search/listing_writer.h"

#include <string_view>

namespace {

// The system takes large writes at less cost, but fresh memory costs too: the
// first writes are small, and only a large listing moves on to writes of a
// megabyte.
constexpr std::size_t kWriteBytes = std::size_t{1} << 20;
constexpr std::size_t kFirstWriteBytes = std::size_t{1} << 16;
constexpr int kFirstWrites = 64;
constexpr std::size_t kBatchBlocks = 4096;
constexpr std::uint64_t kBatchCount = 4;

void writeOut(ListingWriter& writer, int index) {
  ListingFile& side = writer.files[index];
  side.file->write(std::string_view(side.memory.get(), side.used));
  // The result's writer keeps its own failure and drops what follows; only
  // the scratch file's stops the listing.
  if (index == 0) {
    if (side.file->failed()) writer.failed = true;
    writer.written += side.used;
  }
  side.used = 0;
  if (++side.writes == kFirstWrites) side.limit = kWriteBytes;
}

void assembleBatch(ListingWriter& writer, int index, const std::vector<BlockRecord>& batch) {
  ListingFile& side = writer.files[index];
  for (const BlockRecord& block : batch) {
    char* end = assembleBlock(side.memory.get() + side.used, *side.pieces, block.number,
                              block.masks, block.target);
    side.used = static_cast<std::size_t>(end - side.memory.get());
    if (side.used >= side.limit) writeOut(writer, index);
  }
}

// A file's thread: every batch in turn, until the listing is finished.
void assembleInTurn(ListingWriter& writer, int index) {
  ListingFile& side = writer.files[index];
  std::unique_lock<std::mutex> lock(writer.mutex);
  for (;;) {
    writer.changed.wait(
        lock, [&] { return side.batchesDone < writer.batchesHandedOver || writer.finishing; });
    if (side.batchesDone == writer.batchesHandedOver) break;
    const std::vector<BlockRecord>& batch = writer.batches[side.batchesDone % kBatchCount];
    lock.unlock();
    assembleBatch(writer, index, batch);
    lock.lock();
    ++side.batchesDone;
    writer.changed.notify_all();
  }
  lock.unlock();
  if (side.used > 0) writeOut(writer, index);
}

std::vector<BlockRecord>& fillingBatch(ListingWriter& writer) {
  return writer.batches[writer.batchesHandedOver % kBatchCount];
}

// Hands the full batch to the files' threads and waits, when every batch is
// still in use, for the slowest file to finish the oldest.
void handOver(ListingWriter& writer) {
  if (!writer.files[0].thread.joinable()) {
    for (int index = 0; index < writer.fileCount; ++index) {
      writer.files[index].thread = std::thread(assembleInTurn, std::ref(writer), index);
    }
  }
  std::unique_lock<std::mutex> lock(writer.mutex);
  ++writer.batchesHandedOver;
  writer.changed.notify_all();
  writer.changed.wait(lock, [&] {
    for (int index = 0; index < writer.fileCount; ++index) {
      if (writer.files[index].batchesDone + kBatchCount <= writer.batchesHandedOver) return false;
    }
    return true;
  });
  lock.unlock();
  fillingBatch(writer).clear();
}

}  // namespace

void startListing(ListingWriter& writer, FileWriter& scratch, const BlockPieces& scratchPieces,
                  FileWriter* result, const BlockPieces* resultPieces) {
  writer.files[0].file = &scratch;
  writer.files[0].pieces = &scratchPieces;
  writer.fileCount = 1;
  if (result != nullptr) {
    writer.files[1].file = result;
    writer.files[1].pieces = resultPieces;
    writer.fileCount = 2;
  }
  for (int index = 0; index < writer.fileCount; ++index) {
    ListingFile& side = writer.files[index];
    // Left uninitialised: a small listing touches only the memory it writes.
    side.memory.reset(new char[kWriteBytes + side.pieces->longest + kBlockSlack]);
    side.limit = kFirstWriteBytes;
  }
  for (std::vector<BlockRecord>& batch : writer.batches) batch.reserve(kBatchBlocks);
}

void addListingBlock(ListingWriter& writer, std::uint64_t number, const RunMasks& masks,
                     int target) {
  std::vector<BlockRecord>& batch = fillingBatch(writer);
  batch.push_back(BlockRecord{number, masks, target});
  if (batch.size() == kBatchBlocks) handOver(writer);
}

void finishListing(ListingWriter& writer) {
  if (!writer.files[0].thread.joinable()) {
    // A short listing: no thread was needed.
    for (int index = 0; index < writer.fileCount; ++index) {
      assembleBatch(writer, index, fillingBatch(writer));
      if (writer.files[index].used > 0) writeOut(writer, index);
    }
    return;
  }
  {
    std::lock_guard<std::mutex> lock(writer.mutex);
    ++writer.batchesHandedOver;
    writer.finishing = true;
    writer.changed.notify_all();
  }
  for (int index = 0; index < writer.fileCount; ++index) writer.files[index].thread.join();
}
