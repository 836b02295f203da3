#include "input/loads_file.h"

#include <ctime>
#include <istream>
#include <memory>
#include <streambuf>
#include <string>

#include "platform/console.h"
#include "platform/text_file.h"

namespace {

bool isSpace(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The file's text as a stream, read a block at a time as the numbers are
// taken, so the stream reads exactly as far as the numbers go.
class TextStreamBuffer : public std::streambuf {
 public:
  explicit TextStreamBuffer(TextReader& reader) : reader_(reader) {}

 protected:
  int_type underflow() override {
    const std::size_t got = reader_.read(block_, sizeof block_);
    if (got == 0) return traits_type::eof();
    setg(block_, block_, block_ + got);
    return traits_type::to_int_type(block_[0]);
  }

 private:
  TextReader& reader_;
  char block_[1 << 12];
};

}  // namespace

namespace {
LoadsReadResult parseLoads(TextReader& reader, LoadTable& table);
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

namespace {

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
  // Once an extraction fails the stream stays failed, so every later slot
  // keeps its 0.0; a failed extraction must not store what it parsed.
  for (int i = 1; i <= count; ++i) {
    double mass = 0.0;
    if (stream >> mass) table.m[i] = mass;
  }

  int n = count;
  for (int i = 1; i <= count; ++i) {
    if (table.m[i] == 0.0) {  // -0.0 too
      n = i - 1;
      result.stoppedAt = i;
      break;
    }
  }
  table.n = n;
  result.n = n;
  if (n == 0) result.problem = LoadsProblem::kNoUsableLoad;
  return result;
}

}  // namespace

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
    return failure(texts::kFileQuoted)
        .raw(path)
        .text(texts::kQuoteEnd)
        .text(texts::kCannotCreateLoads)
        .because(error);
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
