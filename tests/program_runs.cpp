#include "program_runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "encodings.h"
#include "fixtures.h"

namespace fs = std::filesystem;

std::string linkEntry(const std::string& target) { return "(link to " + target + ")"; }

LoadsCase::LoadsCase(std::string name, std::string loads, int status, std::string err,
                     std::vector<std::string> listing)
    : name(std::move(name)),
      loads(std::move(loads)),
      status(status),
      err(std::move(err)),
      listing(std::move(listing)) {}

LoadsCase LoadsCase::withSummary(int found, const std::string& viewed) const {
  LoadsCase c = *this;
  c.summary = Summary{found, viewed};
  return c;
}

LoadsCase LoadsCase::withFirstParts(Parts parts) const {
  LoadsCase c = *this;
  c.firstParts = std::move(parts);
  return c;
}

LoadsCase LoadsCase::withResultLine(std::string line) const {
  LoadsCase c = *this;
  c.resultLines.push_back(std::move(line));
  return c;
}

RunOutcome ProgramTest::run(const std::string& input, const RunOptions& options) {
  RunOutcome outcome = runProgram(dir(), input, options);
  EXPECT_FALSE(outcome.timedOut) << "the run hit its time bound and was killed after "
                                 << outcome.seconds << " s";
  return outcome;
}

void ProgramTest::runLoadsCases(const std::vector<LoadsCase>& cases) {
  const std::string closing = savedIn(kCaseResultFile);
  for (const LoadsCase& c : cases) {
    SCOPED_TRACE(c.name);
    clearFolder();
    writeFile(kCaseLoadsFile, c.loads);
    RunOutcome outcome = run(std::string(kCaseBase) + "\n");
    if (outcome.timedOut) return;  // the rest would hang as well
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.err, c.err);
    FolderState expected{{kCaseLoadsFile, c.loads}};
    if (c.status != 0) {
      EXPECT_EQ(outcome.out, prompt());
      EXPECT_EQ(folderState(), expected);
      continue;
    }
    if (c.summary) {
      EXPECT_EQ(
          maskAfter(outcome.out, consoleTimeLabel()),
          prompt() + summary(c.summary->found, c.summary->viewed, c.summary->viewed) + closing);
    } else {
      EXPECT_EQ(outcome.out.rfind(prompt() + toCp866("Первый алгоритм"), 0), 0u);
      EXPECT_EQ(
          outcome.out.substr(outcome.out.size() - std::min(outcome.out.size(), closing.size())),
          closing);
    }
    const std::string result = readFile(kCaseResultFile);
    if (!c.listing.empty()) {
      EXPECT_EQ(listingOf(result), c.listing);
    }
    if (c.firstParts) {
      EXPECT_EQ(firstParts(result), *c.firstParts);
    }
    for (const std::string& line : c.resultLines) {
      EXPECT_NE(result.find(line), std::string::npos) << line;
    }
    expected[kCaseResultFile] = result;
    EXPECT_EQ(folderState(), expected);
  }
}

FolderState ProgramTest::folderState() const {
  FolderState found;
  for (auto& entry : fs::recursive_directory_iterator(dir())) {
    const std::string path = entry.path().lexically_relative(dir()).generic_string();
    if (entry.is_symlink()) {
      found[path] = linkEntry(fs::read_symlink(entry.path()).string());
    } else if (entry.is_directory()) {
      found[path] = kFolderEntry;
    } else {
      found[path] = readFile(entry.path().string());
    }
  }
  return found;
}

std::set<std::string> ProgramTest::fileNames() const {
  std::set<std::string> names;
  for (auto& entry : fs::directory_iterator(dir())) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

void ProgramTest::clearFolder() const {
  for (auto& entry : fs::directory_iterator(dir())) fs::remove_all(entry.path());
}

bool programIsForWindows() {
  const char* platform = std::getenv("LOADSPLIT_PLATFORM");
  return platform != nullptr && std::string_view(platform) == "windows";
}

Parts firstParts(const std::string& result) {
  Parts parts;
  std::istringstream lines(result);
  std::string line;
  const std::string solution = toCp1251("Решение ");
  bool inFirst = false;
  while (std::getline(lines, line)) {
    if (line.rfind(solution, 0) == 0) {
      parts.emplace_back();
      inFirst = true;
    } else if (inFirst && line.rfind("p[", 0) == 0) {
      parts.back().push_back(std::stoi(line.substr(2)));
    } else if (line.rfind("p[", 0) != 0 && line.find(toCp1251("часть")) == std::string::npos) {
      inFirst = false;
    }
  }
  return parts;
}

std::vector<std::string> listingOf(const std::string& result) {
  std::vector<std::string> masses;
  std::size_t at = result.find(toCp1251("Всего элементов:   "));
  if (at == std::string::npos) return {"(no listing)"};
  at = result.find("\r\n", at) + 2;
  for (;;) {
    char label[16];
    std::snprintf(label, sizeof label, "p[%2zu]= ", masses.size() + 1);
    if (result.compare(at, std::string_view(label).size(), label) != 0) break;
    at += std::string_view(label).size();
    std::size_t end = result.find("\r\n", at);
    masses.push_back(result.substr(at, end - at));
    at = end + 2;
  }
  return masses;
}
