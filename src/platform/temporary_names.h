// The names of the temporary results runs write beside their results: a
// start of the system's choosing (a leading dot hides it on POSIX), the
// writing process's id in decimal, ".tmp". The systems' folder sources share
// these; nothing above the platform includes this.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace loadsplit {

// The folder part of `path` up to and with its last character of
// `separators`; "" for a name in the current folder.
std::string folderPartOf(std::string_view path, std::string_view separators);

// `folder` (as folderPartOf gives it), `start`, `process`, ".tmp".
std::string temporaryNameIn(const std::string& folder, std::string_view start,
                            std::uint64_t process);

// The process id a name made by temporaryNameIn with `start` carries, or 0
// when `name` is no such name or its id passes `largest`.
std::uint64_t processOfTemporaryName(std::string_view name, std::string_view start,
                                     std::uint64_t largest);

}  // namespace loadsplit
