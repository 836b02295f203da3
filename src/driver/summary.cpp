#include "driver/summary.h"

#include <string_view>
#include <vector>

namespace loadsplit {

namespace {

void appendMass(std::string& out, std::int64_t mass) {
  appendFixed(out, static_cast<double>(mass) / 10000.0, 1, 3);
}

void appendPart(std::string& out, std::string_view label, const std::vector<int>& loads,
                const FixedMass* w) {
  out += label;
  std::int64_t mass = 0;
  if (loads.empty()) out += texts::kSummaryNoLoads.view();
  for (std::size_t i = 0; i < loads.size(); ++i) {
    out += i == 0 ? texts::kSummaryLoads.view() : std::string_view(", ");
    appendDecimal(out, loads[i]);
    mass += w[loads[i]];
  }
  out += texts::kSummaryMass.view();
  appendMass(out, mass);
  out += texts::kKilograms.view();
  out += '\n';
}

}  // namespace

std::string summaryText(const ListingSize& size, const FixedMass* w, int n) {
  std::string out;
  // A set with nothing to list (a negative total) has no least difference to tell either.
  if (size.solutions > 0 || !size.complete) {
    out += texts::kSummaryLeast.view();
    // The two parts differ by twice the deviation from the half.
    appendMass(out, 2 * size.least);
    out += texts::kKilograms.view();
    out += '\n';
  }
  out += texts::kSummarySolutions.view();
  if (!size.complete) out += texts::kAtLeast.view();
  out += decimalText(size.solutions);
  out += '\n';
  out += texts::kSummaryViewed.view();
  out += viewedText(viewedAfter(n), n);
  out += '\n';
  if (size.example.empty()) return out;
  out += texts::kSummaryDivision.view();
  std::vector<bool> inFirst(static_cast<std::size_t>(n) + 1, false);
  for (const int load : size.example) inFirst[static_cast<std::size_t>(load)] = true;
  std::vector<int> second;
  for (int load = 1; load <= n; ++load) {
    if (!inFirst[static_cast<std::size_t>(load)]) second.push_back(load);
  }
  appendPart(out, texts::kSummaryFirstPart, size.example, w);
  appendPart(out, texts::kSummarySecondPart, second, w);
  return out;
}

}  // namespace loadsplit
