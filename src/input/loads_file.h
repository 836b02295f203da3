// The loads file: a count, then that many masses in kilograms, separated by
// white space, read in text mode in the classic locale. readLoads fills a
// LoadTable (slot 0 stays 0.0, never more than kMaxLoads slots); generateLoads
// writes a new file of kGeneratedLoads random masses from 1.000 to 900.000 kg.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/common.h"
#include "platform/file_system.h"

namespace loadsplit {

enum class LoadsProblem {
  kNone,
  kMissing,     // no file of that name: the caller may generate one
  kUnreadable,  // it exists but cannot be opened or read (a folder, a device, no permission)
  kEmpty,       // nothing but white space
  kBadCount,    // the first token is not a whole 32-bit integer
  kNegativeCount,
  kCountTooLarge,  // above kMaxLoads
  kNoUsableLoad,   // a count of 0, or the first mass is missing, unreadable or zero
};

struct LoadsReadResult {
  int n = 0;  // the usable loads, m[1..n] of the table
  LoadsProblem problem = LoadsProblem::kNone;
  int declared = 0;                    // the count the file gives, when it gave one
  int stoppedAt = 0;                   // the load whose mass ended reading early, or 0
  std::string stoppedText;             // the file's text there, to quote; "" at its end
  int commaAfter = 0;                  // a load whose number a comma ended ("1,000.5"), or 0
  std::string commaText;               // that number as the file wrote it
  int decimalCommaAt = 0;              // the first load written with a decimal comma, or 0
  std::string decimalCommaText;        // its mass as the file wrote it ("1,5")
  int cutDecimalsAt = 0;               // the first load finer than a gram ("1.0005"), or 0
  std::string cutDecimalsText;         // its mass as the file wrote it
  std::uint64_t leftOver = 0;          // words after the count's masses, not used
  bool leftOverAtLeast = false;        // there are more: counting stopped at kLeftOverCounted
  FileError error = FileError::kNone;  // why it is kUnreadable
  std::string missingFolder;           // kUnreadable: the folder on its path that does not exist
  // Failed, with the message that names the file and the problem, for any
  // problem but kMissing (which the caller answers by making the file).
  Status status = success();
  // What the user is told of a file that was read all the same: decimal
  // commas (decimalCommaAt), masses cut to whole grams (cutDecimalsAt), loads
  // that end before the count's (stoppedAt), words left over after them.
  std::vector<Warning> warnings;
};

// The longest number a mass may be written with, far longer than any a mass
// needs, so that a word of any length costs no more memory than this. A mass
// whose number goes on past it is no number.
inline constexpr std::size_t kLongestMassWord = std::size_t{1} << 16;

// The words after the count's masses are counted up to this many; a file
// holding more is not read on.
inline constexpr std::uint64_t kLeftOverCounted = 1000;

// Reads the loads file at `path`, through `files`, into `table` and returns how many loads are
// usable. Reading stops at the first mass that is missing, not a number (or out
// of a double's range, or longer than kLongestMassWord) or zero; n is then the
// number of loads before it. Only a regular file is read, and only as far as
// the count, its masses and kLeftOverCounted words after them go, so neither a
// pipe nor a file of any size can hold the run up. When no file of that
// name exists it reports kMissing; nothing is ever printed, every problem
// and warning comes with its message (status, warnings).
// A name that no file could be created under is no missing file but
// kUnreadable: a folder on its path that does not exist (named in
// missingFolder, with kMissing), or a link to nothing (kDanglingLink).
//
// A mass written as digits, one comma and digits, with nothing else in its
// word ("1,5", "-0,250"), is read as with a point there: a spreadsheet set
// to a decimal comma writes so. Any other comma ends the number before it
// ("1,000.5" and "1,2,3" are 1), and the next mass begins at the comma.
// A mass whose written value is no whole number of grams ("1.0005",
// "1000.5e-3", not "1.0000") is kept as read: the conversion to whole grams
// drops the rest, and a warning says so.
LoadsReadResult readLoads(FileSystem& files, std::string_view path, LoadTable& table);

// What the dialogue tells of a loads file at `path` that readLoads found
// missing, before one is made there: the name, and that the file will be
// created (no line end).
Notice missingLoadsNotice(std::string_view path);

// The generator's pseudo-random numbers: state = state * 214013 + 2531011
// (mod 2^32), each draw giving bits 16..30 of the new state (0..32767).
struct RandomState {
  std::uint32_t state = 0;
};
int nextRandom(RandomState& random);

// Creates the file at `path` through `files`; it must not exist yet, with the count 30
// and 30 masses, one per line, from the generator seeded with `seed`. Fails,
// with the reason, when the file cannot be created or written whole; a file
// begun is then removed.
Status generateLoads(FileSystem& files, std::string_view path, std::uint32_t seed);

// As above, seeded with the calendar time in whole seconds.
Status generateLoads(FileSystem& files, std::string_view path);

}  // namespace loadsplit
