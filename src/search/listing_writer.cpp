#include "search/listing_writer.h"

#include <string_view>

namespace {

// The system takes large writes at less cost, but fresh memory costs too: the
// first batches are small, and only a large listing moves on to batches of a
// megabyte.
constexpr std::size_t kBatchBytes = std::size_t{1} << 20;
constexpr std::size_t kFirstBatchBytes = std::size_t{1} << 16;
constexpr int kFirstBatches = 64;
constexpr int kBatchCount = 3;

void writeBatch(ListingWriter& writer, ListingBatch& batch) {
  for (int file = 0; file < 2; ++file) {
    if (writer.files[file] == nullptr) continue;
    writer.files[file]->write(std::string_view(batch.memory[file].get(), batch.used[file]));
    // The result's writer keeps its own failure and drops what follows; only
    // the scratch file's stops the listing.
    if (file == 0 && writer.files[file]->failed()) writer.failed = true;
  }
  writer.written += batch.used[0];
  batch.used[0] = batch.used[1] = 0;
}

void writeInTurn(ListingWriter& writer) {
  std::unique_lock<std::mutex> lock(writer.mutex);
  for (;;) {
    writer.changed.wait(lock, [&] { return !writer.waiting.empty() || writer.finishing; });
    if (writer.waiting.empty()) return;
    writer.writing = writer.waiting.front();
    writer.waiting.pop_front();
    lock.unlock();
    writeBatch(writer, writer.batches[writer.writing]);
    lock.lock();
    writer.writing = -1;
    writer.changed.notify_all();
  }
}

void beginFilling(ListingWriter& writer, int batch) {
  writer.filling = batch;
  for (int file = 0; file < 2; ++file) writer.next[file] = writer.batches[batch].memory[file].get();
}

void recordUse(ListingWriter& writer) {
  ListingBatch& batch = writer.batches[writer.filling];
  for (int file = 0; file < 2; ++file) {
    if (writer.next[file] != nullptr) {
      batch.used[file] = static_cast<std::size_t>(writer.next[file] - batch.memory[file].get());
    }
  }
}

// Queues the full batch for the writing thread and goes on with a free one.
void handOver(ListingWriter& writer) {
  recordUse(writer);
  if (!writer.thread.joinable()) writer.thread = std::thread(writeInTurn, std::ref(writer));
  std::unique_lock<std::mutex> lock(writer.mutex);
  writer.waiting.push_back(writer.filling);
  writer.changed.notify_all();
  // At most one batch waits or is written while the next is assembled; after
  // a failure the thread drops what it is given, so this never waits long.
  writer.changed.wait(lock, [&] {
    return static_cast<int>(writer.waiting.size()) + (writer.writing >= 0 ? 1 : 0) <
           kBatchCount - 1;
  });
  for (int batch = 0; batch < kBatchCount; ++batch) {
    bool busy = batch == writer.writing;
    for (int queued : writer.waiting) busy = busy || queued == batch;
    if (!busy) {
      beginFilling(writer, batch);
      break;
    }
  }
  if (++writer.handedOver == kFirstBatches) writer.limit = kBatchBytes;
}

}  // namespace

void startListing(ListingWriter& writer, FileWriter& scratch, const BlockPieces& scratchPieces,
                  FileWriter* result, const BlockPieces* resultPieces) {
  writer.files[0] = &scratch;
  writer.pieces[0] = &scratchPieces;
  writer.files[1] = result;
  writer.pieces[1] = result != nullptr ? resultPieces : nullptr;
  // Left uninitialised: a small listing touches only the memory it writes.
  for (ListingBatch& batch : writer.batches) {
    for (int file = 0; file < 2; ++file) {
      if (writer.pieces[file] != nullptr) {
        batch.memory[file].reset(new char[kBatchBytes + writer.pieces[file]->longest]);
      }
    }
  }
  writer.limit = kFirstBatchBytes;
  beginFilling(writer, 0);
}

void addListingBlock(ListingWriter& writer, std::uint64_t number, const RunMasks& masks,
                     int target) {
  for (int file = 0; file < 2; ++file) {
    if (writer.pieces[file] == nullptr) continue;
    writer.next[file] =
        assembleBlock(writer.next[file], *writer.pieces[file], number, masks, target);
  }
  const std::size_t used =
      static_cast<std::size_t>(writer.next[0] - writer.batches[writer.filling].memory[0].get());
  if (used >= writer.limit) handOver(writer);
}

void finishListing(ListingWriter& writer) {
  recordUse(writer);
  if (!writer.thread.joinable()) {
    writeBatch(writer, writer.batches[writer.filling]);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(writer.mutex);
    writer.waiting.push_back(writer.filling);
    writer.finishing = true;
    writer.changed.notify_all();
  }
  writer.thread.join();
}
