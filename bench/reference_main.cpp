// The program as it was before the quicker searches: the whole run with the
// straightforward enumeration, kept only to be timed against.

#include <iostream>

#include "driver/driver.h"
#include "platform/system_file_system.h"

int main() {
  loadsplit::RunOptions options;
  options.search = loadsplit::SearchMethod::kEnumeration;
  loadsplit::SystemFileSystem files;
  return loadsplit::runProgram(files, std::cin, options);
}
