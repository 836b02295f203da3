// Test support for the tests that run the built program end to end: a
// fixture whose runs are all bounded in time (a run that hits its bound fails
// the test), a view of everything the program left in the test's folder, and
// the table runner for loads files, which runs the program on each file and
// checks all it shows and leaves.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "run_program.h"
#include "temp_dir.h"

namespace loadsplit::testing {

// What a folder holds: each path below it, with the bytes of a file, or
// what else stands there (see kFolderEntry, linkEntry).
using FolderState = std::map<std::string, std::string>;
inline constexpr char kFolderEntry[] = "(folder)";
std::string linkEntry(const std::string& target);

// The first part of each solution block, as load numbers, in order.
using Parts = std::vector<std::vector<int>>;

// One loads file and all that a run over it must show and leave. The runner
// writes it as kCaseLoadsFile and types its base name. A run that fails
// shows the prompt alone and leaves the loads file alone; one that goes
// through shows the prompt, the summary and the closing line, and leaves the
// loads file and its result, whose parts are checked where given.
struct LoadsCase {
  LoadsCase(std::string name, std::string loads, int status, std::string err,
            std::vector<std::string> listing = {});

  // The console summary's counts, for the exact standard output; without
  // them only its first words and the closing line are checked.
  LoadsCase withSummary(int found, const std::string& viewed) const;
  LoadsCase withFirstParts(Parts parts) const;
  // A line of the result, its CR LF included, that must be in it.
  LoadsCase withResultLine(std::string line) const;
  // Another loads file whose run, with no word on standard error, must give
  // the same standard output and result, byte for byte.
  LoadsCase withSameRunAs(std::string otherLoads) const;

  std::string name;
  std::string loads;
  int status;
  std::string err;  // standard error, exact bytes
  // The masses of the report's listing as "%7.3f" prints them; when empty,
  // not checked.
  std::vector<std::string> listing;
  struct Summary {
    int found;
    std::string viewed;  // of as many subsets
  };
  std::optional<Summary> summary;
  std::optional<Parts> firstParts;
  std::vector<std::string> resultLines;
  std::optional<std::string> sameRunAs;
};

inline constexpr char kCaseBase[] = "loads";
inline constexpr char kCaseLoadsFile[] = "loads.txt";
inline constexpr char kCaseResultFile[] = "loadsallold.txt";

class ProgramTest : public TempDirTest {
 protected:
  // Runs the program in dir() with `input` typed; a run that hits its time
  // bound fails the test.
  RunOutcome run(const std::string& input, const RunOptions& options = {});

  // Runs each case in an emptied folder and checks everything it leaves.
  void runLoadsCases(const std::vector<LoadsCase>& cases);

  // Everything below dir(), recursively.
  FolderState folderState() const;
  // The names directly in dir().
  std::set<std::string> fileNames() const;
  void clearFolder() const;
};

// Whether the program under test is the Windows one, run under Wine, which
// sets LOADSPLIT_PLATFORM=windows for the differences it honestly has.
bool programIsForWindows();

// The first part of each solution block of a result file.
Parts firstParts(const std::string& result);
// The masses after "Всего элементов:" in a result file: the text after
// "p[ i]= " on each line, the loads numbered 1, 2, ... in turn.
std::vector<std::string> listingOf(const std::string& result);

// Checks a refusal of a listing that does not fit, as standard error shows
// it, against the loads (masses in grams, all positive): its every part in
// place, the least difference `leastDifference` ("%.3f" kg), the division it
// names one that reaches it, and the number of solutions the true one, or no
// more than that where it says "at least".
void expectNoSpaceRefusal(const std::string& err, const std::vector<long long>& grams,
                          const std::string& leastDifference);

}  // namespace loadsplit::testing
