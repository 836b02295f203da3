// The solution block, one optimal division as CP866 text numbered F, and the
// lines that list a load, which the run report shares. A block is made in one
// of two ways with the same bytes: appendSolution formats it from a table of
// chosen loads; the assembler of the fast search copies it together from
// pieces formatted once per run, already in their on-disk form (CR LF).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/common.h"
#include "platform/file.h"
#include "search/load_ranges.h"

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

// appendSolution's block, in its on-disk form, written to `scratch`.
void writeSolution(FileWriter& scratch, const LoadLines& lines, int n, const unsigned char* inFirst,
                   std::uint64_t number, std::int64_t firstMass, std::int64_t twoHalves);

// The sizes on disk every block of a run shares, without its number: fixed[t]
// for a block whose first part weighs firstMasses[t] with every load in the
// second part; each load in the first part makes the block one byte shorter,
// since "p[" is one byte shorter than "p [".
struct BlockSizes {
  std::uint64_t fixed[2] = {0, 0};
};

// Measures the blocks of the loads w[1..n] for the two first-part masses.
void measureBlocks(const FixedMass* w, int n, const std::int64_t firstMasses[2],
                   std::int64_t twoHalves, BlockSizes& sizes);

// The bytes on disk of the blocks numbered 1..F, F = subsets[0] + subsets[1],
// where subsets[t] blocks weigh firstMasses[t] and their first parts hold
// loads[t] loads together.
std::uint64_t listingBytes(const BlockSizes& sizes, const std::uint64_t subsets[2],
                           const std::uint64_t loads[2]);

// One group of up to 11 consecutive loads of a run: bits shift..shift+width-1
// of the range's mask. For group mask m, text[at[2m], at[2m+1]) holds the
// first-part lines of the loads in m and text[at[2m+1], at[2m+2]) the
// second-part lines of the others.
struct ChunkLines {
  int shift = 0;
  std::uint64_t bits = 0;
  std::string text;
  std::vector<std::uint32_t> at;
};

// Everything the blocks of one run are made of, on disk, for the two target
// masses of the first part.
// A piece of text with kBlockSlack spare bytes after it, so that it can be
// copied in moves of a fixed size.
struct PaddedText {
  std::string bytes;  // the text, then the spare bytes
  std::size_t size = 0;
};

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

// Fills `to` with the pieces of `from` recoded into CP1251, so that blocks
// assembled from them are the CP866 blocks recoded byte by byte.
void recodePieces(const BlockPieces& from, BlockPieces& to);

}  // namespace loadsplit
