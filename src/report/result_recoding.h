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

// Writes the recoded scratch file to a temporary file beside `resultPath`,
// renames it over `resultPath` (a link of that name is replaced, never
// written through) and deletes the scratch file. Fails when the scratch file
// cannot be read or the result cannot be written; the scratch file and any
// earlier result are then left as they were, and the temporary file is gone.
Status recodeResult(std::string_view resultPath);

// For a result written alongside the scratch file, under `temporary` (from
// temporaryNameBeside): closes it, renames it over `resultPath` and deletes
// the scratch file. Fails, removing the temporary file and keeping the
// scratch file and any earlier result, when any write to it failed or the
// rename does.
Status placeResult(std::string_view resultPath, const std::string& temporary, FileWriter& result);
