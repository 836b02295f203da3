#include "listing/listing_writer.h"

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

}  // namespace

ListingWriter::ListingWriter(const ListingFiles& files, const BlockPieces& pieces,
                             std::uint64_t bytes, int assemblers, Progress& progress)
    : fileCount_(files.count), progress_(progress) {
  for (int index = 0; index < files.count; ++index) {
    files_[index] = files.file[index];
    pieces_[index] = &pieces;
    if (files.byteMap[index] != nullptr) {
      mapPieces(pieces, files.byteMap[index], mappedPieces_[index]);
      pieces_[index] = &mappedPieces_[index];
    }
  }
  const bool small = bytes < kSmallListingBytes;
  // The listing's size is known: a large one has its space set aside at once,
  // and is written behind, since nothing reads it back while the run goes on.
  // A mapped copy's bytes are as many or, where its map drops one, fewer.
  if (!small) {
    for (int index = 0; index < fileCount_; ++index) {
      files_[index]->reserve(bytes);
      // A file synced once written (nothing held) waits for the disk as it
      // goes, and tells how far the disk has got; the others' bytes need
      // never reach the disk, and are counted as handed over.
      files_[index]->writeBehind(files.heldBytes[index], files.heldBytes[index] == 0);
    }
  }
  const std::size_t longest = std::max<std::size_t>(pieces.longest, 1);
  const std::size_t batchBytes = small ? kUnthreadedBytes : kSlotBytes;
  batchBlocks_ = std::max<std::size_t>(1, batchBytes / longest);
  // Space for a batch after the bytes that wait without threads for a large
  // write, which are always fewer than kUnthreadedBytes.
  textRoom_ = batchBlocks_ * longest + kUnthreadedBytes + kBlockSlack;
  slots_[0].blocks.reserve(batchBlocks_);
  if (!small) {
    for (Slot& slot : slots_) slot.blocks.reserve(batchBlocks_);
    const int wanted = assemblers >= 0 ? assemblers : assemblerCount();
    // Decided before any thread starts, and never changed while they run.
    assemblersRun_ = wanted > 0;
    threaded_ = startThreads(wanted);
  }
}

ListingWriter::~ListingWriter() { finish(); }

// Where the bytes of `slot` are assembled: the slot's own text while
// assemblers work ahead of the writers; otherwise only the one who writes a
// file assembles it, batch after batch into the same memory, which then is
// still in its core's cache when written, and fresh memory is touched only once.
ListingWriter::Slot& ListingWriter::textSlot(Slot& slot) {
  return assemblersRun_ ? slot : slots_[0];
}

void ListingWriter::assembleFile(Slot& slot, int index, std::size_t kept) {
  Slot& into = textSlot(slot);
  // Left uninitialised, and taken only once needed: a small listing touches
  // only the memory it writes.
  if (!into.text[index]) into.text[index].reset(new char[textRoom_]);
  char* const start = into.text[index].get();
  char* out = start + kept;
  for (const Block& block : slot.blocks) {
    out = assembleBlock(out, *pieces_[index], block.number, block.masks, block.target);
  }
  into.size[index] = static_cast<std::size_t>(out - start);
}

void ListingWriter::writeSlot(int index, Slot& slot) {
  const Slot& from = textSlot(slot);
  FileWriter& file = *files_[index];
  file.write(std::string_view(from.text[index].get(), from.size[index]));
  // A failed run keeps neither file, so a failure of either stops the listing.
  if (file.failed()) failed_ = true;
  if (index == 0) written_ += from.size[index];
  // The listing is on the disk as far as its slowest file is.
  onDisk_[index].store(file.onDisk());
  std::uint64_t onDisk = onDisk_[0].load();
  for (int other = 1; other < fileCount_; ++other) onDisk = std::min(onDisk, onDisk_[other].load());
  progress_.listingOnDisk(onDisk);
}

// An assembler's thread: the oldest batch no other has taken, until the
// listing is finished.
void ListingWriter::assembleInTurn() {
  MutexLock lock(mutex_);
  for (;;) {
    while (claimed_ == handedOver_ && !finishing_) toAssemble_.wait(mutex_);
    if (claimed_ == handedOver_) break;
    const std::uint64_t batch = claimed_++;
    Slot& slot = slotOf(batch);
    mutex_.unlock();
    for (int index = 0; index < fileCount_; ++index) assembleFile(slot, index);
    mutex_.lock();
    assembled_[batch % kSlots] = batch + 1;
    toWrite_.signalAll();
  }
}

// A file's thread: every batch in order, as soon as it is assembled, or as
// soon as it is handed over when the thread assembles its file's bytes itself.
void ListingWriter::writeInTurn(int index, bool assembles) {
  MutexLock lock(mutex_);
  for (;;) {
    const std::uint64_t batch = batchesWritten_[index];
    for (;;) {
      const bool ready = assembles ? batch < handedOver_ : assembled_[batch % kSlots] == batch + 1;
      if (ready || (finishing_ && batch == handedOver_)) break;
      toWrite_.wait(mutex_);
    }
    if (batch == handedOver_) break;
    Slot& slot = slotOf(batch);
    mutex_.unlock();
    if (assembles) assembleFile(slot, index);
    writeSlot(index, slot);
    mutex_.lock();
    ++batchesWritten_[index];
    toFill_.signal();
  }
}

// Starts the writers and `assemblers` assemblers. False, with none left
// running, when the system gives no thread for a writer or for a single
// assembler; fewer assemblers than wanted do the same work.
bool ListingWriter::startThreads(int assemblers) {
  try {
    for (int index = 0; index < fileCount_; ++index) {
      writers_[index] =
          std::thread([this, index, assemblers] { writeInTurn(index, assemblers == 0); });
    }
    for (int i = assemblers; i > 0; --i) assemblers_.emplace_back([this] { assembleInTurn(); });
  } catch (const std::system_error&) {
    bool writersUp = true;
    for (int index = 0; index < fileCount_; ++index) {
      writersUp = writersUp && writers_[index].joinable();
    }
    if (!writersUp || (assemblers > 0 && assemblers_.empty())) {
      stopThreads();
      MutexLock lock(mutex_);
      finishing_ = false;
      assemblersRun_ = false;
      return false;
    }
  }
  return true;
}

// Ends the threads once every batch handed over is written.
void ListingWriter::stopThreads() {
  {
    MutexLock lock(mutex_);
    finishing_ = true;
  }
  toAssemble_.signalAll();
  toWrite_.signalAll();
  for (std::thread& thread : assemblers_) thread.join();
  for (std::thread& thread : writers_) {
    if (thread.joinable()) thread.join();
  }
  assemblers_.clear();
}

// Without threads: the caller assembles the filling batch after the bytes
// still waiting, and writes them once they make a large write, or at the end.
void ListingWriter::writeHere(bool atEnd) {
  Slot& slot = slotOf(filling_);
  for (int index = 0; index < fileCount_; ++index) {
    assembleFile(slot, index, slot.size[index]);
    if (slot.size[index] >= kUnthreadedBytes || (atEnd && slot.size[index] > 0)) {
      writeSlot(index, slot);
      slot.size[index] = 0;
    }
  }
  slot.blocks.clear();
}

// Hands the full batch over and waits, when every slot is still in use, for
// the slowest file to write the oldest.
void ListingWriter::writeThrough() {
  if (!threaded_) {
    writeHere(false);
    return;
  }
  {
    MutexLock lock(mutex_);
    handedOver_ = ++filling_;
    if (assemblersRun_) {
      toAssemble_.signal();
    } else {
      toWrite_.signalAll();
    }
    for (;;) {
      bool room = true;
      for (int index = 0; index < fileCount_; ++index) {
        if (batchesWritten_[index] + kSlots <= handedOver_) room = false;
      }
      if (room) break;
      toFill_.wait(mutex_);
    }
  }
  slotOf(filling_).blocks.clear();
}

void ListingWriter::add(std::uint64_t number, const RangeMasks& masks, int target) {
  std::vector<Block>& blocks = slotOf(filling_).blocks;
  blocks.push_back(Block{number, masks, target});
  if (blocks.size() == batchBlocks_) writeThrough();
}

void ListingWriter::finish() {
  if (finished_) return;
  finished_ = true;
  if (!threaded_) {
    writeHere(true);
    return;
  }
  if (!slotOf(filling_).blocks.empty()) {
    MutexLock lock(mutex_);
    handedOver_ = ++filling_;
  }
  stopThreads();
}

}  // namespace loadsplit
