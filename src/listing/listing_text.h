// The listing's text as the program formats it: the lines that list a load
// (in a block's two parts and in the report) and the plain solution block,
// numbered F, built from a table of chosen loads. Texts are CP866 in memory
// form ("\n" line ends); whoever writes them puts them in their on-disk form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/common.h"

namespace loadsplit {

// The three ways a load is listed: in a block's first part "p[%2d] = %7.3f",
// in its second part "p [%2d] = %7.3f", in the report "p[%2d]= %7.3f".
enum class LoadLineKind { kFirstPart, kSecondPart, kReport };

// Appends the line of load `load` (1..99 as "%2d") of mass `mass`, with its "\n".
void appendLoadLine(std::string& out, LoadLineKind kind, int load, FixedMass mass);

// The fixed lines of every load in a block: first[i] for the first part and
// second[i] for the second part; slot 0 is empty.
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

}  // namespace loadsplit
