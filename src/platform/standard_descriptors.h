// The standard descriptors 0, 1 and 2 of the process. A program started with
// one of them closed would hand that number to the next file it opens, and
// what it means for the console would go into that file. Once they are made
// valid, no file of the run can ever take one of them.
#pragma once

namespace loadsplit {

// Opens every closed standard descriptor on the null device, for reading
// only: a closed input then ends at once, and a write to a closed output
// fails, as it would have, instead of going to a file. Descriptors that are
// open stay as they are. Call before anything else is opened.
void openClosedStandardDescriptors();

}  // namespace loadsplit
