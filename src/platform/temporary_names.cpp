/*
 * Builds and recognises names made of a folder, a start, a decimal process id and ".tmp"; the
 * parser expects the bare name, without its folder, and answers 0 for whatever does not fit.
 */
#include "platform/temporary_names.h"

namespace loadsplit {

namespace {

constexpr std::string_view kTemporaryEnd = ".tmp";

// More digits than any id of a process has, on any system.
constexpr std::size_t kMostDigits = 10;

}  // namespace

std::string folderPartOf(std::string_view path, std::string_view separators) {
  const std::size_t slash = path.find_last_of(separators);
  return std::string(path.substr(0, slash == std::string_view::npos ? 0 : slash + 1));
}

std::string temporaryNameIn(const std::string& folder, std::string_view start,
                            std::uint64_t process) {
  return folder + std::string(start) + std::to_string(process) + std::string(kTemporaryEnd);
}

std::uint64_t processOfTemporaryName(std::string_view name, std::string_view start,
                                     std::uint64_t largest) {
  // The strict length test demands at least one character between start and ending, and keeps the
  // two from overlapping.
  if (name.size() <= start.size() + kTemporaryEnd.size() || !name.starts_with(start) ||
      !name.ends_with(kTemporaryEnd)) {
    return 0;
  }
  const std::string_view digits =
      name.substr(start.size(), name.size() - start.size() - kTemporaryEnd.size());
  // Ten digits reach at most 9,999,999,999, so the 64-bit sum below cannot wrap before it is
  // compared with `largest`.
  if (digits.size() > kMostDigits) return 0;
  std::uint64_t process = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return 0;
    process = process * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return process > largest ? 0 : process;
}

}  // namespace loadsplit
