#include "listing/listing_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "charset/cp1251.h"
#include "common/load_ranges.h"
#include "temp_dir.h"

namespace loadsplit {

using namespace testing;  // the test folders and files

namespace {

using Listing = TempDirTest;

// Whether the caller writes, or threads do with or without assemblers, and
// with or without a result file, every file gets every block in order.
TEST_F(Listing, EveryWayOfWritingGivesTheBlocksInOrder) {
  const int n = 30;
  std::mt19937 random(12);
  std::vector<FixedMass> w(n + 1, 0);
  for (int i = 1; i <= n; ++i) w[i] = static_cast<FixedMass>(random() % 900000) + 1000;
  const LoadRanges ranges = splitIntoRanges(n);
  const std::int64_t firstMasses[2] = {4000000, 4000100};
  BlockPieces pieces, resultPieces;
  prepareBlockPieces(w.data(), n, ranges, firstMasses, 8000100, pieces);
  mapPieces(pieces, cp1251::kFromCp866.data(), resultPieces);

  // Enough blocks to go round the ring of batches a few times.
  struct Block {
    RangeMasks masks;
    int target;
  };
  std::vector<Block> blocks(60000);
  std::string expected[2];
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    const std::uint64_t subset = random() & ((std::uint64_t{1} << n) - 1);
    RangeMasks& masks = blocks[b].masks;
    masks.outer = subset >> (ranges.firstHalf.count + ranges.secondHalf.count);
    masks.firstHalf = (subset >> ranges.secondHalf.count) & ((1u << ranges.firstHalf.count) - 1);
    masks.secondHalf = subset & ((1u << ranges.secondHalf.count) - 1);
    blocks[b].target = static_cast<int>(random() % 2);
    const BlockPieces* both[2] = {&pieces, &resultPieces};
    for (int f = 0; f < 2; ++f) {
      std::vector<char> out(both[f]->longest + kBlockSlack);
      char* end = assembleBlock(out.data(), *both[f], b + 1, masks, blocks[b].target);
      expected[f].append(out.data(), end);
    }
  }

  const struct {
    const char* name;
    std::uint64_t bytes;  // the listing's size as told to the writer
    int assemblers;
    bool withResult;
  } cases[] = {
      {"on the caller, both files", 0, -1, true},
      {"on the caller, scratch only", 0, -1, false},
      {"writers assembling, both files", UINT64_MAX, 0, true},
      {"writers assembling, scratch only", UINT64_MAX, 0, false},
      {"one assembler, both files", UINT64_MAX, 1, true},
      {"three assemblers, both files", UINT64_MAX, 3, true},
      {"three assemblers, scratch only", UINT64_MAX, 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FileWriter scratch(files), result(files);
    ASSERT_TRUE(scratch.open("scratch", WriteMode::kCreate));
    ASSERT_TRUE(result.open("result", WriteMode::kCreate));
    const ListingFiles files =
        c.withResult ? listingTo(scratch, result, cp1251::kFromCp866.data()) : listingTo(scratch);
    ListingWriter listing(files, pieces, c.bytes, c.assemblers);
    for (std::size_t b = 0; b < blocks.size(); ++b) {
      listing.add(b + 1, blocks[b].masks, blocks[b].target);
    }
    listing.finish();
    EXPECT_FALSE(listing.failed());
    EXPECT_EQ(listing.written(), expected[0].size());
    ASSERT_TRUE(scratch.close());
    ASSERT_TRUE(result.close());
    EXPECT_TRUE(readFile("scratch") == expected[0]);
    EXPECT_TRUE(readFile("result") == (c.withResult ? expected[1] : std::string()));
  }
}

// A scratch file that cannot take the bytes stops the listing, however it is
// written; the caller then adds no more.
TEST_F(Listing, FailedScratchFileStopsTheListing) {
  const FixedMass w[] = {0, 1000, 2000, 3000};
  const LoadRanges ranges = splitIntoRanges(3);
  const std::int64_t firstMasses[2] = {3000, 3000};
  BlockPieces pieces;
  prepareBlockPieces(w, 3, ranges, firstMasses, 6000, pieces);
  for (const std::uint64_t bytes : {std::uint64_t{0}, std::uint64_t{UINT64_MAX}}) {
    SCOPED_TRACE(bytes);
    FileWriter full(files);
    if (!full.open("/dev/full", WriteMode::kAppend)) GTEST_SKIP() << "no /dev/full here";
    ListingWriter listing(listingTo(full), pieces, bytes);
    std::uint64_t added = 0;
    while (!listing.failed() && added < 10000000) listing.add(++added, RangeMasks{0, 1, 0}, 0);
    listing.finish();
    EXPECT_TRUE(listing.failed());
    EXPECT_FALSE(full.close());
  }
}

}  // namespace

}  // namespace loadsplit
