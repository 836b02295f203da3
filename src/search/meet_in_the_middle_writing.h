// The meet in the middle's stages, shared by its sources: the sum of an
// outer subset, what the count keeps for the writing (the solutions of
// every outer subset and size), and the writing itself, in passes or size
// by size. Only the search's own sources include it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "listing/listing_sink.h"
#include "search/meet_in_the_middle.h"

namespace loadsplit {

// Up to 2^12 outer subsets (56 loads), the solutions of every outer subset and
// size are counted, so that the writing can go in passes.
inline constexpr int kCensusOuterLoads = 12;
inline constexpr std::size_t kCensusColumns = kMostHalvesLoads + 1;

// The sum of the outer loads chosen by `outer`.
std::int64_t outerSum(const MeetInTheMiddle::State& search, std::uint64_t outer);

// Whether the writing can go in passes: the count kept the solutions of
// every outer subset and size, and none of those cells passes a pass.
bool passesServe(const MeetInTheMiddle::State& search);

// Writes the listing in passes (see the source); returns the solutions written.
std::uint64_t writeInPasses(MeetInTheMiddle::State& search, ListingSink& sink);

// Writes the listing size by size and outer subset by outer subset, finding
// the hits again for each; returns the solutions written.
std::uint64_t writeSizeBySize(MeetInTheMiddle::State& search, ListingSink& sink);

}  // namespace loadsplit
