// The listing's block assembler: a run's solution blocks copied together
// from pieces formatted once per run, already in their on-disk form
// (CR LF), with the very bytes listing_text.h formats. Pieces may be passed
// through a byte map once, so that the blocks assembled from them are the
// mapped blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/load_ranges.h"

namespace loadsplit {

// One group of up to 11 consecutive loads of a range: bits shift..shift+width-1
// of the range's mask. For group mask m, text[at[2m], at[2m+1]) holds the
// first-part lines of the loads in m and text[at[2m+1], at[2m+2]) the
// second-part lines of the others.
struct ChunkLines {
  int shift = 0;
  std::uint64_t bits = 0;
  std::string text;
  std::vector<std::uint32_t> at;
};

// A piece of text with kBlockSlack spare bytes after it, so that it can be
// copied in moves of a fixed size.
struct PaddedText {
  std::string bytes;  // the text, then the spare bytes
  std::size_t size = 0;
};

// Everything the blocks of one run are made of, on disk, for the two target
// masses of the first part.
struct BlockPieces {
  PaddedText before;        // "Решение "
  PaddedText after;         // " : " and the first heading
  PaddedText firstMass[2];  // the first part's mass line, per target
  PaddedText secondHeading;
  PaddedText secondMass[2];  // the second part's mass line and the empty line
  std::vector<ChunkLines> outer, firstHalf, secondHalf;
  std::size_t longest = 0;  // no block is longer
};

// The most consecutive loads whose lines are formatted together, per mask.
inline constexpr int kMostChunkLoads = 11;

// Formats the pieces for the loads w[1..n] in `ranges`, whose first parts weigh
// firstMasses[0] or firstMasses[1], in groups of `chunkLoads` loads (1 to
// kMostChunkLoads): larger groups cost more up front and make each block
// cheaper to assemble.
void prepareBlockPieces(const FixedMass* w, int n, const LoadRanges& ranges,
                        const std::int64_t firstMasses[2], std::int64_t twoHalves,
                        BlockPieces& pieces, int chunkLoads = kMostChunkLoads);

// Bytes beyond a block's end that assembling it may overwrite.
inline constexpr std::size_t kBlockSlack = 32;

// Assembles the block numbered `number` of the subset `masks`, whose first part
// weighs firstMasses[target], at `out` (room for pieces.longest + kBlockSlack
// bytes) and returns its end.
char* assembleBlock(char* out, const BlockPieces& pieces, std::uint64_t number,
                    const RangeMasks& masks, int target);

// Fills `to` with the pieces of `from` passed through `map` (256 entries, -1
// drops a byte, as ListingFiles::byteMap), so that blocks assembled from them
// are the blocks of `from` mapped byte by byte.
void mapPieces(const BlockPieces& from, const short* map, BlockPieces& to);

}  // namespace loadsplit
