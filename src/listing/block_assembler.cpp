#include "listing/block_assembler.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <string_view>

#include "listing/listing_files.h"
#include "listing/listing_text.h"
#include "platform/text_file.h"

namespace loadsplit {

namespace {

// Bytes a piece may be copied beyond its end: the pieces' texts have them
// to spare after their last piece, and a block's room after its end.
constexpr std::size_t kCopySlack = kBlockSlack;

// The pieces of one group of `width` loads whose lines on disk are first[i] and
// second[i] for its i-th load: for each mask of the group, the lines of the
// loads it holds (part 0) and of those it leaves (part 1), formatted once.
ChunkLines chunkOf(const std::string* first, const std::string* second, int width, int shift) {
  ChunkLines chunk;
  chunk.shift = shift;
  chunk.bits = (std::uint64_t{1} << width) - 1;
  chunk.at.reserve(2 * (chunk.bits + 1) + 1);
  // Every mask gives each load's line once, in one part or the other.
  std::size_t bytes = kCopySlack;
  for (int i = 0; i < width; ++i) bytes += (first[i].size() + second[i].size()) << (width - 1);
  chunk.text.reserve(bytes);
  for (std::uint32_t m = 0; m <= chunk.bits; ++m) {
    for (int part = 0; part < 2; ++part) {
      chunk.at.push_back(static_cast<std::uint32_t>(chunk.text.size()));
      for (int i = 0; i < width; ++i) {
        const bool chosen = (m >> (width - 1 - i)) & 1;
        if (part == 0 && chosen) chunk.text += first[i];
        if (part == 1 && !chosen) chunk.text += second[i];
      }
    }
  }
  chunk.at.push_back(static_cast<std::uint32_t>(chunk.text.size()));
  chunk.text.append(kCopySlack, '\0');
  return chunk;
}

// Adds the groups of up to `chunkLoads` of the range's loads, whose lines on
// disk are first[load] and second[load].
void addChunks(const std::vector<std::string>& first, const std::vector<std::string>& second,
               const LoadRange& range, int chunkLoads, std::vector<ChunkLines>& chunks) {
  const int count = range.count;
  for (int start = 0; start < count; start += chunkLoads) {
    const int width = std::min(chunkLoads, count - start);
    const std::size_t from = static_cast<std::size_t>(range.first + start);
    chunks.push_back(chunkOf(&first[from], &second[from], width, count - start - width));
  }
}

// Copies `size` bytes in moves of kCopySlack bytes: where a call would cost
// more than the bytes of a line or two. `from` and `out` have the slack.
char* copyWithSlack(char* out, const char* from, std::size_t size) {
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
    const std::uint32_t begin = chunk.at[2 * m + part], end = chunk.at[2 * m + part + 1];
    out = copyWithSlack(out, chunk.text.data() + begin, end - begin);
  }
  return out;
}

}  // namespace

void prepareBlockPieces(const FixedMass* w, int n, const LoadRanges& ranges,
                        const std::int64_t firstMasses[2], std::int64_t twoHalves,
                        BlockPieces& pieces, int chunkLoads) {
  chunkLoads = std::clamp(chunkLoads, 1, kMostChunkLoads);
  LoadLines lines;
  prepareLoadLines(w, n, lines);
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
  addChunks(first, second, ranges.outer, chunkLoads, pieces.outer);
  addChunks(first, second, ranges.firstHalf, chunkLoads, pieces.firstHalf);
  addChunks(first, second, ranges.secondHalf, chunkLoads, pieces.secondHalf);
}

char* assembleBlock(char* out, const BlockPieces& pieces, std::uint64_t number,
                    const RangeMasks& masks, int target) {
  out = appendPiece(out, pieces.before);
  out = std::to_chars(out, out + 20, number).ptr;
  out = appendPiece(out, pieces.after);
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

PaddedText mapped(const PaddedText& piece, const short* map) {
  std::string out;
  appendMapped(out, std::string_view(piece.bytes).substr(0, piece.size), map);
  return pieceOf(std::move(out));
}

// A group's pieces through the map. Each piece is its loads' lines one after
// another and a map takes byte by byte, so the group is built again from its
// loads' lines mapped: a piece of one load holds its line alone.
void mapChunks(const std::vector<ChunkLines>& from, const short* map, std::vector<ChunkLines>& to) {
  to.clear();
  for (const ChunkLines& chunk : from) {
    const int width = std::popcount(chunk.bits);
    std::vector<std::string> first(static_cast<std::size_t>(width)),
        second(static_cast<std::size_t>(width));
    auto pieceText = [&](std::uint64_t mask, int part) {
      const std::uint32_t begin = chunk.at[2 * mask + part], end = chunk.at[2 * mask + part + 1];
      return std::string_view(chunk.text).substr(begin, end - begin);
    };
    for (int i = 0; i < width; ++i) {
      const std::uint64_t alone = std::uint64_t{1} << (width - 1 - i);
      appendMapped(first[i], pieceText(alone, 0), map);
      appendMapped(second[i], pieceText(chunk.bits ^ alone, 1), map);
    }
    to.push_back(chunkOf(first.data(), second.data(), width, chunk.shift));
  }
}

}  // namespace

void mapPieces(const BlockPieces& from, const short* map, BlockPieces& to) {
  to.before = mapped(from.before, map);
  to.after = mapped(from.after, map);
  to.secondHeading = mapped(from.secondHeading, map);
  for (int t = 0; t < 2; ++t) {
    to.firstMass[t] = mapped(from.firstMass[t], map);
    to.secondMass[t] = mapped(from.secondMass[t], map);
  }
  mapChunks(from.outer, map, to.outer);
  mapChunks(from.firstHalf, map, to.firstHalf);
  mapChunks(from.secondHalf, map, to.secondHalf);
  to.longest = from.longest;  // a map never lengthens a text
}

}  // namespace loadsplit
