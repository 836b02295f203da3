#include "charset/cp1251.h"

namespace loadsplit {

namespace cp1251 {

void appendFromCp866(std::string& out, std::string_view cp866Text) {
  std::size_t start = out.size();
  out.resize(start + cp866Text.size());
  char* next = out.data() + start;
  for (char c : cp866Text) {
    short mapped = kFromCp866[static_cast<unsigned char>(c)];
    *next = static_cast<char>(mapped);
    next += mapped >= 0;  // a dropped byte is overwritten by the next one
  }
  out.resize(static_cast<std::size_t>(next - out.data()));
}

}  // namespace cp1251

}  // namespace loadsplit
