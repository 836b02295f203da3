// The names of the temporary results runs write beside their results: a
// start of the system's choosing (a leading dot hides it on POSIX), the
// writing process's id in decimal, ".tmp"; and what the platform's folder
// source tells of its paths and processes. Shared by folder.cpp and the
// systems' folder sources; nothing above the platform includes this.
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

// How the system spells the paths and names of temporary results.
struct TemporaryNaming {
  std::string_view separators;   // what ends a folder in a path
  std::string_view start;        // what every temporary result's name starts with
  std::uint64_t largestProcess;  // the largest id a process can have
};

// The platform's naming.
const TemporaryNaming& temporaryNaming();

// This process's id.
std::uint64_t ownProcess();

// Whether the run of the process `process`, which last wrote its temporary
// result at `written` (nanoseconds since 1970), has ended: no process has the
// id, or the one that has it began after that write. False when it cannot tell.
bool runHasEnded(std::uint64_t process, std::int64_t written);

}  // namespace loadsplit
