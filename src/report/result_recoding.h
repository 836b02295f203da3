// The result file: the scratch file copied through the CP866-to-CP1251 table
// (Cyrillic letters move, box drawing and a few rare signs are dropped), with
// its CR LF line ends kept. The result is written beside its final name and
// takes that name only once whole, so a result is either the earlier one or
// the new one, never part of one; the scratch file is deleted only then.
#pragma once

#include <string>
#include <string_view>

#include "common/common.h"
#include "platform/file.h"

namespace loadsplit {

// Writes the recoded scratch file to a temporary file beside `resultPath`,
// renames it over `resultPath` (a link of that name is replaced, never
// written through) and deletes the scratch file. Fails when the scratch file
// cannot be read or the result cannot be written; the scratch file and any
// earlier result are then left as they were, and the temporary file is gone.
Status recodeResult(std::string_view resultPath);

// A result on its way: written under a temporary name in the result's folder
// (so that the rename is one step of one file system) until it is whole.
struct PendingResult {
  std::string path;       // the result's own name
  std::string temporary;  // the name it is written under meanwhile
  FileWriter file;
};

// Creates the temporary file of the result `resultPath`, fresh, and has it
// removed should the run be interrupted. False, the reason in
// result.file.error(), when it cannot be made.
bool openPendingResult(std::string_view resultPath, PendingResult& result);

// Closes and removes the temporary file of a result that will not be whole.
void abandonPendingResult(PendingResult& result);

// For a result written alongside the scratch file: closes it, renames it over
// its name and deletes the scratch file. Fails, removing the temporary file
// and keeping the scratch file and any earlier result, when any write to it
// failed or the rename does.
Status placeResult(PendingResult& result);

}  // namespace loadsplit
