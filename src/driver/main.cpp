#include <iostream>

#include "driver/driver.h"

int main() { return runProgram(std::cin); }
