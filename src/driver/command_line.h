// The command line: what the user asked for, and the texts that answer
// --help, --version and a wrong call. Parsing only; the caller acts on it.
//
// Arguments are read left to right and the first one that settles the outcome
// wins, as with getopt: "--help --bogus" shows the help, "--bogus --help" is
// a usage error. Options may stand before or after the name, --summary
// too: it asks for the answer about the one name given, which it needs. Only the exact
// spellings are options: no bundling (-hV), no abbreviations (--hel), no
// "=value". After "--" every argument is a name. A lone "-" is refused rather
// than taken as the base name "-": it reads as "standard input", which the
// program does not offer, and a missing "-.txt" would be created with random
// loads; "loadsplit -- -" still names it. An empty name is refused too, since
// it would mean the files ".txt" and "allold.txt", and so is a name that is
// empty after its folder ("data/", as shell completion gives a folder), which
// would mean the hidden "data/.txt" and "data/allold.txt", and so is one
// whose last part is "." or ".." ("sub/.."), which names a folder as well
// and would mean "sub/...txt" and "sub/..allold.txt". A name with a control
// byte is refused before all these: a NUL would end the name the system
// is given short of the one the user gave, so that "data.txt<NUL>" would put
// the result over the loads file, and shown raw in a message any control
// byte would steer the terminal.
#pragma once

#include <string>
#include <string_view>

#include "common/status.h"
#include "platform/conventions.h"

namespace loadsplit {

enum class CommandMode {
  kDialogue,    // no name given: ask for it, wait for a key at the end
  kRun,         // a base name given: no prompt, no key wait
  kSummary,     // -s, --summary and a base name: the answer alone, no file written
  kHelp,        // -h, --help
  kVersion,     // -V, --version
  kUsageError,  // see CommandLine::problem
};

enum class UsageProblem {
  kNone,
  kUnknownOption,    // starts with "-" (or "/" on Windows) and is none of the options
  kMoreThanOneName,  // a second name, before or after "--"
  kEmptyName,        // ""
  kOnlyAFolder,      // "data/": nothing after the folder
  kDotFolder,        // ".", "..", "sub/..": the last part is a folder
  kControlByte,      // holds a byte 0x01-0x1F or 0x7F ("a<TAB>b")
  kLoneDash,         // "-" before "--"
  kSummaryNoName,    // -s or --summary, and no name before or after it
};

struct CommandLine {
  CommandMode mode = CommandMode::kDialogue;
  std::string baseName;  // kRun and kSummary only; the argument's bytes as given
  UsageProblem problem = UsageProblem::kNone;
  std::string offending;  // kUsageError only: the argument at fault
};

// argv[0] is the program's own name and is not looked at; argv[argc] need not
// be a null pointer. Where the system's programs answer "/?" (Windows), that
// argument asks for the help as --help does, and any other that starts with
// "/" is an unknown option, unless it comes after "--".
CommandLine parseCommandLine(int argc, const char* const* argv,
                             const SystemConventions& conventions = systemConventions());

// Whether `baseName` names a folder and nothing in it: it ends with one of
// the system's folder separators ("data/"; "data\\" and "C:" on Windows).
bool isOnlyAFolder(std::string_view baseName,
                   const SystemConventions& conventions = systemConventions());

// Whether the last part of `baseName`, after its folder, is "." or "..",
// which name folders, not files.
bool endsInDotFolder(std::string_view baseName,
                     const SystemConventions& conventions = systemConventions());

// Whether `name` holds a control byte (isControlByte).
bool holdsControlByte(std::string_view name);

// The refusal of a name that holds a control byte: `before` (the text that
// opens its quote), the name with its control bytes as "?", which the first
// of them is, by its place and code, and `after`, which ends the sentence.
Status controlByteMessage(std::string_view before, std::string_view name, std::string_view after);

// The --help text, CP866, for standard output, with "/?" and the exit status
// of an interrupted run as the system has them.
std::string usageText(const SystemConventions& conventions = systemConventions());

// The --version text: "loadsplit <version>\n".
std::string versionText();

// The message for a usage error, for printError:
// the problem, the offending argument as raw bytes, and a line pointing to
// --help. Its status is failed.
Status usageErrorMessage(const CommandLine& commandLine);

// The exit status of a wrong call.
inline constexpr int kUsageExitStatus = 2;

}  // namespace loadsplit
