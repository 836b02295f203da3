// The program as it was before the fast search: the whole run with the
// straightforward enumeration, kept only to be timed against.

#include <iostream>

#include "driver/driver.h"

int main() {
  RunOptions options;
  options.search = SearchMethod::kEnumeration;
  return runProgram(std::cin, options);
}
