#include "fixtures.h"

#include <random>

std::string randomLoads(int count, unsigned seed) {
  std::mt19937 random(seed);
  std::string text = std::to_string(count) + "\n";
  for (int i = 0; i < count; ++i) {
    int grams = std::uniform_int_distribution<int>(1000, 900000)(random);
    text +=
        std::to_string(grams / 1000) + "." + std::to_string(1000 + grams % 1000).substr(1) + "\n";
  }
  return text;
}
