// The program against permissions that hold, end to end: files and folders
// that cannot be written or read, results that cannot be put in place, run
// as an unprivileged user where the tests run as root. Each test checks the
// message, the exit status and every file left behind.

#include "fault_fixtures.h"

namespace loadsplit::testing {

namespace {

TEST_F(UnprivilegedFault, ScratchFileThatCannotBeCreatedStopsTheRunBeforeTheSearch) {
  const struct {
    const char* name;
    bool leftover;  // a scratch file of an earlier run, which cannot be removed
  } cases[] = {{"read-only current folder", false},
               {"leftover scratch file in a read-only current folder", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setMode(dir(), fs::perms::owner_all);
    clearFolder();
    writeFile("d.txt", kLoads);
    FolderState expected{{"d.txt", kLoads}};
    if (c.leftover) {
      writeFile("outdos", "JUNK\r\n");
      expected["outdos"] = "JUNK\r\n";
    }
    handOver();
    setMode(dir(), fs::perms::owner_read | fs::perms::owner_exec);
    RunOutcome outcome = runUnprivileged("d");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, prompt());  // no summary, no closing message
    EXPECT_EQ(outcome.err, scratchFailure(kNoPermissionUtf8));
    EXPECT_EQ(folderState(), expected);
  }
}

TEST_F(UnprivilegedFault, LeftoverScratchFileWithoutWritePermissionIsReplaced) {
  const std::string clean = cleanResult(kLoads);
  writeFile("d.txt", kLoads);
  writeFile("outdos", "JUNK\r\n");
  handOver();
  setMode("outdos", fs::perms::owner_read);
  RunOutcome outcome = runUnprivileged("d");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(fileNames(), (std::set<std::string>{"d.txt", "dallold.txt"}));
  EXPECT_EQ(maskAfter(readFile("dallold.txt"), resultTimeLabel()), clean);
}

// The result is made before the search: a folder it cannot be written in
// refuses the run before any block, and nothing is created.
TEST_F(UnprivilegedFault, ResultInAFolderThatCannotBeWrittenIsRefusedBeforeTheSearch) {
  const struct {
    const char* name;
    const char* earlier;  // a result of an earlier run, or nullptr
  } cases[] = {{"no earlier result", nullptr}, {"an earlier result", "earlier\r\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setMode(dir(), fs::perms::owner_all);
    if (fs::exists("data")) setMode("data", fs::perms::owner_all);
    clearFolder();
    fs::create_directory("data");
    writeFile("data/d.txt", kLoads);
    if (c.earlier) writeFile("data/dallold.txt", c.earlier);
    handOver();
    setMode("data", fs::perms::owner_read | fs::perms::owner_exec);
    const FolderState before = folderState();
    RunOutcome outcome = runUnprivileged("data/d");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, prompt());
    EXPECT_EQ(outcome.err, resultRefused("data/dallold.txt", kNoPermissionUtf8));
    EXPECT_EQ(folderState(), before);
  }
}

// What keeps the rename from putting the result in place is found out before
// the search, not after the whole listing: the run is refused as a result
// that cannot be made is, naming the true reason, and nothing is made.
TEST_F(UnprivilegedFault, ResultThatCouldNotBePutInPlaceIsRefusedBeforeTheSearch) {
  if (geteuid() != 0) GTEST_SKIP() << "another user's file and the attributes i and a need root";
  enum class Block { kOthersFileInStickyFolder, kImmutable, kAppendOnly, kAppendOnlyFolder };
  const struct {
    const char* name;
    Block block;
    const char* reasonUtf8;
  } cases[] = {
      {"an earlier result of another user's in a sticky folder", Block::kOthersFileInStickyFolder,
       "прежний файл принадлежит другому пользователю, а в этом каталоге заменять файл может "
       "только его владелец (бит sticky)"},
      {"an immutable earlier result (chattr +i)", Block::kImmutable,
       "прежний файл защищён от изменения и замены (атрибут i, chattr +i)"},
      {"an append-only earlier result (chattr +a)", Block::kAppendOnly,
       "прежний файл можно только дописывать, но не заменить (атрибут a, chattr +a)"},
      {"an append-only folder (chattr +a)", Block::kAppendOnlyFolder,
       "в каталог можно только добавлять файлы, но не переименовывать и не удалять их (атрибут "
       "a, chattr +a)"},
  };
  std::string attributesRefused;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setMode(dir(), fs::perms::owner_all);
    clearFolder();
    fs::create_directory("shared");
    writeFile("shared/d.txt", kLoads);
    writeFile("shared/dallold.txt", "earlier\r\n");
    handOver();
    std::unique_ptr<FileAttribute> attribute;
    if (c.block == Block::kOthersFileInStickyFolder) {
      // Root's folder, open to all with the sticky bit, as /tmp is; root's file in it.
      ASSERT_EQ(lchown("shared", 0, 0), 0);
      ASSERT_EQ(lchown("shared/dallold.txt", 0, 0), 0);
      ASSERT_EQ(chmod("shared", 01777), 0);
    } else {
      const bool folder = c.block == Block::kAppendOnlyFolder;
      attribute = std::make_unique<FileAttribute>(
          folder ? "shared" : "shared/dallold.txt",
          c.block == Block::kImmutable ? FS_IMMUTABLE_FL : FS_APPEND_FL);
      if (!attribute->set()) {
        attributesRefused += std::string(" ") + c.name + ";";
        continue;
      }
    }
    const FolderState before = folderState();
    RunOutcome outcome = runUnprivileged("shared/d");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, prompt());
    EXPECT_EQ(outcome.err, resultRefused("shared/dallold.txt", c.reasonUtf8));
    EXPECT_EQ(folderState(), before);
  }
  if (!attributesRefused.empty()) {
    GTEST_SKIP() << "this file system takes no attributes i and a:" << attributesRefused;
  }
}

// A run that could not write its result is refused before a missing loads
// file is promised or made: the refusal is the result's (or the scratch
// file's), and no file of random masses is left behind.
TEST_F(UnprivilegedFault, MissingLoadsFileInAFolderThatCannotBeWrittenIsNeitherPromisedNorMade) {
  const struct {
    const char* name;
    const char* base;
    const char* folder;  // the folder that is made read-only
    std::string err;
  } cases[] = {{"its folder is not writable", "data/x", "data",
                resultRefused("data/xallold.txt", kNoPermissionUtf8)},
               {"the current folder is read-only", "x", ".", scratchFailure(kNoPermissionUtf8)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setMode(dir(), fs::perms::owner_all);
    clearFolder();
    fs::create_directory("data");
    handOver();
    setMode(c.folder, fs::perms::owner_read | fs::perms::owner_exec);
    RunOutcome outcome = runUnprivileged(c.base);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, prompt());
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(folderState(), (FolderState{{"data", kFolderEntry}}));
  }
}

TEST_F(UnprivilegedFault, LoadsPathThatCannotBeReadIsReportedNotReplaced) {
  const struct {
    const char* name;
    const char* base;
  } cases[] = {{"a file without read permission", "x"},
               {"a file in a folder that cannot be searched", "closed/x"}};
  writeFile("x.txt", kLoads);
  fs::create_directory("closed");
  writeFile("closed/x.txt", kLoads);
  handOver();
  setMode("x.txt", fs::perms::owner_write);
  setMode("closed", fs::perms::owner_read | fs::perms::owner_write);
  const FolderState before = folderState();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunOutcome outcome = runUnprivileged(c.base);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, prompt());
    EXPECT_EQ(outcome.err, loadsUnreadable(std::string(c.base) + ".txt", kNoPermissionUtf8));
    EXPECT_EQ(folderState(), before);
  }
}

}  // namespace

}  // namespace loadsplit::testing
