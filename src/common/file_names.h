// The names of a run's files, one home for all of them: the loads file and
// the result are the base name the user gave with an ending each, the
// scratch file has one fixed name in the current folder. The temporary
// result beside the result is named by the platform (temporary_names.h), as
// its start is the system's choosing; every other part of the program takes
// these names from here.
#pragma once

#include <string>
#include <string_view>

namespace loadsplit {

// What the loads file's name ends with; a base name typed with it is taken without.
inline constexpr std::string_view kLoadsExtension = ".txt";

// What the result's name ends with after the base name.
inline constexpr std::string_view kResultEnding = "allold.txt";

// The scratch file, in the current folder, that collects a run's output in CP866.
inline constexpr std::string_view kScratchFileName = "outdos";

// "<baseName>.txt": the loads of a run.
inline std::string loadsFileName(std::string_view baseName) {
  return std::string(baseName) + std::string(kLoadsExtension);
}

// "<baseName>allold.txt": the result of a run, in CP1251.
inline std::string resultFileName(std::string_view baseName) {
  return std::string(baseName) + std::string(kResultEnding);
}

}  // namespace loadsplit
