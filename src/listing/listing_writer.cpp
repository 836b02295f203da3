#include "search/listing_writer.h"

#include <algorithm>
#include <string_view>
#include <system_error>

#include "common/parallel.h"

namespace loadsplit {

namespace {

// The bytes of a batch, per file: writes this large cost the system little
// beside the copy of their bytes, and every slot of both files together stays
// a small part of the memory a run may take. A listing written on the
// caller's thread goes in small batches: fresh memory costs too.
constexpr std::size_t kSlotBytes = std::size_t{1} << 19;
constexpr std::size_t kUnthreadedBytes = std::size_t{1} << 16;

// The search, the two writers and this many assemblers keep a core each busy;
// more assemblers than these would wait on the writers. With few cores the
// writers assemble their own file's bytes instead: assemblers would only
// crowd them.
int assemblerCount() {
  const int cores = workerCount();
  return cores < 6 ? 0 : std::min(cores - 3, 4);
}

ListingSlot& slotOf(ListingWriter& writer, std::uint64_t batch) {
  return writer.slots[batch % kListingSlots];
}

ListingSlot& fillingSlot(ListingWriter& writer) { return slotOf(writer, writer.handedOver); }

// Where the bytes of `slot` for the file `index` are assembled: the slot's own
// text while assemblers work ahead of the writers; otherwise only the one who
// writes the file assembles it, batch after batch into the same memory,
// which then is still in its core's cache when written, and fresh memory is
// touched only once.
ListingSlot& textSlot(ListingWriter& writer, ListingSlot& slot) {
  return writer.assemblersRun ? slot : writer.slots[0];
}

// Assembles the blocks of `slot` for the file `index` after the first `kept`
// bytes of its text.
void assembleFile(ListingWriter& writer, ListingSlot& slot, int index, std::size_t kept = 0) {
  ListingSlot& into = textSlot(writer, slot);
  // Left uninitialised, and taken only once needed: a small listing touches
  // only the memory it writes.
  if (!into.text[index]) into.text[index].reset(new char[writer.textRoom]);
  char* const start = into.text[index].get();
  char* out = start + kept;
  for (const BlockRecord& block : slot.blocks) {
    out = assembleBlock(out, *writer.pieces[index], block.number, block.masks, block.target);
  }
  into.size[index] = static_cast<std::size_t>(out - start);
}

void assembleSlot(ListingWriter& writer, ListingSlot& slot) {
  for (int index = 0; index < writer.fileCount; ++index) assembleFile(writer, slot, index);
}

void writeSlot(ListingWriter& writer, int index, ListingSlot& slot) {
  const ListingSlot& from = textSlot(writer, slot);
  FileWriter& file = *writer.files[index];
  file.write(std::string_view(from.text[index].get(), from.size[index]));
  // A failed run keeps neither file, so a failure of either stops the listing.
  if (file.failed()) writer.failed = true;
  if (index == 0) writer.written += from.size[index];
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

// A file's thread: every batch in order, as soon as it is assembled, or as
// soon as it is handed over when the thread assembles its file's bytes itself.
void writeInTurn(ListingWriter& writer, int index, bool assembles) {
  std::unique_lock<std::mutex> lock(writer.mutex);
  for (;;) {
    const std::uint64_t batch = writer.batchesWritten[index];
    ListingSlot& slot = slotOf(writer, batch);
    writer.toWrite.wait(lock, [&] {
      const bool ready = assembles ? batch < writer.handedOver : slot.assembled == batch + 1;
      return ready || (writer.finishing && batch == writer.handedOver);
    });
    if (batch == writer.handedOver) break;
    lock.unlock();
    if (assembles) assembleFile(writer, slot, index);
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
  for (ListingSlot& slot : writer.slots) slot.blocks.reserve(writer.batchBlocks);
  const int assemblers = writer.assemblersWanted >= 0 ? writer.assemblersWanted : assemblerCount();
  try {
    for (int index = 0; index < writer.fileCount; ++index) {
      writer.writers[index] = std::thread(writeInTurn, std::ref(writer), index, assemblers == 0);
    }
    for (int i = assemblers; i > 0; --i) {
      writer.assemblers.emplace_back(assembleInTurn, std::ref(writer));
    }
  } catch (const std::system_error&) {
    bool writersUp = true;
    for (int index = 0; index < writer.fileCount; ++index) {
      writersUp = writersUp && writer.writers[index].joinable();
    }
    if (!writersUp || (assemblers > 0 && writer.assemblers.empty())) {
      stopThreads(writer);
      writer.finishing = false;
      return false;
    }
  }
  // Read by the threads only from the first batch on, handed over under the lock.
  writer.assemblersRun = !writer.assemblers.empty();
  return true;
}

// Without threads: the caller assembles the filling batch after the bytes
// still waiting, and writes them once they make a large write, or at the end.
void writeHere(ListingWriter& writer, bool atEnd) {
  ListingSlot& slot = fillingSlot(writer);
  for (int index = 0; index < writer.fileCount; ++index) {
    assembleFile(writer, slot, index, slot.size[index]);
    if (slot.size[index] >= kUnthreadedBytes || (atEnd && slot.size[index] > 0)) {
      writeSlot(writer, index, slot);
      slot.size[index] = 0;
    }
  }
  slot.blocks.clear();
}

// Hands the full batch over and waits, when every slot is still in use, for
// the slowest file to write the oldest.
void writeThrough(ListingWriter& writer) {
  if (!writer.threadsTried) {
    writer.threadsTried = true;
    writer.threaded = startThreads(writer);
  }
  if (!writer.threaded) {
    writeHere(writer, false);
    return;
  }
  std::unique_lock<std::mutex> lock(writer.mutex);
  ++writer.handedOver;
  if (!writer.assemblersRun) {
    writer.toWrite.notify_all();
  } else {
    writer.toAssemble.notify_one();
  }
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

void startListing(ListingWriter& writer, const ListingFiles& files, const BlockPieces& pieces,
                  std::uint64_t bytes) {
  writer.fileCount = files.count;
  for (int index = 0; index < files.count; ++index) {
    writer.files[index] = files.file[index];
    writer.pieces[index] = &pieces;
    if (files.byteMap[index] != nullptr) {
      mapPieces(pieces, files.byteMap[index], writer.mappedPieces[index]);
      writer.pieces[index] = &writer.mappedPieces[index];
    }
  }
  writer.threadsTried = bytes < kSmallListingBytes;
  // The listing's size is known: a large one has its space set aside at once,
  // and is written behind, since nothing reads it back while the run goes on.
  // A mapped copy's bytes are as many or, where its map drops one, fewer.
  if (!writer.threadsTried) {
    for (int index = 0; index < writer.fileCount; ++index) {
      writer.files[index]->reserve(bytes);
      writer.files[index]->writeBehind();
    }
  }
  const std::size_t longest = std::max<std::size_t>(pieces.longest, 1);
  const std::size_t batchBytes = writer.threadsTried ? kUnthreadedBytes : kSlotBytes;
  writer.batchBlocks = std::max<std::size_t>(1, batchBytes / longest);
  // Space for a batch after the bytes that wait without threads for a large
  // write, which are always fewer than kUnthreadedBytes.
  writer.textRoom = writer.batchBlocks * longest + kUnthreadedBytes + kBlockSlack;
  // The other slots are taken only by threads, which reserve them.
  writer.slots[0].blocks.reserve(writer.batchBlocks);
}

void addListingBlock(ListingWriter& writer, std::uint64_t number, const RangeMasks& masks,
                     int target) {
  std::vector<BlockRecord>& blocks = fillingSlot(writer).blocks;
  blocks.push_back(BlockRecord{number, masks, target});
  if (blocks.size() == writer.batchBlocks) writeThrough(writer);
}

void finishListing(ListingWriter& writer) {
  const bool waiting = !fillingSlot(writer).blocks.empty();
  if (!writer.threaded) {
    writeHere(writer, true);
    return;
  }
  if (waiting) {
    std::lock_guard<std::mutex> lock(writer.mutex);
    ++writer.handedOver;
  }
  stopThreads(writer);
}

}  // namespace loadsplit
