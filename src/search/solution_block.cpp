/*
 * Builds the text of solution blocks in two ways that have to agree byte for byte. The plain way,
 * appendSolution, joins the lines load by load, and writeSolution then puts the block into its
 * on-disk form. The quick way converts the parts once in prepareBlockPieces, after which
 * assembleBlock copies them and prints the number. measureBlocks and listingBytes foretell a
 * listing's size from the plain way's text, so a change of layout touches all of these.
 * recodePieces gives a second set of pieces in another charset, which assembleBlock takes in the
 * same manner.
 */
#include "search/solution_block.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

#include "charset/cp1251.h"
#include "platform/text_file.h"

namespace loadsplit {

namespace {

// Bytes a piece may be copied beyond its end: the pieces' texts have them
// to spare after their last piece, and a block's room after its end.
constexpr std::size_t kCopySlack = kBlockSlack;

// Adds the groups of up to `chunkLoads` of the range's loads, whose lines on
// disk are first[load] and second[load]. Per group, the lines it gives for
// each mask of the group are formatted once.
void addChunks(const std::vector<std::string>& first, const std::vector<std::string>& second,
               const LoadRange& range, int chunkLoads, std::vector<ChunkLines>& chunks) {
  const int count = range.count;
  for (int start = 0; start < count; start += chunkLoads) {
    ChunkLines chunk;
    const int width = std::min(chunkLoads, count - start);
    // The range's first load is the highest bit of its mask, so earlier groups are shifted
    // further. Ten loads in groups of 4 give widths 4, 4, 2 and shifts 6, 2, 0.
    chunk.shift = count - start - width;
    chunk.bits = (std::uint64_t{1} << width) - 1;
    // Two texts for each mask and one closing offset: a group of 3 loads has 8 masks and 17
    // offsets.
    chunk.at.reserve(2 * (chunk.bits + 1) + 1);
    // Every mask gives each load's line once, in one part or the other.
    std::size_t bytes = kCopySlack;
    for (int i = 0; i < width; ++i) {
      const int load = range.first + start + i;
      // A load is chosen in half of the 2^width masks, so its first line and its second line each
      // occur 2^(width-1) times: 4 times in a group of 3.
      bytes += (first[load].size() + second[load].size()) << (width - 1);
    }
    chunk.text.reserve(bytes);
    for (std::uint32_t m = 0; m <= chunk.bits; ++m) {
      for (int part = 0; part < 2; ++part) {
        // The text for mask m and part p begins at entry 2m + p and ends where the next entry
        // begins, so the order of these loops is part of the format appendRunLines reads.
        chunk.at.push_back(static_cast<std::uint32_t>(chunk.text.size()));
        for (int i = 0; i < width; ++i) {
          // In a group of 3, m = 5 is binary 101: its first and third loads go to part 0, its
          // second to part 1.
          const bool chosen = (m >> (width - 1 - i)) & 1;
          const int load = range.first + start + i;
          if (part == 0 && chosen) chunk.text += first[load];
          if (part == 1 && !chosen) chunk.text += second[load];
        }
      }
    }
    chunk.at.push_back(static_cast<std::uint32_t>(chunk.text.size()));
    // Added after the closing offset, so the padding belongs to no text but lets the last one be
    // copied in whole moves.
    chunk.text.append(kCopySlack, '\0');
    chunks.push_back(std::move(chunk));
  }
}

// Copies `size` bytes in moves of kCopySlack bytes: where a call would cost
// more than the bytes of a line or two. `from` and `out` have the slack.
char* copyWithSlack(char* out, const char* from, std::size_t size) {
  // The last move may write past the text's end. The returned pointer ignores that surplus, so the
  // next piece overwrites it; a size of 0 copies nothing.
  for (std::size_t done = 0; done < size; done += kCopySlack) {
    std::memcpy(out + done, from + done, kCopySlack);
  }
  return out + size;
}

char* appendPiece(char* out, const PaddedText& piece) {
  return copyWithSlack(out, piece.bytes.data(), piece.size);
}

PaddedText pieceOf(std::string text) {
  PaddedText piece;
  // Taken before the text is moved away and padded, so size counts the real bytes without the
  // slack.
  piece.size = text.size();
  piece.bytes = std::move(text);
  piece.bytes.append(kCopySlack, '\0');
  return piece;
}

// The lines of one range's loads for one part of a block: part 0 lists the
// loads in `mask`, part 1 the others.
char* appendRunLines(char* out, const std::vector<ChunkLines>& chunks, std::uint64_t mask,
                     int part) {
  for (const ChunkLines& chunk : chunks) {
    const std::uint64_t m = (mask >> chunk.shift) & chunk.bits;
    // With m = 5 and part 1 the text lies between at[11] and at[12]. An empty one, such as part 0
    // of m = 0, has equal offsets.
    const std::uint32_t begin = chunk.at[2 * m + part], end = chunk.at[2 * m + part + 1];
    out = copyWithSlack(out, chunk.text.data() + begin, end - begin);
  }
  return out;
}

}  // namespace

// The second part's line is one byte longer than the first part's, "p [" against "p[".
// measureBlocks and listingBytes count on exactly that byte.
void appendLoadLine(std::string& out, LoadLineKind kind, int load, FixedMass mass) {
  out += kind == LoadLineKind::kSecondPart ? "p [" : "p[";
  if (load < 10) out += ' ';  // "%2d"
  appendDecimal(out, load);
  out += kind == LoadLineKind::kReport ? "]= " : "] = ";
  appendKilograms(out, mass);
  out += '\n';
}

void prepareLoadLines(const FixedMass* w, int n, LoadLines& lines) {
  // Entry 0 stays empty, so that lines are found by load number.
  lines.first.assign(static_cast<std::size_t>(n) + 1, std::string());
  lines.second.assign(static_cast<std::size_t>(n) + 1, std::string());
  for (int i = 1; i <= n; ++i) {
    appendLoadLine(lines.first[i], LoadLineKind::kFirstPart, i, w[i]);
    appendLoadLine(lines.second[i], LoadLineKind::kSecondPart, i, w[i]);
  }
}

// Lists the loads of both parts in rising number, reading inFirst[1..n]. A part without loads
// keeps its heading and its mass line.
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
  // The second mass is not summed but taken as the rest, so twoHalves has to be the total of all
  // the loads.
  appendKilograms(out, twoHalves - firstMass);
  out += "\n\n";
}

void writeSolution(FileWriter& scratch, const LoadLines& lines, int n, const unsigned char* inFirst,
                   std::uint64_t number, std::int64_t firstMass, std::int64_t twoHalves) {
  std::string block;
  appendSolution(block, lines, n, inFirst, number, firstMass, twoHalves);
  scratch.write(onDisk(block));
}

// Measures a block with every load in the second part, once for each of the two first masses,
// since their digits may differ in length. Where the loads really stand is settled in
// listingBytes.
void measureBlocks(const FixedMass* w, int n, const std::int64_t firstMasses[2],
                   std::int64_t twoHalves, BlockSizes& sizes) {
  LoadLines lines;
  prepareLoadLines(w, n, lines);
  std::vector<unsigned char> inFirst(static_cast<std::size_t>(n) + 1, 0);
  for (int t = 0; t < 2; ++t) {
    std::string block;
    // Number 0 has one digit, which the numbers are counted apart from.
    appendSolution(block, lines, n, inFirst.data(), 0, firstMasses[t], twoHalves);
    // The 1 taken off is the digit of the number 0.
    sizes.fixed[t] = onDisk(block).size() - 1;
  }
}

// subsets[t] is the number of blocks with first mass t, and loads[t] the number of loads in their
// first parts taken together.
std::uint64_t listingBytes(const BlockSizes& sizes, const std::uint64_t subsets[2],
                           const std::uint64_t loads[2]) {
  std::uint64_t bytes = 0;
  // Each load in a first part saves the one byte of its shorter line. Three blocks of fixed size
  // 100 with 4 such loads take 296 bytes, and the numbers 1 to 3 add 3 more.
  for (int t = 0; t < 2; ++t) bytes += subsets[t] * sizes.fixed[t] - loads[t];
  // The digits of the numbers 1..F: d digits for each number from 10^(d-1) to 10^d - 1.
  const std::uint64_t blocks = subsets[0] + subsets[1];
  std::uint64_t low = 1;
  for (int digits = 1; digits <= 20 && low <= blocks; ++digits) {
    // Twelve blocks give 9 numbers of one digit and 3 of two, 15 bytes. At 20 digits low is 10^19
    // and low * 10 would overflow 64 bits, so the end is taken from blocks and the loop is left
    // before low grows. No blocks, no digits.
    const std::uint64_t high = digits == 20 ? blocks : std::min(blocks, low * 10 - 1);
    bytes += (high - low + 1) * static_cast<std::uint64_t>(digits);
    if (digits == 20) break;
    low *= 10;
  }
  return bytes;
}

void prepareBlockPieces(const FixedMass* w, int n, const LoadRanges& ranges,
                        const std::int64_t firstMasses[2], std::int64_t twoHalves,
                        BlockPieces& pieces, int chunkLoads) {
  // A group of 0 loads would keep addChunks from advancing, and each further load in a group
  // doubles its table.
  chunkLoads = std::clamp(chunkLoads, 1, kMostChunkLoads);
  LoadLines lines;
  prepareLoadLines(w, n, lines);
  // The pieces are put into on-disk form here, so sizes and offsets count the bytes that are
  // written and assembleBlock has nothing left to convert.
  pieces.before = pieceOf(onDisk(texts::kSolutionBefore.view()));
  pieces.after = pieceOf(onDisk(texts::kSolutionAfter.view()) + onDisk(texts::kFirstPart.view()));
  pieces.secondHeading = pieceOf(onDisk(texts::kSecondPart.view()));
  for (int t = 0; t < 2; ++t) {
    std::string line(texts::kFirstMass.view());
    appendKilograms(line, firstMasses[t]);
    pieces.firstMass[t] = pieceOf(onDisk(line + "\n"));
    line.assign(texts::kSecondMass.view());
    appendKilograms(line, twoHalves - firstMasses[t]);
    pieces.secondMass[t] = pieceOf(onDisk(line + "\n\n"));
  }
  // A bound for any block: 20 digits are the most a 64-bit number has, and the longer of each pair
  // of lines is counted. The copying slack isn't in it, so a buffer needs that room besides.
  std::size_t longest = pieces.before.size + 20 + pieces.after.size + pieces.secondHeading.size +
                        std::max(pieces.firstMass[0].size, pieces.firstMass[1].size) +
                        std::max(pieces.secondMass[0].size, pieces.secondMass[1].size);
  std::vector<std::string> first(static_cast<std::size_t>(n) + 1), second(first.size());
  for (int i = 1; i <= n; ++i) {
    first[i] = onDisk(lines.first[i]);
    second[i] = onDisk(lines.second[i]);
    longest += std::max(first[i].size(), second[i].size());
  }
  pieces.longest = longest;
  // addChunks appends, so pieces must come with empty group lists. The ranges have to follow one
  // another in load number for the lines to stand in appendSolution's order.
  addChunks(first, second, ranges.outer, chunkLoads, pieces.outer);
  addChunks(first, second, ranges.firstHalf, chunkLoads, pieces.firstHalf);
  addChunks(first, second, ranges.secondHalf, chunkLoads, pieces.secondHalf);
}

// Returns the end of the block, with no terminator. Room is needed for pieces.longest bytes and
// the slack; what the last copy leaves beyond the end is not part of the block.
char* assembleBlock(char* out, const BlockPieces& pieces, std::uint64_t number,
                    const RangeMasks& masks, int target) {
  out = appendPiece(out, pieces.before);
  // Twenty characters hold any 64-bit number, so the conversion can't run out of room and its
  // error code needs no check.
  out = std::to_chars(out, out + 20, number).ptr;
  out = appendPiece(out, pieces.after);
  // Both passes use the same masks: part 0 takes the lines of the set bits, part 1 those of the
  // clear ones, so each load is listed once.
  for (int part = 0; part < 2; ++part) {
    out = appendRunLines(out, pieces.outer, masks.outer, part);
    out = appendRunLines(out, pieces.firstHalf, masks.firstHalf, part);
    out = appendRunLines(out, pieces.secondHalf, masks.secondHalf, part);
    if (part == 0) {
      out = appendPiece(out, pieces.firstMass[target]);
      out = appendPiece(out, pieces.secondHeading);
    }
  }
  return appendPiece(out, pieces.secondMass[target]);
}

namespace {

PaddedText recoded(const PaddedText& cp866) {
  std::string out;
  // Cut to size, or the padding would be recoded and counted as text; pieceOf adds fresh padding.
  cp1251::appendFromCp866(out, std::string_view(cp866.bytes).substr(0, cp866.size));
  return pieceOf(std::move(out));
}

void recodeChunks(const std::vector<ChunkLines>& from, std::vector<ChunkLines>& to) {
  // Cleared before from is read, so the two lists must not be the same one.
  to.clear();
  for (const ChunkLines& chunk : from) {
    ChunkLines copy;
    // The masks mean the same in both charsets, so shift and bits carry over; the offsets are
    // taken anew from the recoded text.
    copy.shift = chunk.shift;
    copy.bits = chunk.bits;
    copy.at.reserve(chunk.at.size());
    copy.text.reserve(chunk.text.size());
    // Piece by piece, since a dropped byte would move every offset after it.
    for (std::size_t i = 0; i + 1 < chunk.at.size(); ++i) {
      copy.at.push_back(static_cast<std::uint32_t>(copy.text.size()));
      cp1251::appendFromCp866(
          copy.text,
          std::string_view(chunk.text).substr(chunk.at[i], chunk.at[i + 1] - chunk.at[i]));
    }
    copy.at.push_back(static_cast<std::uint32_t>(copy.text.size()));
    copy.text.append(kCopySlack, '\0');
    to.push_back(std::move(copy));
  }
}

}  // namespace

// Replaces whatever the target held, so it can be used again for other pieces.
void recodePieces(const BlockPieces& from, BlockPieces& to) {
  to.before = recoded(from.before);
  to.after = recoded(from.after);
  to.secondHeading = recoded(from.secondHeading);
  for (int t = 0; t < 2; ++t) {
    to.firstMass[t] = recoded(from.firstMass[t]);
    to.secondMass[t] = recoded(from.secondMass[t]);
  }
  recodeChunks(from.outer, to.outer);
  recodeChunks(from.firstHalf, to.firstHalf);
  recodeChunks(from.secondHalf, to.secondHalf);
  to.longest = from.longest;  // recoding never lengthens a text
}

}  // namespace loadsplit
