#include <iostream>

#include "driver/driver.h"
#include "platform/standard_descriptors.h"
#include "platform/system_file_system.h"

int main(int argc, char** argv) {
  // Before the first file is opened, which would otherwise take a closed 0, 1 or 2.
  loadsplit::openClosedStandardDescriptors();
  // The one file system of the run: every service that touches a file is given it.
  loadsplit::SystemFileSystem files;
  return loadsplit::runCommandLine(files, argc, argv, std::cin);
}
