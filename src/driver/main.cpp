#include <iostream>

#include "driver/driver.h"
#include "platform/standard_descriptors.h"

int main(int argc, char** argv) {
  // Before the first file is opened, which would otherwise take a closed 0, 1 or 2.
  loadsplit::openClosedStandardDescriptors();
  return loadsplit::runCommandLine(argc, argv, std::cin);
}
