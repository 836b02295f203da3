// The meet in the middle is held to the enumeration it replaces: on random instances
// of every kind that shapes the output (ties, zero masses, duplicates, mixed
// signs, zero and negative totals, odd totals) both write the same scratch
// bytes and the same counts.

#include "search/meet_in_the_middle.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "charset/cp1251.h"
#include "listing/listing_files.h"
#include "search_cases.h"
#include "temp_dir.h"

namespace loadsplit {

using namespace testing;  // the test folders and files

namespace {

// The system's own file system, for the helpers here; a test's fixture has its own.
SystemFileSystem files;

using MeetInTheMiddleTest = TempDirTest;

struct Outcome {
  SearchCounts counts;
  std::string scratch;
  ListingSize predicted;  // its count before writing
};

// Runs the meet in the middle over w[1..n] into a fresh scratch file and reads
// it back; `batchSolutions` as the search takes it.
Outcome run(const std::vector<FixedMass>& w, int maxHalfLoads = kMaxHalfLoads,
            std::size_t batchSolutions = 0, bool packs = true,
            int branchingLoads = kMostHalvesLoads + 1) {
  Outcome outcome;
  FileWriter scratch(files);
  EXPECT_TRUE(scratch.open("scratch", WriteMode::kCreate));
  const int n = static_cast<int>(w.size()) - 1;
  MeetInTheMiddle search(w.data(), n, splitIntoRanges(n, maxHalfLoads), batchSolutions, packs,
                         branchingLoads);
  search.prepare(~std::uint64_t{0}, noProgress());
  outcome.predicted = search.listingSize();
  {
    ListingSink sink(listingTo(scratch));
    outcome.counts = search.write(sink, noProgress());
  }
  EXPECT_TRUE(scratch.close());
  outcome.scratch = readFile("scratch");
  return outcome;
}

void expectSameAsEnumeration(const std::vector<FixedMass>& w, int maxHalfLoads = kMaxHalfLoads,
                             std::size_t batchSolutions = 0, bool packs = true,
                             int branchingLoads = kMostHalvesLoads + 1) {
  const EnumeratedListing expected = enumerateListing(w);
  const Outcome actual = run(w, maxHalfLoads, batchSolutions, packs, branchingLoads);
  EXPECT_EQ(actual.counts.viewed, expected.counts.viewed);
  EXPECT_EQ(actual.counts.solutions, expected.counts.solutions);
  EXPECT_TRUE(actual.scratch == expected.scratch)
      << whereTheyDiffer(expected.scratch, actual.scratch);
  // The size known before the first block is the size written.
  EXPECT_TRUE(actual.predicted.known && actual.predicted.complete);
  EXPECT_EQ(actual.predicted.solutions, expected.counts.solutions);
  EXPECT_EQ(actual.predicted.bytes, expected.scratch.size());
  expectOptimalExample(w, actual.predicted);
}

TEST_F(MeetInTheMiddleTest, WritesWhatTheEnumerationWritesOnRandomInstances) {
  std::mt19937 random(20240601);
  for (const LoadsKindRange& kind : kLoadsKinds) {
    for (int n = 0; n <= kind.maxLoads; ++n) {
      const int repeats = n <= 10 ? 12 : n <= 15 ? 4 : 2;
      for (int r = 0; r < repeats; ++r) {
        const std::vector<FixedMass> w = makeLoads(kind.kind, n, random);
        SCOPED_TRACE(std::string(kind.name) + ", n = " + std::to_string(n) + ", " +
                     describeLoads(w));
        expectSameAsEnumeration(w);
        if (HasFailure()) return;  // one instance tells enough
      }
    }
  }
}

// Small caps on the halves bring in the outer loads that otherwise only ranges
// of more than 44 loads use, at sizes the enumeration can still check.
TEST_F(MeetInTheMiddleTest, WritesWhatTheEnumerationWritesWithOuterLoads) {
  std::mt19937 random(77);
  for (int cap = 1; cap <= 4; ++cap) {
    for (const LoadsKindRange& kind : kLoadsKinds) {
      for (int n = 1; n <= 13; ++n) {
        for (int r = 0; r < 3; ++r) {
          const std::vector<FixedMass> w = makeLoads(kind.kind, n, random);
          SCOPED_TRACE(std::string(kind.name) + ", half cap " + std::to_string(cap) +
                       ", n = " + std::to_string(n) + ", " + describeLoads(w));
          expectSameAsEnumeration(w, cap);
          if (HasFailure()) return;
        }
      }
    }
  }
}

// The solutions had by branching, where beyond 44 loads they are sought
// first, packed and in full, with the outer loads that then stand beside.
TEST_F(MeetInTheMiddleTest, WritesWhatTheEnumerationWritesFromBranching) {
  std::mt19937 random(3571);
  for (const bool packs : {true, false}) {
    for (const LoadsKindRange& kind : kLoadsKinds) {
      for (int n = 1; n <= 14; ++n) {
        const std::vector<FixedMass> w = makeLoads(kind.kind, n, random);
        SCOPED_TRACE(std::string(kind.name) + (packs ? ", packed" : ", in full") +
                     ", n = " + std::to_string(n) + ", " + describeLoads(w));
        expectSameAsEnumeration(w, 1, 0, packs, 1);
        if (HasFailure()) return;
      }
    }
  }
}

// A listing counted in bulk that is too long to gather, beyond the outer
// loads whose solutions by size are kept, is written from the walks alone,
// with the count's size.
TEST_F(MeetInTheMiddleTest, ListingTooLongToGatherIsWrittenFromItsCount) {
  std::mt19937 random(61);
  const struct {
    const char* name;
    std::vector<FixedMass> w;
  } cases[] = {
      {"16 equal loads", std::vector<FixedMass>(17, 10000)},
      {"18 of few values", makeLoads(LoadsKind::kFewValues, 18, random)},
      {"20 of three decimals", makeLoads(LoadsKind::kThreeDecimals, 20, random)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<FixedMass> w = c.w;
    w[0] = 0;
    const int n = static_cast<int>(w.size()) - 1;
    // Fourteen outer loads, and room to gather a single solution.
    MeetInTheMiddle search(w.data(), n, splitIntoRanges(n, (n - 14) / 2), 1);
    search.prepare(~std::uint64_t{0}, noProgress());
    const ListingSize size = search.listingSize();
    std::string written;
    const SearchCounts counts = writeListing(files, search, written);
    const EnumeratedListing expected = enumerateListing(w);
    EXPECT_EQ(counts.solutions, expected.counts.solutions);
    EXPECT_EQ(size.solutions, expected.counts.solutions);
    EXPECT_EQ(size.bytes, written.size());
    EXPECT_TRUE(written == expected.scratch) << whereTheyDiffer(expected.scratch, written);
  }
}

// Batches smaller than the listing make the writing gather it in passes over
// runs of sizes and outer subsets, or, where one size of one outer subset
// passes a batch, find its hits size by size.
TEST_F(MeetInTheMiddleTest, WritesWhatTheEnumerationWritesInBatches) {
  std::mt19937 random(4151);
  // Solutions packed in a word, and in the full form of larger sets.
  for (const bool packs : {true, false}) {
    for (const std::size_t batch : {1, 2, 3, 7, 40}) {
      for (int cap = 1; cap <= 4; ++cap) {
        for (const LoadsKindRange& kind : kLoadsKinds) {
          for (int n = 2; n <= 13; ++n) {
            const std::vector<FixedMass> w = makeLoads(kind.kind, n, random);
            SCOPED_TRACE(std::string(kind.name) + (packs ? ", packed" : ", full") + ", batch " +
                         std::to_string(batch) + ", half cap " + std::to_string(cap) +
                         ", n = " + std::to_string(n) + ", " + describeLoads(w));
            expectSameAsEnumeration(w, cap, batch, packs);
            if (HasFailure()) return;
          }
        }
      }
    }
  }
}

TEST_F(MeetInTheMiddleTest, WritesWhatTheEnumerationWritesOnEdgeCases) {
  for (const EdgeLoads& c : edgeCaseLoads()) {
    for (int cap : {kMaxHalfLoads, 2}) {
      SCOPED_TRACE(std::string(c.name) + ", half cap " + std::to_string(cap));
      expectSameAsEnumeration(c.w, cap);
    }
  }
}

TEST_F(MeetInTheMiddleTest, CountingStopsPastTheRoomAndKeepsAnOptimalExample) {
  std::vector<FixedMass> w(15, 10000);
  w[0] = 0;
  const int n = 14;
  MeetInTheMiddle wholeSearch(w.data(), n, splitIntoRanges(n));
  wholeSearch.prepare(~std::uint64_t{0}, noProgress());
  const ListingSize& whole = wholeSearch.listingSize();
  ASSERT_TRUE(whole.complete);
  EXPECT_EQ(whole.solutions, 3432u);  // 14 choose 7
  EXPECT_EQ(whole.least, 0);
  const struct {
    const char* name;
    int cap;     // loads per half
    bool exact;  // the count goes on to the end
  } cases[] = {
      // Four outer loads: the count goes outer subset by outer subset and
      // stops at the first that passes the bound.
      {"outer subset by outer subset", 5, false},
      // Ten: the count by four tables, which gets the whole in one batch.
      {"in bulk", 2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MeetInTheMiddle cutSearch(w.data(), n, splitIntoRanges(n, c.cap));
    cutSearch.prepare(cappedTo64(whole.bytes) / 10, noProgress());
    const ListingSize& cut = cutSearch.listingSize();
    EXPECT_EQ(cut.complete, c.exact);
    EXPECT_GT(cut.bytes, cappedTo64(whole.bytes) / 10);
    EXPECT_LE(cut.bytes, whole.bytes);
    if (c.exact) {
      EXPECT_EQ(cut.solutions, whole.solutions);
    } else {
      EXPECT_LT(cut.solutions, whole.solutions);
    }
    // Any optimal first part will do; this one must be one.
    ASSERT_EQ(cut.example.size(), 7u);
    for (int load : cut.example) EXPECT_TRUE(load >= 1 && load <= n) << load;
  }
}

TEST_F(MeetInTheMiddleTest, LeastDeviationStopsAtTheProvenBound) {
  // Masses of 2 kg around an odd half: no sum can come nearer than 1 kg, and
  // the first outer subset already reaches that.
  const struct {
    const char* name;
    int n;
    bool complete;
    std::uint64_t solutions;  // where the count is complete
  } cases[] = {
      // Five outer loads, walked one by one: the count stops at the bound.
      {"49 loads", 49, false, 0},
      // Seven: counted in bulk, whole, far past the bound. 25 of the 2 kg
      // loads make 50 kg; with the 1 kg load, 51 kg.
      {"51 loads", 51, true, 2 * std::uint64_t{126410606437752}},  // 50 choose 25
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<FixedMass> w(static_cast<std::size_t>(c.n) + 1, 20000);
    w[0] = 0;
    w[static_cast<std::size_t>(c.n)] = 10000;  // an odd number of kilograms in all
    MeetInTheMiddle search(w.data(), c.n, splitIntoRanges(c.n));
    search.prepare(1, noProgress());
    EXPECT_EQ(search.listingSize().least, 5000);
    EXPECT_EQ(search.listingSize().complete, c.complete);
    if (c.complete) {
      EXPECT_EQ(search.listingSize().solutions, c.solutions);
    }
  }
}

TEST_F(MeetInTheMiddleTest, MappedCopyWrittenAlongsideIsTheFirstFileMapped) {
  // Enough blocks for the files' threads to take over, and few enough for
  // the enumeration to check them.
  const struct {
    const char* name;
    std::vector<FixedMass> w;
  } cases[] = {
      {"18 equal loads", std::vector<FixedMass>(19, 10000)},
      {"a few blocks", {0, 10000, 20000, 30000, 40000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<FixedMass> w = c.w;
    w[0] = 0;
    const int n = static_cast<int>(w.size()) - 1;
    MeetInTheMiddle search(w.data(), n, splitIntoRanges(n));
    search.prepare(~std::uint64_t{0}, noProgress());
    FileWriter scratch(files), result(files);
    ASSERT_TRUE(scratch.open("scratch", WriteMode::kCreate));
    ASSERT_TRUE(result.open("result", WriteMode::kCreate));
    SearchCounts counts;
    {
      ListingSink sink(listingTo(scratch, result, cp1251::kFromCp866.data()));
      counts = search.write(sink, noProgress());
    }
    ASSERT_TRUE(scratch.close());
    ASSERT_TRUE(result.close());
    const EnumeratedListing expected = enumerateListing(w);
    EXPECT_EQ(counts.solutions, expected.counts.solutions);
    const std::string written = readFile("scratch");
    EXPECT_TRUE(written == expected.scratch) << whereTheyDiffer(expected.scratch, written);
    std::string recoded;
    appendMapped(recoded, expected.scratch, cp1251::kFromCp866.data());
    EXPECT_TRUE(readFile("result") == recoded);
  }
}

}  // namespace

}  // namespace loadsplit
