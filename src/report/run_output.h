// The output of one run: the scratch file (CP866), made afresh, and the
// result (CP1251) under a new temporary name in its folder; the listing and
// the report go to both at once, through the files held, never by name. The
// result takes its name by a rename once whole; until then an interrupted
// run, or an output given up or dropped, removes both.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/common.h"
#include "common/progress.h"
#include "listing/listing_files.h"
#include "listing/listing_sink.h"
#include "platform/file_writer.h"
#include "platform/folder.h"

namespace loadsplit {

// Listings from this size on have the removal of their scratch file rehearsed.
inline constexpr std::uint64_t kRehearsedListingBytes = std::uint64_t{1} << 30;
// What the rehearsal writes, at most: 1/32 of the listing, up to this.
inline constexpr std::uint64_t kRehearsalBytes = std::uint64_t{32} << 20;
// A large scratch file is removed in this many pieces, each at least
// kLeastCutBytes: every piece costs the file system a step of its own.
inline constexpr std::uint64_t kRemovalPieces = 16;
inline constexpr std::uint64_t kLeastCutBytes = std::uint64_t{256} << 20;

class RunOutput {
 public:
  // The files are made and removed through `files`, which outlives the
  // output. A scratch file of more than two `leastCutBytes` is removed in
  // pieces, its first `heldBytes` (those its writer left to the system) first.
  explicit RunOutput(FileSystem& files, std::uint64_t leastCutBytes = kLeastCutBytes,
                     std::uint64_t heldBytes = kWriteBehindHeldBytes)
      : files_(files),
        leastCutBytes_(leastCutBytes),
        heldBytes_(heldBytes),
        scratch_(files),
        result_(files),
        claim_(files) {}
  RunOutput(const RunOutput&) = delete;
  RunOutput& operator=(const RunOutput&) = delete;
  // Gives up an output that was not placed.
  ~RunOutput();

  // Makes the output for the result `resultPath`: checks that a file can
  // take that name and replace the earlier result there, removes the
  // temporary results that ended runs left beside it, creates the scratch
  // file afresh and the temporary result, both open to no one else until
  // the result is placed. Fails, naming the file and the reason and leaving
  // nothing behind, when any of these cannot be done.
  Status open(std::string_view resultPath);

  // Where the search hands its listing, after open() succeeded: to the
  // scratch file, and to the result through the CP866-to-CP1251 table.
  ListingSink& listing() { return *sink_; }

  // Writes `text` (CP866, "\n" line ends) after what is written.
  void writeText(std::string_view text);

  // Before the first byte of a listing of `listingBytes`: what removing the
  // scratch file will cost per byte, in ms, measured on its own file system
  // by removing a few megabytes written to it and on the disk; the scratch
  // file is empty again afterwards. Negative when not measured: a listing
  // below kRehearsedListingBytes, whose removal takes well under a second,
  // or a disk that cannot say when it has the bytes. A scratch file that
  // cannot be emptied again fails as a write does, at finishWriting().
  double rehearseRemoval(std::uint64_t listingBytes);

  // Closes both files, once the result's bytes are on the disk. Fails when
  // the scratch file could not be written whole; both files are then
  // removed, as abandon() tells. A failure of the result (its sync included)
  // is kept for place().
  Status finishWriting();

  // After finishWriting(): gives the result the owner (where the system
  // lets it) and permission bits of the earlier result (when there is one,
  // else those of any new file), its name, waits until that name is on the
  // disk (a warning when the system cannot tell), and deletes the scratch file, telling `progress`
  // of the removal, which takes seconds for a large one: a scratch file of more than two pieces is
  // cut back a piece at a time first, telling its share done after each, so that the line can tell
  // how far the removal has got. Fails, telling which of the two failed, when the result could not
  // be written or renamed; both files are then removed (the message naming any that stays, as
  // abandon() does), and any earlier result stays as it was.
  Status place(Progress& progress);

  // Removes both files, each whatever became of the other; nothing is
  // written any more. Returns `message`, the reason the run ends, with each
  // file that could not be removed named in it, where it is and why.
  Status abandon(Status message);

  // What the user is to be told though nothing failed: after place(), a
  // scratch file that could not be removed, a name the disk may not have yet.
  const std::vector<Warning>& warnings() const { return warnings_; }

 private:
  // What removing the run's files left: kNone for a file removed (or never
  // made), else why it stays.
  struct Leftovers {
    FileError scratch = FileError::kNone;
    FileError temporary = FileError::kNone;
    bool scratchMade = false, temporaryMade = false;
    bool none() const { return scratch == FileError::kNone && temporary == FileError::kNone; }
  };
  // Removes both files, if they are this output's, and tells what stays.
  Leftovers removeBoth();
  // Closes and removes the temporary result, its claim let go; kNone once gone.
  FileError removeResult();
  // Removes the scratch file by its name; kNone once gone.
  FileError removeScratchName();
  // `message` with what stays named.
  Status told(Status message, const Leftovers& left) const;
  Status resultFailure(std::string_view head, std::string_view bothRemoved, FileError error,
                       const Leftovers& left) const;
  // Removes the scratch file, cutting it back through scratchCopy_ first.
  bool removeScratch(Progress& progress, FileError& error);
  void closeScratchCopy();

  FileSystem& files_;
  std::uint64_t leastCutBytes_;
  std::uint64_t heldBytes_;
  bool pending_ = false;  // the files exist and are this output's to remove
  FileWriter scratch_;
  // The scratch file open still once its writer closed it: removal cuts it
  // back through this, never through its name. -1 when there is none.
  std::intptr_t scratchCopy_ = -1;
  FileWriter result_;
  TemporaryClaim claim_;  // the temporary result, held as this run's own
  std::string resultPath_;
  std::string temporary_;
  ListingFiles listing_;
  std::unique_ptr<ListingSink> sink_;
  std::vector<Warning> warnings_;
};

}  // namespace loadsplit
