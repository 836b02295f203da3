// The solution block: one optimal division as CP866 text, numbered F. The
// lines that list a load never change during a run, so they are formatted once
// per load; a block is then assembled from them and its two mass lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/common.h"

// The fixed lines of every load: first[i] is "p[%2d] = %7.3f\n" and second[i]
// is "p [%2d] = %7.3f\n" for load i; slot 0 is empty.
struct LoadLines {
  std::vector<std::string> first;
  std::vector<std::string> second;
};

// Fills `lines` for the loads w[1..n].
void prepareLoadLines(const FixedMass* w, int n, LoadLines& lines);

// Appends the block numbered `number` to `out`. inFirst[1..n] is nonzero for the
// loads of the first part, whose mass is `firstMass`; the second part's mass is
// twoHalves - firstMass, where twoHalves is twice the half of the grand total.
void appendSolution(std::string& out, const LoadLines& lines, int n, const unsigned char* inFirst,
                    std::uint64_t number, std::int64_t firstMass, std::int64_t twoHalves);
