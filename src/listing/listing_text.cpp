/*
 * Formats loads and solution blocks by appending to the caller's string. Each load's line is
 * rendered once in both part styles, and a block then only picks from the two tables by the
 * inFirst flags. So the lines must be prepared from the same loads, up to at least the same n,
 * before a block is built.
 */
#include "listing/listing_text.h"

#include "common/format.h"
#include "common/texts.h"

namespace loadsplit {

void appendLoadLine(std::string& out, LoadLineKind kind, int load, FixedMass mass) {
  out += kind == LoadLineKind::kSecondPart ? "p [" : "p[";
  if (load < 10) out += ' ';  // "%2d"
  appendDecimal(out, load);
  out += kind == LoadLineKind::kReport ? "]= " : "] = ";
  appendKilograms(out, mass);
  out += '\n';
}

void prepareLoadLines(const FixedMass* w, int n, LoadLines& lines) {
  // The extra slot lets loads keep their numbers from 1; assign also clears lines left by an
  // earlier call.
  lines.first.assign(static_cast<std::size_t>(n) + 1, std::string());
  lines.second.assign(static_cast<std::size_t>(n) + 1, std::string());
  for (int i = 1; i <= n; ++i) {
    appendLoadLine(lines.first[i], LoadLineKind::kFirstPart, i, w[i]);
    appendLoadLine(lines.second[i], LoadLineKind::kSecondPart, i, w[i]);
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

}  // namespace loadsplit
