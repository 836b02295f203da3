// The millisecond clock on Windows, from the performance counter: the C++
// steady clock of a MinGW build without POSIX threads is the wall clock, which
// ticks in steps of up to 16 ms and follows changes of the system time.

#include <windows.h>

#include "platform/clock.h"

namespace loadsplit {

namespace {

long long counterNow() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

long long counterFrequency() {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return frequency.QuadPart;
}

// Taken while the program starts, before main.
const long long gProcessStart = counterNow();
const long long gFrequency = counterFrequency();

}  // namespace

double millisecondsSinceStart() {
  long long ticks = counterNow() - gProcessStart;
  // Whole seconds and the rest apart, so the product cannot overflow.
  long long whole = ticks / gFrequency * 1000;
  long long rest = ticks % gFrequency * 1000 / gFrequency;
  return static_cast<double>(whole + rest);
}

}  // namespace loadsplit
