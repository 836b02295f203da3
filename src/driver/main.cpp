#include <iostream>

#include "driver/driver.h"

int main(int argc, char** argv) { return loadsplit::runCommandLine(argc, argv, std::cin); }
