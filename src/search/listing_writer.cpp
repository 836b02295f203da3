#include "search/listing_writer.h"

#include <algorithm>
#include <string_view>
#include <system_error>

#include "common/parallel.h"

namespace {

// The bytes of a batch, per file: writes this large cost the system little
// beside the copy of their bytes, and every slot of both files together stays
// a small part of the memory a run may take.
constexpr std::size_t kSlotBytes = std::size_t{1} << 19;

// The search, the two writers and this many assemblers keep a core each busy;
// more assemblers than these would wait on the writers.
int assemblerCount() { return std::clamp(workerCount() - 3, 1, 4); }

ListingSlot& slotOf(ListingWriter& writer, std::uint64_t batch) {
  return writer.slots[batch % kListingSlots];
}

ListingSlot& fillingSlot(ListingWriter& writer) { return slotOf(writer, writer.handedOver); }

void assembleSlot(ListingWriter& writer, ListingSlot& slot) {
  for (int index = 0; index < writer.fileCount; ++index) {
    // Left uninitialised, and taken only once needed: a small listing touches
    // only the memory it writes.
    if (!slot.text[index]) slot.text[index].reset(new char[writer.textRoom]);
    char* const start = slot.text[index].get();
    char* out = start;
    for (const BlockRecord& block : slot.blocks) {
      out = assembleBlock(out, *writer.pieces[index], block.number, block.masks, block.target);
    }
    slot.size[index] = static_cast<std::size_t>(out - start);
  }
}

void writeSlot(ListingWriter& writer, int index, const ListingSlot& slot) {
  FileWriter& file = *writer.files[index];
  file.write(std::string_view(slot.text[index].get(), slot.size[index]));
  // The result's writer keeps its own failure and drops what follows; only
  // the scratch file's stops the listing.
  if (index == 0) {
    if (file.failed()) writer.failed = true;
    writer.written += slot.size[index];
  }
}

// An assembler's thread: the oldest batch no other has taken, until the
// listing is finished.
void assembleInTurn(ListingWriter& writer) {
  std::unique_lock<std::mutex> lock(writer.mutex);
  for (;;) {
    writer.toAssemble.wait(lock,
                           [&] { return writer.claimed < writer.handedOver || writer.finishing; });
    if (writer.claimed == writer.handedOver) break;
    const std::uint64_t batch = writer.claimed++;
    ListingSlot& slot = slotOf(writer, batch);
    lock.unlock();
    assembleSlot(writer, slot);
    lock.lock();
    slot.assembled = batch + 1;
    writer.toWrite.notify_all();
  }
}

// A file's thread: every batch in order, as soon as it is assembled.
void writeInTurn(ListingWriter& writer, int index) {
  std::unique_lock<std::mutex> lock(writer.mutex);
  for (;;) {
    const std::uint64_t batch = writer.batchesWritten[index];
    ListingSlot& slot = slotOf(writer, batch);
    writer.toWrite.wait(lock, [&] {
      return slot.assembled == batch + 1 || (writer.finishing && batch == writer.handedOver);
    });
    if (slot.assembled != batch + 1) break;
    lock.unlock();
    writeSlot(writer, index, slot);
    lock.lock();
    ++writer.batchesWritten[index];
    writer.toFill.notify_one();
  }
}

// Ends the threads once every batch handed over is written.
void stopThreads(ListingWriter& writer) {
  {
    std::lock_guard<std::mutex> lock(writer.mutex);
    writer.finishing = true;
  }
  writer.toAssemble.notify_all();
  writer.toWrite.notify_all();
  for (std::thread& thread : writer.assemblers) thread.join();
  for (std::thread& thread : writer.writers) {
    if (thread.joinable()) thread.join();
  }
  writer.assemblers.clear();
}

// Starts the writers and the assemblers. False, with none left running, when
// the system gives no thread for a writer or for a single assembler.
bool startThreads(ListingWriter& writer) {
  try {
    for (int index = 0; index < writer.fileCount; ++index) {
      writer.writers[index] = std::thread(writeInTurn, std::ref(writer), index);
    }
    for (int i = assemblerCount(); i > 0; --i) {
      writer.assemblers.emplace_back(assembleInTurn, std::ref(writer));
    }
  } catch (const std::system_error&) {
    if (writer.assemblers.empty()) {
      stopThreads(writer);
      writer.finishing = false;
      return false;
    }
  }
  return true;
}

// Without threads: the caller assembles and writes the filling batch.
void writeHere(ListingWriter& writer) {
  ListingSlot& slot = fillingSlot(writer);
  assembleSlot(writer, slot);
  for (int index = 0; index < writer.fileCount; ++index) writeSlot(writer, index, slot);
  slot.blocks.clear();
}

// Hands the full batch over and waits, when every slot is still in use, for
// the slowest file to write the oldest.
void handOver(ListingWriter& writer) {
  if (!writer.threadsTried) {
    writer.threadsTried = true;
    writer.threaded = startThreads(writer);
  }
  if (!writer.threaded) {
    writeHere(writer);
    return;
  }
  std::unique_lock<std::mutex> lock(writer.mutex);
  ++writer.handedOver;
  writer.toAssemble.notify_one();
  writer.toFill.wait(lock, [&] {
    for (int index = 0; index < writer.fileCount; ++index) {
      if (writer.batchesWritten[index] + kListingSlots <= writer.handedOver) return false;
    }
    return true;
  });
  lock.unlock();
  fillingSlot(writer).blocks.clear();
}

}  // namespace

void startListing(ListingWriter& writer, FileWriter& scratch, const BlockPieces& scratchPieces,
                  FileWriter* result, const BlockPieces* resultPieces) {
  writer.files[0] = &scratch;
  writer.pieces[0] = &scratchPieces;
  writer.fileCount = 1;
  if (result != nullptr) {
    writer.files[1] = result;
    writer.pieces[1] = resultPieces;
    writer.fileCount = 2;
  }
  const std::size_t longest = std::max<std::size_t>(scratchPieces.longest, 1);
  writer.batchBlocks = std::max<std::size_t>(1, kSlotBytes / longest);
  writer.textRoom = writer.batchBlocks * longest + kBlockSlack;
  for (ListingSlot& slot : writer.slots) slot.blocks.reserve(writer.batchBlocks);
}

void addListingBlock(ListingWriter& writer, std::uint64_t number, const RunMasks& masks,
                     int target) {
  std::vector<BlockRecord>& blocks = fillingSlot(writer).blocks;
  blocks.push_back(BlockRecord{number, masks, target});
  if (blocks.size() == writer.batchBlocks) handOver(writer);
}

void finishListing(ListingWriter& writer) {
  const bool waiting = !fillingSlot(writer).blocks.empty();
  if (!writer.threaded) {
    if (waiting) writeHere(writer);
    return;
  }
  if (waiting) {
    std::lock_guard<std::mutex> lock(writer.mutex);
    ++writer.handedOver;
  }
  stopThreads(writer);
}
