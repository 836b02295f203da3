// Test support: a fresh temporary folder per test, made the current directory
// for the test's duration (the program keeps its scratch file there), with
// the system's file system for the services a test makes, plus small
// helpers to write and read files byte for byte.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/system_file_system.h"

namespace loadsplit::testing {

class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The folder's absolute path, without a trailing slash.
  const std::string& dir() const { return dir_; }

  // The system's own file system, for the services a test makes.
  SystemFileSystem files;

 private:
  std::string dir_;
  std::string previous_;
  bool startedByTest_ = false;  // a death test's child, in its test's folder
};

// Writes `bytes` to `path` exactly (binary).
void writeFile(const std::string& path, const std::string& bytes);
// The exact bytes of `path`; an empty string when it cannot be read.
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);
// The names in the current folder, sorted.
std::vector<std::string> entriesHere();

}  // namespace loadsplit::testing
