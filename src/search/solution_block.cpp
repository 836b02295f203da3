#include "search/solution_block.h"

namespace {

std::string loadLine(const char* prefix, int load, FixedMass mass) {
  std::string line = prefix;
  if (load < 10) line += ' ';  // "%2d"
  appendDecimal(line, load);
  line += "] = ";
  appendKilograms(line, mass);
  line += '\n';
  return line;
}

}  // namespace

void prepareLoadLines(const FixedMass* w, int n, LoadLines& lines) {
  lines.first.assign(static_cast<std::size_t>(n) + 1, std::string());
  lines.second.assign(static_cast<std::size_t>(n) + 1, std::string());
  for (int i = 1; i <= n; ++i) {
    lines.first[i] = loadLine("p[", i, w[i]);
    lines.second[i] = loadLine("p [", i, w[i]);
  }
}

void appendSolution(std::string& out, const LoadLines& lines, int n, const unsigned char* inFirst,
                    std::uint64_t number, std::int64_t firstMass, std::int64_t twoHalves) {
  out += texts::kSolutionBefore.view();
  appendDecimal(out, number);
  out += texts::kSolutionAfter.view();
  out += texts::kFirstPart.view();
  for (int i = 1; i <= n; ++i) {
    if (inFirst[i]) out += lines.first[i];
  }
  out += texts::kFirstMass.view();
  appendKilograms(out, firstMass);
  out += '\n';
  out += texts::kSecondPart.view();
  for (int i = 1; i <= n; ++i) {
    if (!inFirst[i]) out += lines.second[i];
  }
  out += texts::kSecondMass.view();
  appendKilograms(out, twoHalves - firstMass);
  out += "\n\n";
}
