#include "report/run_output.h"

#include "charset/cp1251.h"
#include "common/progress.h"
#include "platform/folder.h"
#include "platform/interrupt.h"

namespace loadsplit {

namespace {

// The result could not be made: nothing of the run is left.
Status resultRefused(std::string_view resultPath, FileError error) {
  return failureAboutFile(resultPath, texts::kCannotCreateResult).because(error);
}

// The result could not be written whole: nothing of the run is left.
Status resultFailure(std::string_view resultPath, FileError error) {
  return failureAboutFile(resultPath, texts::kCannotWriteResult).because(error);
}

// The result was written whole, but the rename refused it its name.
Status placingFailure(std::string_view resultPath, FileError error) {
  return failureAboutFile(resultPath, texts::kCannotPlaceResult).because(error);
}

Status scratchFailure(FileError error) {
  return failure(texts::kCannotCreateScratch).because(error);
}

}  // namespace

RunOutput::~RunOutput() { abandon(); }

Status RunOutput::open(std::string_view resultPath) {
  abandon();
  resultPath_.assign(resultPath);
  // A result that could never take its name, or never replace the earlier
  // one, is refused before a byte of the run is written, not after the
  // whole listing.
  FileError nameError = FileError::kNone;
  if (!nameCanTakeFile(files_, resultPath_, nameError))
    return resultRefused(resultPath_, nameError);
  // A killed run leaves its temporary result, as large as a result; the next
  // run beside it clears it away before it counts the free space.
  removeTemporariesOfEndedRuns(files_, resultPath_);
  {
    // Created and registered in one step, so an interrupt finds it either way.
    const InterruptsHeldOff held;
    if (!scratch_.openFresh(kScratchFileName)) return scratchFailure(scratch_.error());
    removeOnInterrupt(kScratchFileName);
  }
  temporary_ = temporaryNameBeside(resultPath_);
  bool resultMade = false;
  {
    const InterruptsHeldOff held;
    resultMade = result_.openFresh(temporary_);
    if (resultMade) removeOnInterrupt(temporary_);
  }
  if (!resultMade) {
    const FileError error = result_.error();
    scratch_.close();
    removeFile(files_, kScratchFileName);
    keepOnInterrupt(kScratchFileName);
    return resultRefused(resultPath_, error);
  }
  // A run beside this one, in another folder or on another machine, sees it claimed.
  claim_.take(temporary_);
  pending_ = true;
  listing_ = listingTo(scratch_, result_, cp1251::kFromCp866.data());
  sink_ = std::make_unique<ListingSink>(listing_);
  return success();
}

void RunOutput::writeText(std::string_view text) { writeListingText(listing_, text); }

void RunOutput::removeResult() {
  result_.close();
  removeFile(files_, temporary_);
  keepOnInterrupt(temporary_);
  claim_.release();
}

Status RunOutput::finishWriting() {
  if (sink_) sink_->end();
  if (!scratch_.close()) {
    // A scratch file cut short is of no use to anyone, and may fill the disk.
    const FileError error = scratch_.error();
    abandon();
    return scratchFailure(error);
  }
  result_.close();
  return success();
}

Status RunOutput::place(Progress& progress) {
  pending_ = false;
  sink_.reset();
  listing_ = ListingFiles();
  FileError error = result_.error();
  bool placed = false;
  if (!result_.failed()) {
    // The run's commit point: an interrupt waits until the result is in place.
    const InterruptsHeldOff held;
    // A result kept private stays so when it is written anew. A file system
    // that keeps no permission bits refuses them; the result is placed all
    // the same, with the bits it was made with.
    FileError refused = FileError::kNone;
    carryPermissions(files_, resultPath_, temporary_, refused);
    placed = renameFile(files_, temporary_, resultPath_, error);
    if (placed) keepOnInterrupt(temporary_);
  }
  if (placed) {
    claim_.release();
    // Removing a large scratch file takes seconds.
    progress.start();
    progress.update(ProgressStage::kRemovingScratch, 0);
    FileError removal = FileError::kNone;
    const bool removed =
        removeFile(files_, kScratchFileName, removal) || removal == FileError::kMissing;
    keepOnInterrupt(kScratchFileName);
    progress.finish();
    // The run has its result; a scratch file of gigabytes left behind is
    // still worth a word.
    if (!removed) warnings_.push_back(Warning(texts::kScratchNotRemoved).because(removal));
    return success();
  }
  // The scratch file alone is no result, and on a disk that filled up it
  // holds the space: it goes with the temporary result.
  const bool written = !result_.failed();
  removeResult();
  removeFile(files_, kScratchFileName);
  keepOnInterrupt(kScratchFileName);
  return written ? placingFailure(resultPath_, error) : resultFailure(resultPath_, error);
}

void RunOutput::abandon() {
  if (!pending_) return;
  pending_ = false;
  sink_.reset();
  listing_ = ListingFiles();
  scratch_.close();
  removeFile(files_, kScratchFileName);
  keepOnInterrupt(kScratchFileName);
  removeResult();
}

}  // namespace loadsplit
