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

Status scratchFailure(FileError error) {
  return failure(texts::kCannotCreateScratch).because(error);
}

}  // namespace

Status RunOutput::told(Status message, const Leftovers& left) const {
  if (left.none()) return message;
  message.text(texts::kLeftBehindBefore);
  if (left.scratch != FileError::kNone) {
    message.text(texts::kScratchLeft).text(reasonText(left.scratch)).text(texts::kLeftReasonEnd);
  }
  if (left.scratch != FileError::kNone && left.temporary != FileError::kNone) {
    message.text(texts::kLeftBetween);
  }
  if (left.temporary != FileError::kNone) {
    message.text(texts::kTemporaryLeft)
        .raw(temporary_)
        .text(texts::kTemporaryLeftReason)
        .text(reasonText(left.temporary))
        .text(texts::kLeftReasonEnd);
  }
  message.text(".");
  if (left.scratch == FileError::kNone && left.scratchMade) {
    message.text(texts::kScratchRemovedAlone);
  }
  if (left.temporary == FileError::kNone && left.temporaryMade) {
    message.text(texts::kTemporaryRemovedAlone);
  }
  return message;
}

// The result could not be written whole, or placed: `head` tells which.
Status RunOutput::resultFailure(std::string_view head, std::string_view bothRemoved,
                                FileError error, const Leftovers& left) const {
  if (left.none()) {
    return failureAboutFile(resultPath_, head).text(bothRemoved).because(error);
  }
  return told(failureAboutFile(resultPath_, head).text(".").because(error), left);
}

RunOutput::~RunOutput() { removeBoth(); }

Status RunOutput::open(std::string_view resultPath) {
  removeBoth();
  resultPath_.assign(resultPath);
  // A result that could never take its name, or never replace the earlier
  // one, is refused before a byte of the run is written, not after the
  // whole listing.
  FileError nameError = FileError::kNone;
  if (!nameCanTakeFile(files_, resultPath_, nameError))
    return resultRefused(resultPath_, nameError);
  // A folder that takes new names but lets none go (chattr +a) would take the
  // whole listing and then refuse the rename, or the scratch file's removal.
  if (!namesCanChangeBeside(files_, resultPath_, nameError))
    return resultRefused(resultPath_, nameError);
  if (!namesCanChangeBeside(files_, kScratchFileName, nameError)) return scratchFailure(nameError);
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
    Leftovers left;
    left.scratchMade = true;
    left.scratch = removeScratchName();
    return told(resultRefused(resultPath_, error), left);
  }
  // A run beside this one, in another folder or on another machine, sees it claimed.
  claim_.take(temporary_);
  pending_ = true;
  // The result is synced before it is named: its bytes go to the disk as
  // they come, so that the sync finds little left to wait for.
  listing_ = listingTo(scratch_, result_, cp1251::kFromCp866.data(), 0);
  sink_ = std::make_unique<ListingSink>(listing_);
  return success();
}

void RunOutput::writeText(std::string_view text) { writeListingText(listing_, text); }

FileError RunOutput::removeResult() {
  result_.close();
  FileError error = FileError::kNone;
  const bool removed = removeFile(files_, temporary_, error) || error == FileError::kMissing;
  // A file that stays is no longer the clean-up's to try: the message names it.
  keepOnInterrupt(temporary_);
  claim_.release();
  return removed ? FileError::kNone : error;
}

FileError RunOutput::removeScratchName() {
  FileError error = FileError::kNone;
  const bool removed = removeFile(files_, kScratchFileName, error) || error == FileError::kMissing;
  keepOnInterrupt(kScratchFileName);
  return removed ? FileError::kNone : error;
}

Status RunOutput::finishWriting() {
  if (sink_) sink_->end();
  if (!scratch_.close()) {
    // A scratch file cut short is of no use to anyone, and may fill the disk.
    const FileError error = scratch_.error();
    return abandon(scratchFailure(error));
  }
  // A result named before its bytes are on the disk may be found empty after
  // a power cut, the earlier one gone with it.
  result_.syncOrFail();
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
    // The owner first: a change of owner may clear bits the mode gives.
    carryOwner(files_, resultPath_, temporary_, refused);
    carryPermissions(files_, resultPath_, temporary_, refused);
    placed = renameFile(files_, temporary_, resultPath_, error);
    if (placed) keepOnInterrupt(temporary_);
  }
  if (placed) {
    claim_.release();
    // The rename is on the disk only once the folder is.
    FileError unsynced = FileError::kNone;
    if (!syncFolderOf(files_, resultPath_, unsynced)) {
      warnings_.push_back(Warning(texts::kResultNameNotSynced).because(unsynced));
    }
    // Removing a large scratch file takes seconds.
    progress.start();
    progress.update(ProgressStage::kRemovingScratch, 0);
    const FileError removal = removeScratchName();
    const bool removed = removal == FileError::kNone;
    progress.finish();
    // The run has its result; a scratch file of gigabytes left behind is
    // still worth a word.
    if (!removed) warnings_.push_back(Warning(texts::kScratchNotRemoved).because(removal));
    return success();
  }
  // The scratch file alone is no result, and on a disk that filled up it
  // holds the space: it goes with the temporary result.
  const bool written = !result_.failed();
  Leftovers left;
  left.temporaryMade = left.scratchMade = true;
  left.temporary = removeResult();
  left.scratch = removeScratchName();
  return written ? resultFailure(texts::kCannotPlaceResult, texts::kWrittenRemoved, error, left)
                 : resultFailure(texts::kCannotWriteResult, texts::kUnwrittenRemoved, error, left);
}

RunOutput::Leftovers RunOutput::removeBoth() {
  Leftovers left;
  if (!pending_) return left;
  pending_ = false;
  sink_.reset();
  listing_ = ListingFiles();
  scratch_.close();
  left.scratchMade = left.temporaryMade = true;
  left.scratch = removeScratchName();
  left.temporary = removeResult();
  return left;
}

Status RunOutput::abandon(Status message) { return told(std::move(message), removeBoth()); }

}  // namespace loadsplit
