#include "input/loads_file.h"

#include <ctime>
#include <istream>
#include <memory>
#include <streambuf>
#include <string>
#include <string_view>

#include "platform/console.h"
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
// the file's own words. A byte-order mark that opens the file (editors on
// Windows write one) is no part of the text.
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

 protected:
  int_type underflow() override {
    if (markFrom_ != nullptr) {
      marked_.append(markFrom_, static_cast<std::size_t>(egptr() - markFrom_));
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
    setg(block_, block_ + from, block_ + got);
    markFrom_ = markFrom_ != nullptr ? block_ + from : nullptr;
    return traits_type::to_int_type(block_[from]);
  }

 private:
  TextReader& reader_;
  char block_[1 << 12];
  bool first_ = true;
  std::string marked_;
  const char* markFrom_ = nullptr;
};

// What a warning may quote of the file: a word at most 24 bytes long, with
// control bytes shown as '?', so that no byte of the file can steer a terminal.
std::string quotable(std::string text) {
  if (text.size() > 24) text.resize(24);
  for (char& c : text) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) c = '?';
  }
  return text;
}

// Takes the rest of the word the stream stands in, up to a limit.
void appendRestOfWord(std::istream& stream, std::string& text) {
  while (text.size() < 64) {
    const int c = stream.peek();
    if (c == std::char_traits<char>::eof() || isSpace(c)) break;
    text += static_cast<char>(stream.get());
  }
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
  for (int i = 1; i <= count; ++i) {
    stream >> std::ws;
    buffer.mark();
    double mass = 0.0;
    const bool read = static_cast<bool>(stream >> mass);
    text = buffer.markedText();
    buffer.unmark();
    if (!read) {
      stream.clear();
      appendRestOfWord(stream, text);
    }
    if (!read || mass == 0.0) {  // -0.0 too
      n = i - 1;
      result.stoppedAt = i;
      result.stoppedText = quotable(text);
      break;
    }
    table.m[i] = mass;
    // "12,5": the comma ends the number, and the next mass is ",5".
    if (stream.peek() == ',') {
      result.commaAfter = i;
      result.commaText = quotable(text);
    }
  }
  table.n = n;
  result.n = n;
  if (n == 0) result.problem = LoadsProblem::kNoUsableLoad;
  if (result.stoppedAt != 0) return result;
  // Words after the count's masses are not used; the user is told how many.
  // Counting them reads on without keeping anything.
  stream.clear();
  for (stream >> std::ws; stream.peek() != std::char_traits<char>::eof(); stream >> std::ws) {
    while (stream.peek() != std::char_traits<char>::eof() && !isSpace(stream.peek())) stream.get();
    ++result.leftOver;
  }
  return result;
}

}  // namespace

LoadsReadResult readLoads(std::string_view path, LoadTable& table) {
  LoadsReadResult result;
  // The reader's buffers are large; a run has one table and one reader.
  auto reader = std::make_unique<TextReader>();
  const OpenResult opened = reader->openRegular(path);
  if (opened == OpenResult::kMissing) {
    writeConsoleText(ConsoleStream::kOutput, texts::kNoFileBefore);
    writeConsoleRaw(ConsoleStream::kOutput, path);
    writeConsoleText(ConsoleStream::kOutput, texts::kNoFileAfter);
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

int nextRandom(RandomState& random) {
  random.state = random.state * 214013u + 2531011u;
  return static_cast<int>((random.state >> 16) & 0x7FFF);
}

Status generateLoads(std::string_view path, std::uint32_t seed) {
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
  FileWriter file;
  if (!file.open(path, WriteMode::kCreateNew)) return cannotCreate(file.error());
  file.write(onDisk(text));
  if (!file.close()) {
    // A file begun and not finished would be read next time as a bad one.
    removeFile(path);
    return cannotCreate(file.error());
  }
  return success();
}

Status generateLoads(std::string_view path) {
  return generateLoads(path, static_cast<std::uint32_t>(std::time(nullptr)));
}

}  // namespace loadsplit
