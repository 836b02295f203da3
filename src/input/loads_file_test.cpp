#include "input/loads_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "encodings.h"
#include "temp_dir.h"

namespace loadsplit {

using namespace testing;  // the test folders and files

namespace {

using LoadsFile = TempDirTest;

// declared stays 0 when the first token is no whole count, but keeps a count refused for its
// value, such as -1 or 101. stoppedAt is one more than the number of masses when a mass ended
// reading, and 0 otherwise.
struct ReadCase {
  const char* name;
  std::string content;
  LoadsProblem problem;
  std::vector<double> masses;  // m[1..n]
  int declared;
  int stoppedAt;
};

TEST_F(LoadsFile, ReadsTheUsableLoads) {
  const double kBig = 1e300;
  const ReadCase cases[] = {
      {"one per line, CR LF", "3\r\n1.5\r\n2\r\n2.5\r\n", LoadsProblem::kNone, {1.5, 2, 2.5}, 3, 0},
      {"any white space", " 2\t1e1 \v\f-3.25", LoadsProblem::kNone, {10, -3.25}, 2, 0},
      {"cut at a zero mass", "3\n1.5\n0\n2.5\n", LoadsProblem::kNone, {1.5}, 3, 2},
      {"negative zero is zero", "2\n4\n-0\n", LoadsProblem::kNone, {4}, 2, 2},
      {"short file", "5 1 2 3", LoadsProblem::kNone, {1, 2, 3}, 5, 4},
      {"extra masses are not read", "2\n1\n2\n3\n", LoadsProblem::kNone, {1, 2}, 2, 0},
      {"decimal commas",
       "5\n1,5\n-0,250\n12,345\n+7,0\r\n0,001",
       LoadsProblem::kNone,
       {1.5, -0.25, 12.345, 7, 0.001},
       5,
       0},
      {"a zero written with a comma is zero", "2\n4\n-0,000\n", LoadsProblem::kNone, {4}, 2, 2},
      // A comma of any other meaning ends the number, and the next mass begins there.
      {"a thousands comma stops the number", "2\n1,000.5\n7\n", LoadsProblem::kNone, {1}, 2, 2},
      {"two commas stop the number", "2\n1,2,3\n7\n", LoadsProblem::kNone, {1}, 2, 2},
      {"a comma after a fraction", "2\n1.5,25\n7\n", LoadsProblem::kNone, {1.5}, 2, 2},
      {"a comma and an exponent", "2\n1,5e3\n7\n", LoadsProblem::kNone, {1}, 2, 2},
      {"a comma and letters", "2\n1,5kg\n7\n", LoadsProblem::kNone, {1}, 2, 2},
      {"a comma with no digit after it", "2\n5,\n7\n", LoadsProblem::kNone, {5}, 2, 2},
      {"a comma with no digit before it", "2\n,5\n7\n", LoadsProblem::kNoUsableLoad, {}, 2, 1},
      {"a zero before another comma", "2\n0,5x\n7\n", LoadsProblem::kNoUsableLoad, {}, 2, 1},
      {"a comma after the last mass", "1\n3,5,\n", LoadsProblem::kNone, {3}, 1, 0},
      {"out of a double's range", "3\n1\n1e999\n5\n", LoadsProblem::kNone, {1}, 3, 2},
      {"large but a double", "1\n1e300\n", LoadsProblem::kNone, {kBig}, 1, 0},
      {"0x1A ends the file", "3\n1\n2\x1A\n3\n", LoadsProblem::kNone, {1, 2}, 3, 3},
      {"inf is no number", "2\n1\ninf\n", LoadsProblem::kNone, {1}, 2, 2},
      {"a hundred loads",
       "100" + std::string(100 * 2, ' ') +
           [] {
             std::string s;
             for (int i = 0; i < 100; ++i) s += " 1";
             return s;
           }(),
       LoadsProblem::kNone, std::vector<double>(100, 1.0), 100, 0},
      {"empty", "", LoadsProblem::kEmpty, {}, 0, 0},
      {"white space only", "\r\n \t", LoadsProblem::kEmpty, {}, 0, 0},
      {"byte-order mark at the start is skipped",
       "\xEF\xBB\xBF"
       "2\n1\n2\n",
       LoadsProblem::kNone,
       {1, 2},
       2,
       0},
      {"byte-order mark alone", "\xEF\xBB\xBF", LoadsProblem::kEmpty, {}, 0, 0},
      {"half a byte-order mark",
       "\xEF\xBB"
       "2\n1\n",
       LoadsProblem::kBadCount,
       {},
       0,
       0},
      {"fraction in the count", "30.5\n1\n", LoadsProblem::kBadCount, {}, 0, 0},
      {"letters after the count", "3kg\n1\n", LoadsProblem::kBadCount, {}, 0, 0},
      {"count beyond 32 bits", "2147483648\n1\n", LoadsProblem::kBadCount, {}, 0, 0},
      {"negative count", "-1\n", LoadsProblem::kNegativeCount, {}, -1, 0},
      {"count above the table", "101\n1\n", LoadsProblem::kCountTooLarge, {}, 101, 0},
      {"count zero", "0\n", LoadsProblem::kNoUsableLoad, {}, 0, 0},
      {"first mass zero", "2\n0\n1\n", LoadsProblem::kNoUsableLoad, {}, 2, 1},
      {"first mass missing", "4\n", LoadsProblem::kNoUsableLoad, {}, 4, 1},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("loads.txt", c.content);
    LoadTable table;
    for (double& m : table.m) m = 7.0;  // must not survive in slots 0..n
    LoadsReadResult result = readLoads(files, "loads.txt", table);
    EXPECT_EQ(result.problem, c.problem);
    ASSERT_EQ(result.n, static_cast<int>(c.masses.size()));
    EXPECT_EQ(result.declared, c.declared);
    EXPECT_EQ(result.stoppedAt, c.stoppedAt);
    if (c.problem != LoadsProblem::kNone) continue;
    EXPECT_EQ(table.n, result.n);
    EXPECT_EQ(table.m[0], 0.0);
    for (int i = 1; i <= result.n; ++i) EXPECT_EQ(table.m[i], c.masses[i - 1]) << "load " << i;
  }
}

TEST_F(LoadsFile, TellsWhereReadingStoppedAndWhatWasLeftOver) {
  const struct {
    const char* name;
    std::string content;
    std::string stoppedText;
    int commaAfter;
    std::string commaText;
    std::uint64_t leftOver;
  } cases[] = {
      {"a zero as written", "3\n1\n-0.000\n2\n", "-0.000", 0, "", 0},
      {"a word that is no number", "2\n1\nkg\n", "kg", 0, "", 0},
      {"a decimal comma is no stop", "3\n7\n12,5\n1\n", "", 0, "", 0},
      {"a thousands comma", "3\n7\n1,000.5\n1\n", ",000.5", 2, "1", 0},
      {"two commas", "3\n7\n1,2,3\n1\n", ",2,3", 2, "1", 0},
      {"a comma after a fraction", "2\n1.5,25\n7\n", ",25", 1, "1.5", 0},
      {"what a comma began is quoted as a word", "3\n12,3" + std::string(100, 'x') + "\n1\n",
       ",3" + std::string(22, 'x'), 1, "12", 0},
      // After the last mass it is the first word left over, as it always was.
      {"a comma after the last mass", "1\n3,5,\n", "", 1, "3", 1},
      {"a lone comma after the last mass", "1\n12,\n", "", 1, "12", 1},
      {"a comma, then words", "1\n12,5x 3\n4", "", 1, "12", 3},
      {"the end of the file", "3\n1\n", "", 0, "", 0},
      {"a long word is cut", "2\n1\n" + std::string(100, 'y'), std::string(24, 'y'), 0, "", 0},
      {"control bytes are masked", "2\n1\n\x1B[2J\n", "?[2J", 0, "", 0},
      {"words after the masses", "2\n1\n2\n3 4\r\nfive\n", "", 0, "", 3},
      {"nothing after the masses", "2\n1\n2\n \n", "", 0, "", 0},
      {"a zero that ends the file is quoted once", "3\n1\n0", "0", 0, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("loads.txt", c.content);
    LoadTable table;
    const LoadsReadResult result = readLoads(files, "loads.txt", table);
    EXPECT_EQ(result.stoppedText, c.stoppedText);
    EXPECT_EQ(result.commaAfter, c.commaAfter);
    EXPECT_EQ(result.commaText, c.commaText);
    EXPECT_EQ(result.leftOver, c.leftOver);
  }
}

// The words of a read that goes on, once each and in this order, each naming
// the first load it is true of.
TEST_F(LoadsFile, TellsOnceOfDecimalCommasAndOfMassesFinerThanAGram) {
  const std::string comma = "файл \"loads.txt\": десятичная запятая прочитана как точка, ";
  const std::string cut =
      "файл \"loads.txt\": массы берутся с точностью до грамма: цифры после третьего знака "
      "после точки отброшены, ";
  const struct {
    const char* name;
    std::string content;
    std::vector<std::string> warningsUtf8;
  } cases[] = {
      {"points", "3\n1.5\n2.25\n-0.125\n", {}},
      {"three decimals or fewer, and zeros past them",
       "5\n1.001\n523.417\n1.0000\n-899.99900\n7.\n",
       {}},
      {"exponents that give whole grams", "4\n2.5e-2\n0.1e-2\n1234E-3\n-12.5e+2\n", {}},
      {"decimal commas, the first named",
       "3\n7\n1,5\n2,5\n",
       {comma + "впервые у груза 2 (\"1,5\")."}},
      {"a fourth decimal, the first named",
       "4\n1\n1.0009\n1.0001\n2\n",
       {cut + "впервые у груза 2 (\"1.0009\")."}},
      {"a fourth decimal the exponent makes",
       "2\n1\n1000.5e-3\n",
       {cut + "впервые у груза 2 (\"1000.5e-3\")."}},
      {"a fourth decimal the exponent keeps",
       "1\n1.0005e0\n",
       {cut + "впервые у груза 1 (\"1.0005e0\")."}},
      {"less than a gram", "2\n0.0004\n-1e-9\n", {cut + "впервые у груза 1 (\"0.0004\")."}},
      {"a fourth decimal after a decimal comma",
       "2\n1,5\n2,0001\n",
       {comma + "впервые у груза 1 (\"1,5\").", cut + "впервые у груза 2 (\"2,0001\")."}},
      {"a long fraction is quoted cut",
       "1\n1.00000000000000000000000001\n",
       {cut + "впервые у груза 1 (\"1.0000000000000000000000\")."}},
      // Only the loads used are told of.
      {"a zero written with a comma",
       "2\n4\n-0,000\n",
       {"файл \"loads.txt\": масса груза 2 (\"-0,000\") отсутствует, не читается как число или "
        "равна нулю; используются грузов: 1 из 2"}},
      {"masses after the loads used",
       "3\n1\n0\n1,0005\n",
       {"файл \"loads.txt\": масса груза 2 (\"0\") отсутствует, не читается как число или "
        "равна нулю; используются грузов: 1 из 3"}},
      {"every word, in order",
       "3\n1,5\n1.0005\n",
       {comma + "впервые у груза 1 (\"1,5\").", cut + "впервые у груза 2 (\"1.0005\").",
        "файл \"loads.txt\": масса груза 3 отсутствует, не читается как число или равна нулю; "
        "используются грузов: 2 из 3"}},
      {"every word of a file read whole, in order",
       "2\n1,5\n1.0005\nx",
       {comma + "впервые у груза 1 (\"1,5\").", cut + "впервые у груза 2 (\"1.0005\").",
        "файл \"loads.txt\": в файле больше масс, чем указано в его начале: не используются "
        "ещё 1."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("loads.txt", c.content);
    LoadTable table;
    const LoadsReadResult result = readLoads(files, "loads.txt", table);
    std::vector<std::string> said;
    for (const Warning& warning : result.warnings) {
      std::string message;
      for (const MessagePart& part : warning.parts()) message += part.bytes;
      said.push_back(message);
    }
    std::vector<std::string> expected;
    for (const std::string& warning : c.warningsUtf8) expected.push_back(toCp866(warning));
    EXPECT_EQ(said, expected);
  }
}

// A mass with a decimal comma is the very double the same mass with a point
// is, however many digits it has.
TEST_F(LoadsFile, ReadsADecimalCommaAsThePoint) {
  const std::string masses[] = {"1.001",
                                "8.675",
                                "523.417",
                                "899.999",
                                "0.3",
                                "-1.005",
                                "4.350",
                                "214748.364",
                                "0.0004",
                                "1.00000000000000000001",
                                "123456789012345678901234567890.123456789012345678901234567890",
                                "00012.50"};
  for (const std::string& mass : masses) {
    SCOPED_TRACE(mass);
    std::string withComma = mass;
    withComma[withComma.find('.')] = ',';
    writeFile("points.txt", "1\n" + mass + "\n");
    writeFile("commas.txt", "1\n" + withComma + "\n");
    LoadTable points;
    LoadTable commas;
    ASSERT_EQ(readLoads(files, "points.txt", points).n, 1);
    ASSERT_EQ(readLoads(files, "commas.txt", commas).n, 1);
    EXPECT_EQ(commas.m[1], points.m[1]);
  }
}

// A word of any length costs no more than kLongestMassWord, and the words
// after the masses are counted only up to kLeftOverCounted.
TEST_F(LoadsFile, BoundsWhatALongWordAndALongTailCost) {
  const std::size_t longest = kLongestMassWord;
  // `head`, `count` bytes `c`, then `tail`.
  const auto run = [](std::string head, std::size_t count, char c, const char* tail) {
    head.append(count, c);
    return head + tail;
  };
  const std::string manyWords = [] {
    std::string words;
    for (int i = 0; i < 1000000; ++i) words += "1\n";
    return words;
  }();
  const std::string someWords = [](int count) {
    std::string words;
    for (int i = 0; i < count; ++i) words += "7 ";
    return words;
  }(999);
  const struct {
    const char* name;
    std::string content;
    std::vector<double> masses;  // m[1..n]
    int stoppedAt;
    std::string stoppedText;
    int commaAfter;
    std::uint64_t leftOver;
    bool leftOverAtLeast;
  } cases[] = {
      {"a number as long as may be", run("1\n", longest - 1, '0', "5\n"), {5}, 0, "", 0, 0, false},
      {"a number one byte longer",
       run("1\n", longest, '0', "5\n"),
       {},
       1,
       std::string(24, '0'),
       0,
       0,
       false},
      {"a number of 8 MB",
       run("2\n1\n", 8 << 20, '7', "\n3\n"),
       {1},
       2,
       std::string(24, '7'),
       0,
       0,
       false},
      // The bound is the number's, not the word's: the comma ends it early.
      {"a long word whose number ends at a comma",
       run("2\n1.5,", longest * 2, '5', "\n"),
       {1.5},
       2,
       run(",", 23, '5', ""),
       1,
       0,
       false},
      // A decimal comma's number is bound as a point's is.
      {"a number with a decimal comma as long as may be",
       run("1\n1,", longest - 3, '0', "5\n"),
       {1.0},
       0,
       "",
       0,
       0,
       false},
      {"a number with a decimal comma one byte longer",
       run("1\n1,", longest - 2, '0', "5\n"),
       {},
       1,
       run("1,", 22, '0', ""),
       0,
       0,
       false},
      {"a number with a decimal comma of 8 MB",
       run("2\n1\n1,", 8 << 20, '7', "\n3\n"),
       {1},
       2,
       run("1,", 22, '7', ""),
       0,
       0,
       false},
      {"a long word that a second comma ends",
       run("1\n1,", 8 << 20, '7', ",\n"),
       {1},
       0,
       "",
       1,
       1,
       false},
      {"a tail of one word of 8 MB", run("1\n5\n", 8 << 20, 'x', ""), {5}, 0, "", 0, 1, false},
      {"999 words after the masses", "1\n5 " + someWords, {5}, 0, "", 0, 999, false},
      {"1000 words after the masses", "1\n5 " + someWords + "8", {5}, 0, "", 0, 1000, false},
      {"1001 words after the masses", "1\n5 " + someWords + "8 9", {5}, 0, "", 0, 1000, true},
      {"a million words after the masses", "1\n5\n" + manyWords, {5}, 0, "", 0, 1000, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("loads.txt", c.content);
    LoadTable table;
    const LoadsReadResult result = readLoads(files, "loads.txt", table);
    ASSERT_EQ(result.n, static_cast<int>(c.masses.size()));
    EXPECT_EQ(result.problem, c.masses.empty() ? LoadsProblem::kNoUsableLoad : LoadsProblem::kNone);
    for (int i = 1; i <= result.n; ++i) EXPECT_EQ(table.m[i], c.masses[i - 1]) << "load " << i;
    EXPECT_EQ(result.stoppedAt, c.stoppedAt);
    EXPECT_EQ(result.stoppedText, c.stoppedText);
    EXPECT_EQ(result.commaAfter, c.commaAfter);
    EXPECT_EQ(result.leftOver, c.leftOver);
    EXPECT_EQ(result.leftOverAtLeast, c.leftOverAtLeast);
  }
}

// The reader prints nothing: the notice is the driver's to show, with the
// name as the bytes it is.
TEST_F(LoadsFile, MissingFileIsReportedWithItsNoticeAndNothingPrinted) {
  LoadTable table;
  ::testing::internal::CaptureStdout();
  LoadsReadResult result = readLoads(files, "none.txt", table);
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(result.problem, LoadsProblem::kMissing);
  EXPECT_EQ(result.n, 0);
  EXPECT_TRUE(result.status.ok()) << "a missing file is made, not refused";
  EXPECT_EQ(out, "");
  const Notice notice = missingLoadsNotice("none.txt");
  ASSERT_EQ(notice.parts().size(), 3u);
  EXPECT_EQ(notice.parts()[0].bytes, std::string(texts::kNoFileBefore));
  EXPECT_EQ(notice.parts()[1].bytes, "none.txt");
  EXPECT_TRUE(notice.parts()[1].raw);
  EXPECT_EQ(notice.parts()[2].bytes, std::string(texts::kNoFileAfter));
}

TEST(Random, FollowsTheLinearCongruentialSequence) {
  RandomState random{12345};
  // From 12345 the first state is 12345 * 214013 + 2531011 = 2644521496. Shifted right by 16 that
  // is 40352, and masking to 15 bits leaves 7584.
  const int expected[] = {7584, 19164, 25795, 22125, 5828};
  for (int value : expected) EXPECT_EQ(nextRandom(random), value);
  // Starting from the largest state makes the very first multiplication wrap modulo 2^32, which is
  // well defined for the unsigned state.
  RandomState top{0xFFFFFFFFu};
  for (int i = 0; i < 1000; ++i) {
    int r = nextRandom(top);
    ASSERT_GE(r, 0);
    ASSERT_LE(r, 32767);
  }
}

TEST_F(LoadsFile, GeneratesThirtyMassesFromTheSeed) {
  ASSERT_TRUE(generateLoads(files, "new.txt", 7).ok());
  std::string bytes = readFile("new.txt");
  const std::string head = "30\r\n2.674\r\n478.992\r\n418.441\r\n";
  EXPECT_EQ(bytes.substr(0, head.size()), head);
  EXPECT_EQ(bytes.substr(bytes.size() - 9), "306.447\r\n");
  LoadTable table;
  LoadsReadResult result = readLoads(files, "new.txt", table);
  EXPECT_EQ(result.problem, LoadsProblem::kNone);
  EXPECT_EQ(result.n, kGeneratedLoads);
}

TEST_F(LoadsFile, GeneratorReportsAFileItCannotCreate) {
  Status status = generateLoads(files, "no/such/folder.txt", 1);
  EXPECT_FALSE(status.ok());
}

}  // namespace

}  // namespace loadsplit
