#include "report/result_recoding.h"

#include <array>

#include "platform/text_file.h"

namespace {

constexpr std::array<short, 256> makeTable() {
  std::array<short, 256> table{};
  for (int b = 0; b < 256; ++b) {
    if (b < 0x80) {
      table[b] = static_cast<short>(b);
    } else if (b < 0xB0) {
      table[b] = static_cast<short>(b + 0x40);  // А..Я, а..п
    } else if (b >= 0xE0 && b < 0xF0) {
      table[b] = static_cast<short>(b + 0x10);  // р..я
    } else {
      table[b] = -1;
    }
  }
  table[0xF0] = 0xA8;  // Ё
  table[0xF1] = 0xB8;  // ё
  table[0xFC] = 0xB9;  // №
  return table;
}

constexpr std::array<short, 256> kTable = makeTable();

}  // namespace

int cp1251ByteOf(unsigned char cp866Byte) { return kTable[cp866Byte]; }

void appendRecoded(std::string& out, std::string_view text) {
  std::size_t start = out.size();
  out.resize(start + text.size());
  char* next = out.data() + start;
  for (char c : text) {
    short mapped = kTable[static_cast<unsigned char>(c)];
    *next = static_cast<char>(mapped);
    next += mapped >= 0;  // a dropped byte is overwritten by the next one
  }
  out.resize(static_cast<std::size_t>(next - out.data()));
}

namespace {

// As appendRecoded, with each line end already the CR LF it becomes on disk:
// one pass over the text instead of a second one to find its line ends.
void appendRecodedOnDisk(std::string& out, std::string_view text) {
  std::size_t start = out.size();
  out.resize(start + 2 * text.size());
  char* next = out.data() + start;
  for (char c : text) {
    short mapped = kTable[static_cast<unsigned char>(c)];
    if (mapped == '\n') *next++ = '\r';
    *next = static_cast<char>(mapped);
    next += mapped >= 0;
  }
  out.resize(static_cast<std::size_t>(next - out.data()));
}

}  // namespace

Status recodeResult(std::string_view resultPath) {
  TextFileReader scratch;
  if (scratch.open(kScratchFileName) != OpenResult::kOpened) {
    return failure(texts::kCannotReadScratch);
  }
  TextFileWriter result;
  auto resultFailure = [&] {
    return failure(texts::kFileQuoted)
        .raw(resultPath)
        .text(texts::kQuoteEnd)
        .text(texts::kCannotWriteResult);
  };
  if (!result.open(resultPath, WriteMode::kCreate)) return resultFailure();

  // Blocks small enough to stay in the cache, large enough that a block costs
  // one read and one write call.
  static char block[1 << 16];
  std::string recoded;
  while (std::size_t got = scratch.read(block, sizeof block)) {
    recoded.clear();
    appendRecodedOnDisk(recoded, std::string_view(block, got));
    result.writeVerbatim(recoded);
  }
  // A partial result file is worse than none: the scratch file still has it all.
  if (scratch.failed()) {
    result.close();
    removeFile(resultPath);
    return failure(texts::kCannotReadScratch);
  }
  if (!result.close()) {
    removeFile(resultPath);
    return resultFailure();
  }
  scratch.close();
  removeFile(kScratchFileName);
  return success();
}
