// How console programs are called and how they end on this system, where
// systems differ: a Windows program answers "/?" with its help and takes
// any other "/x" for an option, and one that is interrupted ends with
// STATUS_CONTROL_C_EXIT, where a POSIX one ends by the signal (status
// 128 + n in a shell); and what ends a folder in a path.
#pragma once

#include <string_view>

namespace loadsplit {

struct SystemConventions {
  bool slashQuestionIsHelp = false;        // "/?" asks for the help
  bool slashStartsOption = false;          // "/h", "/v": options, not paths
  bool interruptEndsWithControlC = false;  // interrupted: 0xC000013A, not 128 + n
  // What ends a folder in a path: "/" on POSIX; either slash and a drive's
  // colon on Windows.
  std::string_view folderSeparators = "/";
};

// The conventions of the system the program was built for. Cannot fail.
SystemConventions systemConventions();

}  // namespace loadsplit
