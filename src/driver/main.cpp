#include <iostream>

#include "driver/driver.h"

int main(int argc, char** argv) { return runCommandLine(argc, argv, std::cin); }
