// The result file: the scratch file copied through the CP866-to-CP1251 table
// (Cyrillic letters move, box drawing and a few rare signs are dropped), with
// its CR LF line ends kept. The scratch file is deleted only once the result
// file has been written whole.
#pragma once

#include <string_view>

#include "common/common.h"

// Writes the recoded scratch file to `resultPath` and deletes the scratch file.
// Fails when the scratch file cannot be read or the result cannot be written;
// the scratch file is then left in place.
Status recodeResult(std::string_view resultPath);
