// The loads the whole-run benchmark times: sets as the program's generator
// draws them, and named families of the shapes the search finds hard or the
// program refuses, each the text of a loads file drawn from a seed, so that
// every library and every run gives the same loads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace loadsplit::bench {

// The loads file of `count` masses as the program's generator draws them from `seed`.
std::string generatedLoads(int count, std::uint32_t seed);

struct Family {
  const char* name;
  int loads;
  bool refused;  // the program refuses it: its listing fits no disk
  std::string (*text)(std::uint32_t seed);
};

// Every family, kFamilyCount of them.
extern const Family kFamilies[];
extern const std::size_t kFamilyCount;

// The family named `name`; null, after telling standard error the names
// there are, when there is none.
const Family* familyNamed(const std::string& name);

}  // namespace loadsplit::bench
