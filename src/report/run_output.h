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

class RunOutput {
 public:
  // The files are made and removed through `files`, which outlives the output.
  explicit RunOutput(FileSystem& files)
      : files_(files), scratch_(files), result_(files), claim_(files) {}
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

  // Closes both files, once the result's bytes are on the disk. Fails when
  // the scratch file could not be written whole; both files are then
  // removed, as abandon() tells. A failure of the result (its sync included)
  // is kept for place().
  Status finishWriting();

  // After finishWriting(): gives the result the owner (where the system
  // lets it) and permission bits of the earlier result (when there is one,
  // else those of any new file), its name, waits until that name is on the
  // disk (a warning when the system cannot tell), and deletes the scratch file, telling `progress`
  // the removal's stage, which takes seconds for a large one. Fails, telling which of the two
  // failed, when the result could not be written or renamed; both files are then removed (the
  // message naming any that stays, as abandon() does), and any earlier result stays as it was.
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

  FileSystem& files_;
  bool pending_ = false;  // the files exist and are this output's to remove
  FileWriter scratch_;
  FileWriter result_;
  TemporaryClaim claim_;  // the temporary result, held as this run's own
  std::string resultPath_;
  std::string temporary_;
  ListingFiles listing_;
  std::unique_ptr<ListingSink> sink_;
  std::vector<Warning> warnings_;
};

}  // namespace loadsplit
