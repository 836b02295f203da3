#include "platform/conventions.h"

namespace loadsplit {

// "/?" is a path here, and a signal ends the process as the shell expects.
SystemConventions systemConventions() { return SystemConventions{}; }

}  // namespace loadsplit
