// The standard descriptors on Windows: the program's files are handles of
// the system, never descriptors of the C runtime, so none of them can take
// the place of a closed standard stream; a write to a closed one fails as it
// is.

#include "platform/standard_descriptors.h"

namespace loadsplit {

void openClosedStandardDescriptors() {}

}  // namespace loadsplit
