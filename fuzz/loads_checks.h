// What the fuzzer holds the program to, for any bytes as a loads file: the
// count is the one an independent parse gives; the table holds at most 100
// loads and no zero or non-finite mass; only a mass outside a FixedMass is
// refused, and a converted mass is cut toward zero by less than a gram, and
// not at all before the first load the warning of cut decimals names; the
// first mass read with a decimal comma is the one its text with a point gives; for a
// dozen loads or fewer, the program's search writes exactly the reference
// enumeration's blocks, and the result file holds them, then the report with
// the right counts; the scratch file is gone and the loads file never changes.
#pragma once

#include <string_view>

namespace loadsplit {

// Writes `bytes` as a loads file into the current folder and runs them
// through every step above. Aborts, naming the check on standard error, at the
// first broken promise.
void checkLoadsFileContent(std::string_view bytes);

}  // namespace loadsplit
