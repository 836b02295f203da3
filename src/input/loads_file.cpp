#include "input/loads_file.h"

#include <ctime>
#include <istream>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>

#include "platform/folder.h"
#include "platform/text_file.h"

namespace loadsplit {

namespace {

bool isSpace(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The file's text as a stream, read a block at a time as the numbers are
// taken, so the stream reads exactly as far as the numbers go.
// It can also tell the text taken since a mark, so that a warning can quote
// the file's own words, and serve no more than a given number of bytes for a
// while, so that no extraction takes in more than that. A byte-order mark
// that opens the file (editors on Windows write one) is no part of the text.
// [gptr, egptr) is what the stream may take now; [egptr, held_) the rest of
// the block, held back by the limit.
class TextStreamBuffer : public std::streambuf {
 public:
  explicit TextStreamBuffer(TextReader& reader) : reader_(reader) {}

  void mark() {
    marked_.clear();
    markFrom_ = gptr();
  }
  void unmark() {
    marked_.clear();
    markFrom_ = nullptr;
  }
  std::string markedText() const {
    std::string text = marked_;
    if (markFrom_ != nullptr) text.append(markFrom_, static_cast<std::size_t>(gptr() - markFrom_));
    return text;
  }

  // From here on the stream is served at most `bytes` bytes, until unlimit().
  void limit(std::size_t bytes) {
    limited_ = true;
    allowed_ = bytes;
    reachedLimit_ = false;
    if (gptr() != nullptr) serveFrom(gptr());
  }
  void unlimit() {
    limited_ = false;
    reachedLimit_ = false;
    if (gptr() != nullptr) setg(block_, gptr(), held_);
  }
  // Whether the stream asked for a byte past the limit.
  bool reachedLimit() const { return reachedLimit_; }

  // Counts the words from here on, without keeping any of them, until the
  // text ends or `bound` words are counted and another begins. Adds them to
  // `count`; true when it stopped at the bound. `inWord`: the stream stands
  // inside a word already counted. Not while limited.
  bool countWords(std::uint64_t bound, std::uint64_t& count, bool inWord = false) {
    for (;;) {
      if (gptr() == egptr() && traits_type::eq_int_type(underflow(), traits_type::eof())) {
        return false;
      }
      for (char* c = gptr(); c < egptr(); ++c) {
        const bool space = isSpace(static_cast<unsigned char>(*c));
        if (!space && !inWord) {
          if (count == bound) {
            setg(block_, c, egptr());
            return true;
          }
          ++count;
        }
        inWord = !space;
      }
      setg(block_, egptr(), egptr());
    }
  }

 protected:
  int_type underflow() override {
    if (gptr() != nullptr && gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (limited_ && allowed_ == 0) {
      reachedLimit_ = true;
      return traits_type::eof();
    }
    if (gptr() != nullptr && gptr() < held_) {  // the rest of the block, held back so far
      serveFrom(gptr());
      return traits_type::to_int_type(*gptr());
    }
    if (markFrom_ != nullptr) {
      marked_.append(markFrom_, static_cast<std::size_t>(held_ - markFrom_));
      markFrom_ = held_;  // nothing of it twice, should the text end here
    }
    std::size_t got = reader_.read(block_, sizeof block_);
    std::size_t from = 0;
    if (first_ && got >= 3 && std::string_view(block_, 3) == "\xEF\xBB\xBF") from = 3;
    first_ = false;
    if (from == got && got > 0) {  // the file held the mark alone, so far
      got = reader_.read(block_, sizeof block_);
      from = 0;
    }
    if (got == 0) return traits_type::eof();
    held_ = block_ + got;
    serveFrom(block_ + from);
    markFrom_ = markFrom_ != nullptr ? block_ + from : nullptr;
    return traits_type::to_int_type(block_[from]);
  }

 private:
  // Lets the stream take the block's bytes from `from` on, as far as the limit allows.
  void serveFrom(char* from) {
    std::size_t bytes = static_cast<std::size_t>(held_ - from);
    if (limited_) {
      if (bytes > allowed_) bytes = allowed_;
      allowed_ -= bytes;
    }
    setg(block_, from, from + bytes);
  }

  TextReader& reader_;
  char block_[1 << 12];
  char* held_ = nullptr;
  bool first_ = true;
  std::string marked_;
  const char* markFrom_ = nullptr;
  bool limited_ = false;
  std::size_t allowed_ = 0;
  bool reachedLimit_ = false;
};

// What a warning may quote of the file: a word at most 24 bytes long, with
// control bytes shown as '?', so that no byte of the file can steer a terminal.
std::string quotable(std::string text) {
  if (text.size() > 24) text.resize(24);
  return shownSafely(text);
}

// Takes the rest of the word the stream stands in, up to a limit.
void appendRestOfWord(std::istream& stream, std::string& text) {
  while (text.size() < 64) {
    const int c = stream.peek();
    if (c == std::char_traits<char>::eof() || isSpace(c)) break;
    text += static_cast<char>(stream.get());
  }
}

bool isDigit(int c) { return c >= '0' && c <= '9'; }

// Whether `text` is an optionally signed run of digits: the whole part a
// decimal comma may follow.
bool isWholeNumeral(std::string_view text) {
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
  if (text.empty()) return false;
  for (char c : text) {
    if (!isDigit(c)) return false;
  }
  return true;
}

// What follows a whole number at a comma: the digits after the comma (kept
// while the number stays within kLongestMassWord bytes, only skipped past
// that), and whether they end the word.
struct AfterComma {
  std::string digits;
  bool tooLong = false;  // the number goes on past kLongestMassWord
  bool endsWord = false;
};

// Takes the comma and the digits after it; the stream then stands at the
// first byte that is no digit.
AfterComma readAfterComma(std::istream& stream, std::size_t wholeSize) {
  AfterComma after;
  stream.get();
  std::size_t size = wholeSize + 1;
  while (isDigit(stream.peek())) {
    const char c = static_cast<char>(stream.get());
    if (size <= kLongestMassWord) after.digits += c;
    ++size;
  }
  after.tooLong = size > kLongestMassWord;
  const int next = stream.peek();
  after.endsWord = next == std::char_traits<char>::eof() || isSpace(next);
  return after;
}

// Whether the number a successful extraction took, as written, is no whole
// number of grams: a digit other than 0 stands past the third decimal once
// its exponent has moved the point (1.0005, 1000.5e-3; not 1.0000 or 1.5e-2).
bool finerThanAGram(std::string_view numeral) {
  std::size_t at = 0;
  if (at < numeral.size() && (numeral[at] == '+' || numeral[at] == '-')) ++at;
  // The place of the last digit other than 0: decimals after the point, or
  // minus the zeros that end the whole part.
  bool nonZero = false;
  std::int64_t lastPlace = 0;
  std::int64_t trailingZeros = 0;
  for (; at < numeral.size() && isDigit(numeral[at]); ++at) {
    if (numeral[at] == '0') {
      ++trailingZeros;
    } else {
      nonZero = true;
      trailingZeros = 0;
    }
  }
  if (nonZero) lastPlace = -trailingZeros;
  if (at < numeral.size() && numeral[at] == '.') {
    ++at;
    for (std::int64_t place = 1; at < numeral.size() && isDigit(numeral[at]); ++at, ++place) {
      if (numeral[at] != '0') {
        nonZero = true;
        lastPlace = place;
      }
    }
  }
  if (!nonZero) return false;
  std::int64_t exponent = 0;
  if (at < numeral.size() && (numeral[at] == 'e' || numeral[at] == 'E')) {
    ++at;
    bool negative = false;
    if (at < numeral.size() && (numeral[at] == '+' || numeral[at] == '-')) {
      negative = numeral[at] == '-';
      ++at;
    }
    // Far past any double's exponent, and far from overflowing.
    constexpr std::int64_t kFar = std::int64_t{1} << 40;
    for (; at < numeral.size() && isDigit(numeral[at]); ++at) {
      if (exponent < kFar) exponent = exponent * 10 + (numeral[at] - '0');
    }
    if (negative) exponent = -exponent;
  }
  return lastPlace - exponent > 3;
}

LoadsReadResult parseLoads(TextReader& reader, LoadTable& table) {
  LoadsReadResult result;
  TextStreamBuffer buffer(reader);
  std::istream stream(&buffer);
  stream.imbue(std::locale::classic());
  stream >> std::ws;
  if (stream.eof()) {
    result.problem = LoadsProblem::kEmpty;
    return result;
  }
  int count = 0;
  stream >> count;
  // The count must be a whole token: "30.5" or "30kg" is no count.
  if (stream.fail() || (!stream.eof() && !isSpace(stream.peek()))) {
    result.problem = LoadsProblem::kBadCount;
    return result;
  }
  result.declared = count;
  if (count < 0) {
    result.problem = LoadsProblem::kNegativeCount;
    return result;
  }
  if (count > kMaxLoads) {
    result.problem = LoadsProblem::kCountTooLarge;
    return result;
  }

  for (int i = 0; i <= count; ++i) table.m[i] = 0.0;
  // Reading stops at the first mass that is missing, no number or zero; a
  // failed extraction must not store what it parsed.
  int n = count;
  std::string text;
  bool inWord = false;  // the stream stands in a word after the masses, counted
  for (int i = 1; i <= count; ++i) {
    stream >> std::ws;
    buffer.mark();
    // The extraction keeps every byte of the number it takes: a numeral of
    // any length must cost no more than kLongestMassWord, and one byte more
    // tells where the number ends.
    buffer.limit(kLongestMassWord + 1);
    double mass = 0.0;
    bool read = static_cast<bool>(stream >> mass);
    if (buffer.reachedLimit()) read = false;  // its number goes on: no mass
    text = buffer.markedText();
    buffer.unmark();
    buffer.unlimit();
    if (!read) {
      stream.clear();
      appendRestOfWord(stream, text);
    }
    // "12,5" is 12.5: a spreadsheet set to a decimal comma writes it so. Any
    // other comma ("1,000.5", "1,2,3") ends the number as it always did, for
    // its meaning is not sure; the next mass is then ",000.5".
    std::string numeral = text;  // the number as a point would write it
    std::string afterNumber;     // what such another comma began, taken already
    bool decimalComma = false;
    if (read && stream.peek() == ',' && isWholeNumeral(text)) {
      const AfterComma after = readAfterComma(stream, text.size());
      decimalComma = !after.digits.empty() && after.endsWord;
      if (decimalComma) {
        numeral = text + '.' + after.digits;
        text += ',' + after.digits;
        std::istringstream pointed(numeral);
        pointed.imbue(std::locale::classic());
        read = !after.tooLong && static_cast<bool>(pointed >> mass);
      } else {
        afterNumber = ',' + after.digits;
      }
    }
    if (!read || mass == 0.0) {  // -0.0 too
      n = i - 1;
      result.stoppedAt = i;
      result.stoppedText = quotable(text);
      break;
    }
    table.m[i] = mass;
    if (decimalComma && result.decimalCommaAt == 0) {
      result.decimalCommaAt = i;
      result.decimalCommaText = quotable(text);
    }
    if (result.cutDecimalsAt == 0 && finerThanAGram(numeral)) {
      result.cutDecimalsAt = i;
      result.cutDecimalsText = quotable(text);
    }
    if (!afterNumber.empty() || stream.peek() == ',') {
      result.commaAfter = i;
      result.commaText = quotable(text);
    }
    if (!afterNumber.empty()) {
      if (i == count) {
        // The first word after the masses, begun: counted below.
        result.leftOver = 1;
        inWord = true;
        break;
      }
      // The next mass is what the comma began, and no number.
      if (afterNumber.size() > 64) afterNumber.resize(64);
      appendRestOfWord(stream, afterNumber);
      n = i;
      result.stoppedAt = i + 1;
      result.stoppedText = quotable(afterNumber);
      break;
    }
  }
  table.n = n;
  result.n = n;
  if (n == 0) result.problem = LoadsProblem::kNoUsableLoad;
  if (result.stoppedAt != 0) return result;
  // Words after the count's masses are not used; the user is told how many,
  // or that there are at least so many. Counting them reads on without
  // keeping anything, and stops there.
  result.leftOverAtLeast = buffer.countWords(kLeftOverCounted, result.leftOver, inWord);
  return result;
}

// The message for a loads file that cannot be used, or success.
Status problemMessage(std::string_view path, const LoadsReadResult& read) {
  switch (read.problem) {
    case LoadsProblem::kNone:
    case LoadsProblem::kMissing:
      return success();
    case LoadsProblem::kUnreadable:
      if (!read.missingFolder.empty()) {
        return failureAboutFile(path, texts::kCannotOpenLoads)
            .text(texts::kMissingFolderBefore)
            .raw(read.missingFolder)
            .text("\".");
      }
      return failureAboutFile(path, texts::kCannotOpenLoads).because(read.error);
    case LoadsProblem::kEmpty:
      return failureAboutFile(path, texts::kEmptyLoads);
    case LoadsProblem::kBadCount:
      return failureAboutFile(path, texts::kBadCount);
    case LoadsProblem::kNegativeCount:
      return failureAboutFile(path, texts::kNegativeCount);
    case LoadsProblem::kCountTooLarge:
      return failureAboutFile(path, texts::kCountTooLarge);
    case LoadsProblem::kNoUsableLoad:
      return failureAboutFile(path, texts::kNoUsableLoad);
  }
  return success();
}

// The loads end before the count's: which load, the text there, how many are
// used, and for "12,5" that the decimal point is a point.
Warning cutMessage(std::string_view path, const LoadsReadResult& read) {
  Warning message = warningAboutFile(path, texts::kStoppedAtLoad);
  message.number(read.stoppedAt);
  if (!read.stoppedText.empty()) {
    message.text(texts::kQuoteOpen).raw(read.stoppedText).text(texts::kQuoteClose);
  }
  message.text(texts::kStoppedReason).number(read.n).text(texts::kStoppedOf).number(read.declared);
  if (read.commaAfter != 0 && read.commaAfter + 1 == read.stoppedAt) {
    message.text(texts::kCommaBefore)
        .number(read.commaAfter)
        .text(texts::kCommaTaken)
        .raw(read.commaText);
  }
  return message;
}

// The read's messages, made from what it found.
LoadsReadResult withMessages(std::string_view path, LoadsReadResult read) {
  read.status = problemMessage(path, read);
  if (read.problem != LoadsProblem::kNone) return read;
  // Each is told once, at the first load it is true of: one is enough to
  // look at the file again.
  const auto firstLoad = [&](std::string_view before, int load, const std::string& written) {
    Warning message = warningAboutFile(path, before);
    message.number(load).text(texts::kQuoteOpen).raw(written).text(texts::kQuoteClose).text(".");
    read.warnings.push_back(std::move(message));
  };
  if (read.decimalCommaAt > 0) {
    firstLoad(texts::kDecimalCommaBefore, read.decimalCommaAt, read.decimalCommaText);
  }
  if (read.cutDecimalsAt > 0) {
    firstLoad(texts::kCutDecimalsBefore, read.cutDecimalsAt, read.cutDecimalsText);
  }
  if (read.stoppedAt > 0) read.warnings.push_back(cutMessage(path, read));
  if (read.leftOver > 0) {
    Warning leftOver = warningAboutFile(path, texts::kLeftOverBefore);
    leftOver.text(read.leftOverAtLeast ? std::string_view(texts::kLeftOverAtLeast) : "")
        .number(static_cast<std::int64_t>(read.leftOver))
        .text(".");
    read.warnings.push_back(std::move(leftOver));
  }
  return read;
}

// What readLoads finds, before its messages are made.
LoadsReadResult readWithoutMessages(FileSystem& files, std::string_view path, LoadTable& table) {
  LoadsReadResult result;
  // The reader's buffers are large; a run has one table and one reader.
  auto reader = std::make_unique<TextReader>(files);
  const OpenResult opened = reader->openRegular(path);
  if (opened == OpenResult::kMissing) {
    // Nothing could be created there: told before a file is promised.
    result.missingFolder = missingFolderOf(files, path);
    if (!result.missingFolder.empty() || isLinkToNothing(files, path)) {
      result.problem = LoadsProblem::kUnreadable;
      result.error = result.missingFolder.empty() ? FileError::kDanglingLink : FileError::kMissing;
      return result;
    }
    result.problem = LoadsProblem::kMissing;
    return result;
  }
  if (opened == OpenResult::kFailed) {
    result.problem = LoadsProblem::kUnreadable;
    result.error = reader->error();
    return result;
  }
  result = parseLoads(*reader, table);
  // A read that failed midway would leave loads unread that the file holds.
  if (reader->failed()) {
    result = LoadsReadResult();
    result.problem = LoadsProblem::kUnreadable;
    result.error = reader->error();
  }
  return result;
}

}  // namespace

LoadsReadResult readLoads(FileSystem& files, std::string_view path, LoadTable& table) {
  return withMessages(path, readWithoutMessages(files, path, table));
}

Notice missingLoadsNotice(std::string_view path) {
  return Notice(texts::kNoFileBefore).raw(path).text(texts::kNoFileAfter);
}

int nextRandom(RandomState& random) {
  random.state = random.state * 214013u + 2531011u;
  return static_cast<int>((random.state >> 16) & 0x7FFF);
}

Status generateLoads(FileSystem& files, std::string_view path, std::uint32_t seed) {
  RandomState random{seed};
  std::string text;
  appendDecimal(text, kGeneratedLoads);
  text += '\n';
  for (int i = 0; i < kGeneratedLoads; ++i) {
    double mass = nextRandom(random) * 899.0 / 32767.0 + 1.0;
    appendFixed(text, mass, 1, 3);
    text += '\n';
  }
  auto cannotCreate = [&](FileError error) {
    return failureAboutFile(path, texts::kCannotCreateLoads).because(error);
  };
  // Only a name that is free: the file is the program's own to remove again.
  FileWriter file(files);
  if (!file.open(path, WriteMode::kCreateNew)) return cannotCreate(file.error());
  file.write(onDisk(text));
  if (!file.close()) {
    // A file begun and not finished would be read next time as a bad one.
    removeFile(files, path);
    return cannotCreate(file.error());
  }
  return success();
}

Status generateLoads(FileSystem& files, std::string_view path) {
  return generateLoads(files, path, static_cast<std::uint32_t>(std::time(nullptr)));
}

}  // namespace loadsplit
