// The standard descriptors on POSIX systems: a closed one is opened on
// /dev/null, which takes the lowest free number, that is its own.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/standard_descriptors.h"

namespace loadsplit {

void openClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // Read-only on purpose: writing the summary into nowhere would pass for
    // success, and a run whose output is lost must say so.
    int opened;
    do {
      opened = open("/dev/null", O_RDONLY | O_NOCTTY);
    } while (opened < 0 && errno == EINTR);
    if (opened < 0) continue;  // then nothing can be done about it
    if (opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

}  // namespace loadsplit
