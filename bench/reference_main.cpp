// The program as it was before the quicker searches: the whole run with the
// straightforward enumeration, kept only to be timed against.

#include <iostream>

#include "driver/driver.h"

int main() {
  loadsplit::RunOptions options;
  options.search = loadsplit::SearchMethod::kEnumeration;
  return loadsplit::runProgram(std::cin, options);
}
