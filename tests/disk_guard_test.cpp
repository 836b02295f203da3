// Listings the disk cannot hold are refused before their first byte, with an
// answer the user can still use; listings that fit are written as ever. The
// small disks are file systems of their own (tmpfs), mounted by the test when
// it runs as root, as CI does; without root those cases are skipped.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "encodings.h"
#include "fixtures.h"
#include "program_runs.h"

namespace loadsplit::testing {

namespace fs = std::filesystem;

namespace {

// A listing no disk holds: 30 equal loads have C(30, 15) optimal first parts.
constexpr int kEqualLoads = 30;

class DiskGuard : public ProgramTest {
 protected:
  void TearDown() override {
    if (!mounted_.empty()) umount(mounted_.c_str());
    ProgramTest::TearDown();
  }

  // A folder below dir() on a file system of `size` (tmpfs's notation, such
  // as "512k"), or "" when none can be mounted here.
  std::string smallDisk(const std::string& name, const std::string& size) {
    if (geteuid() != 0) return "";
    const std::string folder = dir() + "/" + name;
    fs::create_directory(folder);
    if (mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0) return "";
    if (!mounted_.empty()) umount(mounted_.c_str());
    mounted_ = folder;
    return folder;
  }

  RunOutcome runIn(const std::string& folder, const std::string& input) {
    RunOutcome outcome = runProgram(folder, input);
    EXPECT_FALSE(outcome.timedOut);
    return outcome;
  }

  std::string mounted_;
};

TEST_F(DiskGuard, ListingNoDiskHoldsIsRefusedWithAnAnswer) {
  writeFile("e.txt", equalLoads(kEqualLoads));
  writeFile("eallold.txt", "an earlier result\r\n");
  RunOutcome outcome = run("e");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, prompt());
  // The free space is the disk's own; the rest is exact, for blocks of up to
  // a megabyte.
  EXPECT_EQ(maskAfter(outcome.err, toCp866("свободно только ")),
            toCp866("Ошибка: решения не поместятся на диске: решений 155117520, нужно 187.9 ГиБ "
                    "на рабочий файл и результат вместе, а свободно только #\n"));
  EXPECT_NE(outcome.err.find(toCp866(". Наименьшая разница масс частей: 0.000 кг. Одно из лучших "
                                     "разбиений, первая часть: грузы 16, 17, 18, 19, 20, 21, 22, "
                                     "23, 24, 25, 26, 27, 28, 29, 30.\n")),
            std::string::npos);
  // Nothing written, nothing touched.
  EXPECT_EQ(folderState(), (FolderState{{"e.txt", equalLoads(kEqualLoads)},
                                        {"eallold.txt", "an earlier result\r\n"}}));
}

TEST_F(DiskGuard, RefusalOfManyLoadsNamesADivisionThatIsOneOfTheBest) {
  // Listings of hundreds of terabytes at least (40 equal loads alone have
  // C(40, 20) = 137846528820 first parts of 20 kg); the totals even and odd,
  // so that the best first parts weigh the half or the nearest whole
  // kilograms, 1 kg from the other part.
  std::vector<long long> oneTo48;
  for (int kg = 1; kg <= 48; ++kg) oneTo48.push_back(kg * 1000LL);
  std::vector<long long> oneTo49 = oneTo48;
  oneTo49.push_back(49000);
  const struct {
    const char* name;
    std::vector<long long> grams;
    const char* leastDifference;
  } cases[] = {
      {"40 equal loads", std::vector<long long>(40, 1000), "0.000"},
      {"41 equal loads", std::vector<long long>(41, 1000), "1.000"},
      {"1 to 48 kg", oneTo48, "0.000"},
      {"1 to 49 kg", oneTo49, "1.000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clearFolder();
    writeFile("m.txt", loadsOf(c.grams));
    RunOutcome outcome = run("m");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, prompt());
    expectNoSpaceRefusal(outcome.err, c.grams, c.leastDifference);
    EXPECT_EQ(folderState(), (FolderState{{"m.txt", loadsOf(c.grams)}}));
  }
}

TEST_F(DiskGuard, ManyLoadsAreRefusedAtOnceWithATrueCount) {
  // Up to 60 loads the count is had whole; beyond, counting stops once the
  // listing has passed the free space, and the number of solutions is a
  // lower bound. A count that is exact has its need exact too, past 64 bits.
  const struct {
    const char* name;
    std::string loads;
    bool exact;
    std::string countAndNeedUtf8 = {};  // where the test knows them
  } cases[] = {
      {"60 random loads", randomLoads(60, 1), true},
      {"100 random loads", randomLoads(100, 2), false},
      // 60 choose 30 blocks: their bytes pass 64 bits.
      {"60 equal loads", equalLoads(60), true, "118264581564861424, нужно "},
      // 56 choose 28 blocks of about 1.1 kB: 7.4 EiB each file.
      {"56 equal loads", equalLoads(56), true,
       "7648690600760440, нужно 14.8 ЭиБ на рабочий файл и результат вместе, а свободно только "},
  };
  const std::string disk = smallDisk("disk", "64m");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = disk.empty() ? dir() : disk;
    writeFile(folder + "/big.txt", c.loads);
    RunOutcome outcome = runIn(folder, "big\n");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, prompt());
    const std::string said = toCp866("Ошибка: решения не поместятся на диске: решений ") +
                             (c.exact ? std::string() : toCp866("не меньше "));
    ASSERT_EQ(outcome.err.rfind(said, 0), 0u) << outcome.err;
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(outcome.err[said.size()]))) << outcome.err;
    if (!c.countAndNeedUtf8.empty()) {
      EXPECT_EQ(outcome.err.compare(said.size(), toCp866(c.countAndNeedUtf8).size(),
                                    toCp866(c.countAndNeedUtf8)),
                0)
          << outcome.err;
    }
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder)) {
      left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, std::vector<std::string>{"big.txt"});
    fs::remove(folder + "/big.txt");
  }
}

TEST_F(DiskGuard, SmallDiskRefusesAListingThatFitsALargerOneUnchanged) {
  // 30 loads whose scratch file and result take about 480 kB each.
  const std::string loads = randomLoads(30, 3);
  writeFile("clean.txt", loads);
  ASSERT_EQ(run("clean").status, 0);
  const std::string clean = maskAfter(readFile("cleanallold.txt"), resultTimeLabel());
  ASSERT_GT(clean.size(), 400000u);

  const struct {
    const char* size;
    bool fits;
  } disks[] = {{"512k", false}, {"8m", true}};
  for (const auto& disk : disks) {
    SCOPED_TRACE(disk.size);
    const std::string folder = smallDisk(std::string("disk-") + disk.size, disk.size);
    if (folder.empty()) GTEST_SKIP() << "mounting a small file system needs root";
    writeFile(folder + "/d.txt", loads);
    RunOutcome outcome = runIn(folder, "d\n");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder)) {
      left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    if (disk.fits) {
      EXPECT_EQ(outcome.status, 0);
      EXPECT_EQ(outcome.err, "");
      EXPECT_EQ(left, (std::vector<std::string>{"d.txt", "dallold.txt"}));
      EXPECT_TRUE(maskAfter(readFile(folder + "/dallold.txt"), resultTimeLabel()) == clean);
    } else {
      EXPECT_EQ(outcome.status, 1);
      EXPECT_EQ(outcome.out, prompt());
      EXPECT_EQ(outcome.err.rfind(toCp866("Ошибка: решения не поместятся на диске: решений "), 0),
                0u)
          << outcome.err;
      EXPECT_EQ(left, std::vector<std::string>{"d.txt"});
    }
  }
}

TEST_F(DiskGuard, LoadsFileWhoseGenerationFailsLeavesNothing) {
  const std::string folder = smallDisk("full", "8k");
  if (folder.empty()) GTEST_SKIP() << "mounting a small file system needs root";
  // Fill the disk to its last byte; a new file can still get its name.
  {
    std::ofstream filler(folder + "/filler", std::ios::binary);
    const std::string block(1024, 'f');
    for (int i = 0; i < 64 && filler; ++i) filler << block << std::flush;
  }
  const std::string filler = readFile(folder + "/filler");
  RunOutcome outcome = runIn(dir(), "full/g\n");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, prompt() + missingLoadsFile("full/g.txt"));
  EXPECT_EQ(outcome.err, loadsNotCreated("full/g.txt", kNoSpaceUtf8));
  EXPECT_EQ(folderState(), (FolderState{{"full", kFolderEntry}, {"full/filler", filler}}));
}

}  // namespace

}  // namespace loadsplit::testing
