// The program against failing files, end to end: files that cannot be
// created, read or written, names that links, folders or devices hold,
// leftovers of an earlier run and the temporary results of ended ones. Each
// test checks the message, the exit status and every file left behind.

#include "fault_fixtures.h"

namespace loadsplit::testing {

namespace {

TEST_F(Fault, LeftoverScratchFileLeavesNoTraceInTheResult) {
  // Longer than the run's output, with Cyrillic, line ends of every kind and a 0x1A.
  std::string longJunk = toCp866("Решение 1 : \r\nПервая часть : \r\np[ 9] = 999.999\r\n");
  while (longJunk.size() < (3u << 20)) longJunk += "JUNK\r\n\r\x1A\n\xB3\xF0";
  const struct {
    const char* name;
    std::string junk;
  } leftovers[] = {
      {"a short leftover", "JUNK from an interrupted run\r\n"},
      {"a leftover of 3 MB", longJunk},
  };
  const struct {
    const char* name;
    const char* loads;
    std::string err;
  } cases[] = {
      {"positive total, no equal division", "3\n1\n2\n4\n", ""},
      {"positive total, two loads", "2\n1\n2\n", ""},
      {"zero total", "2\n0.0004\n0.0005\n", cutDecimalsWarning("s.txt", 1, "0.0004")},
      {"negative total", "2\n-1\n-2\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string clean = cleanResult(c.loads);
    for (const auto& leftover : leftovers) {
      SCOPED_TRACE(leftover.name);
      clearFolder();
      writeFile("s.txt", c.loads);
      writeFile("outdos", leftover.junk);
      RunOutcome outcome = run("s");
      EXPECT_EQ(outcome.status, 0);
      EXPECT_EQ(outcome.err, c.err);
      FolderState after = folderState();
      EXPECT_EQ(after.size(), 2u);
      EXPECT_EQ(after["s.txt"], c.loads);
      EXPECT_FALSE(fileExists("outdos"));
      const std::string& result = after["sallold.txt"];
      EXPECT_EQ(result.find("JUNK"), std::string::npos);
      EXPECT_TRUE(result.rfind(toCp1251("Решение 1"), 0) == 0 ||
                  result.rfind(toCp1251("Имеется"), 0) == 0);
      // The very bytes of a run without the leftover (the name in it differs).
      EXPECT_EQ(maskAfter(result, resultTimeLabel()), clean);
    }
  }
}

TEST_F(Fault, LoadsPathThatIsAFolderIsReportedNotReplaced) {
  fs::create_directory("f.txt");
  const FolderState before = folderState();
  RunOutcome outcome = run("f");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, prompt());
  EXPECT_EQ(outcome.err, loadsUnreadable("f.txt", kIsFolderUtf8));
  EXPECT_EQ(folderState(), before);
}

TEST_F(Fault, LoadsFileIsNeverRewritten) {
  checkLoadsFileSurvives({
      {"a whole run", kLoads, "", false, 0},
      {"a run cut short by a zero mass", "3\n1\n0\n2\n", "", false, 0},
      {"a count that is no number", "x\n1\n", "", false, 1},
      {"no usable load", "1\n0\n", "", false, 1},
      {"a mass too large", "1\n1e9\n", "", false, 1},
      {"a scratch file that cannot be created", kLoads, "outdos", false, 1},
      {"a result that cannot be written", kLoads, "wallold.txt", false, 1},
  });
}

TEST_F(Fault, GeneratedLoadsFileIsLeftAloneByLaterRuns) {
  ASSERT_EQ(run("g").status, 0);  // created because it was missing
  const std::string generated = readFile("g.txt");
  ASSERT_EQ(generated.rfind("30\r\n", 0), 0u);
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
  fs::last_write_time("g.txt", old);
  RunOutcome again = run("g");
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out.find(toCp866("Нет файла")), std::string::npos);
  EXPECT_EQ(readFile("g.txt"), generated);
  EXPECT_TRUE(fs::last_write_time("g.txt") == old);
}

TEST_F(PosixFault, ResultNameThatIsALinkIsReplacedNotWrittenThrough) {
  const std::string clean = cleanResult(kLoads);
  const char* targets[] = {"gone/folder/result", "/dev/full", "d.txt", "outdos", "victim"};
  for (const char* target : targets) {
    SCOPED_TRACE(target);
    clearFolder();
    writeFile("d.txt", kLoads);
    writeFile("victim", "precious\n");
    fs::create_symlink(target, "dallold.txt");
    RunOutcome outcome = run("d");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(maskAfter(outcome.out, consoleTimeLabel()),
              prompt() + summaryOfKLoads() + savedIn("dallold.txt"));
    EXPECT_EQ(outcome.err, "");
    FolderState after = folderState();
    after["dallold.txt"] = maskAfter(after["dallold.txt"], resultTimeLabel());
    EXPECT_EQ(after,
              (FolderState{{"d.txt", kLoads}, {"victim", "precious\n"}, {"dallold.txt", clean}}));
  }
}

TEST_F(PosixFault, LinkNamedLikeTheScratchFileIsReplacedNotWrittenThrough) {
  const std::string clean = cleanResult(kLoads);
  const struct {
    const char* name;
    const char* target;
    bool hard;
  } cases[] = {
      {"a symbolic link to a file of the user's", "victim", false},
      {"a symbolic link to the loads file", "d.txt", false},
      {"a hard link to a file of the user's", "victim", true},
      {"a symbolic link to a full disk", "/dev/full", false},
      {"a symbolic link to nowhere", "gone/file", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clearFolder();
    writeFile("d.txt", kLoads);
    writeFile("victim", "precious\n");
    if (c.hard) {
      fs::create_hard_link(c.target, "outdos");
    } else {
      fs::create_symlink(c.target, "outdos");
    }
    RunOutcome outcome = run("d");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    FolderState after = folderState();
    after["dallold.txt"] = maskAfter(after["dallold.txt"], resultTimeLabel());
    EXPECT_EQ(after,
              (FolderState{{"d.txt", kLoads}, {"victim", "precious\n"}, {"dallold.txt", clean}}));
  }
}

TEST_F(PosixFault, LoadsPathThatIsNoRegularFileIsRefusedAtOnce) {
  ASSERT_EQ(mkfifo("fifo.txt", 0600), 0);  // nobody ever writes to it
  fs::create_symlink("/dev/zero", "zero.txt");
  const char* bases[] = {"fifo", "zero"};
  // Names only: reading the FIFO would hang the test itself.
  const std::set<std::string> before = fileNames();
  for (const char* base : bases) {
    SCOPED_TRACE(base);
    RunOptions options;
    options.timeBoundMs = 10000;
    RunOutcome outcome = run(base, options);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, prompt());
    EXPECT_EQ(outcome.err, loadsUnreadable(std::string(base) + ".txt",
                                           "это не обычный файл (устройство, канал или сокет)"));
    EXPECT_LT(outcome.seconds, 5.0);
    EXPECT_EQ(fileNames(), before);
    EXPECT_TRUE(fs::is_fifo("fifo.txt"));
    EXPECT_EQ(fs::read_symlink("zero.txt"), "/dev/zero");
  }
}

TEST_F(Fault, LargeLoadsFileIsReadOnlyAsFarAsItsLoads) {
  const std::string clean = cleanResult(kLoads);
  // 64 MB after the loads: reading it all would cost at least as much memory.
  writeFile("d.txt", kLoads + std::string(64 << 20, 'x'));
  RunOutcome outcome = run("d");
  EXPECT_EQ(outcome.status, 0);
  // The word after the loads is counted as it goes by, and said.
  EXPECT_EQ(outcome.err, leftOverWarning("d.txt", 1));
#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer's shadow memory counts too
  EXPECT_LT(outcome.peakKilobytes, 32 * 1024);
#endif
  EXPECT_EQ(maskAfter(readFile("dallold.txt"), resultTimeLabel()), clean);
}

TEST_F(Fault, LongNumberOrLongTailCostsNoMoreMemoryThanAShortOne) {
  const std::string clean = cleanResult(kLoads);
  const std::string sevens(1 << 16, '7');
  std::string ones;
  for (int i = 0; i < (1 << 15); ++i) ones += "1\n";
  const struct {
    const char* name;
    // The file: `head`, `piece` so many times, then `tail`. Written piece by
    // piece: the memory of this process would count in a run started from it.
    std::string head;
    const std::string& piece;
    int pieces;
    std::string tail;
    int status;
    std::string err;
  } cases[] = {
      {"a first mass of 64 MB of digits", "2\n", sevens, 1 << 10, "\n1\n", 1,
       errorAbout("d.txt", kNoUsableLoadUtf8)},
      // Counted up to a bound, and said so.
      {"eight million words after the masses", kLoads, ones, 1 << 8, "", 0,
       toCp866("Предупреждение: файл \"d.txt\": в файле больше масс, чем указано в его начале: "
               "не используются ещё не меньше 1000.\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clearFolder();
    {
      std::ofstream file(dir() + "/d.txt", std::ios::binary);
      file << c.head;
      for (int i = 0; i < c.pieces; ++i) file << c.piece;
      file << c.tail;
    }
    RunOutcome outcome = run("d");
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.err, c.err);
#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer's shadow memory counts too
    EXPECT_LT(outcome.peakKilobytes, 32 * 1024);
#endif
    if (c.status == 0) {
      EXPECT_EQ(maskAfter(readFile("dallold.txt"), resultTimeLabel()), clean);
    } else {
      EXPECT_EQ(fileNames(), std::set<std::string>{"d.txt"});
    }
  }
}

// A run refused before its search makes nothing: no file of its output and,
// for a missing loads file, no file of random masses, nor the promise of one.
TEST_F(Fault, RunRefusedBeforeItsSearchCreatesNothing) {
  const std::string longBase(248, 'n');  // its loads file's name fits, its result's does not
  const struct {
    const char* name;
    std::string typed;
    const char* folder;  // made before the run, or nullptr
    std::string err;
  } cases[] = {
      {"a result's name too long for the file system", longBase, nullptr,
       resultRefused(longBase + "allold.txt", "слишком длинное имя")},
      {"a folder named like the result", "f", "fallold.txt",
       resultRefused("fallold.txt", kIsFolderUtf8)},
      {"a typed name that is a folder and nothing in it", "folder/", "folder",
       toCp866("Ошибка: пустое базовое имя после каталога \"folder/\"; ничего не сделано.\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clearFolder();
    if (c.folder) fs::create_directory(c.folder);
    const FolderState before = folderState();
    RunOutcome outcome = run(c.typed + "\n");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, prompt());
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(folderState(), before);
  }
}

// What stands at the loads file's name, or on the way to it, is told as it
// is, naming the file, before anything is promised: no "will be created"
// where nothing could be created, and nothing made or replaced. On Windows
// that includes a name no file can have, which the system may answer for
// as for a missing file (PRN with no printer).
TEST_F(Fault, LoadsPathsThatNoFileCanBeMadeAtAreToldForWhatTheyAre) {
  enum class Only { kAnywhere, kPosix, kWindows };
  constexpr const char* kDeviceUtf8 =
      "это имя устройства Windows (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9)";
  const struct {
    const char* name;
    const char* base;
    std::string err;
    Only only;  // POSIX: symbolic links and sockets; Windows: its names
  } cases[] = {
      {"a link to nothing", "dangling",
       loadsUnreadable("dangling.txt", "это символическая ссылка на несуществующий файл"),
       Only::kPosix},
      {"a link to itself", "self",
       loadsUnreadable("self.txt", "символические ссылки на пути образуют петлю"), Only::kPosix},
      {"two links to each other", "ping",
       loadsUnreadable("ping.txt", "символические ссылки на пути образуют петлю"), Only::kPosix},
      {"a folder on the way that is a link to itself", "round/x",
       loadsUnreadable("round/x.txt", "символические ссылки на пути образуют петлю"), Only::kPosix},
      {"a socket", "socket",
       loadsUnreadable("socket.txt", "это не обычный файл (устройство, канал или сокет)"),
       Only::kPosix},
      {"a folder that does not exist", "gone/x",
       errorAbout("gone/x.txt",
                  std::string(kCannotReadLoadsUtf8) + " Причина: нет каталога \"gone\"."),
       Only::kAnywhere},
      {"a folder that does not exist, in one that does", "here/gone/deeper/x",
       errorAbout("here/gone/deeper/x.txt",
                  std::string(kCannotReadLoadsUtf8) + " Причина: нет каталога \"here/gone\"."),
       Only::kAnywhere},
      {"a printer with no printer behind it", "prn", loadsUnreadable("prn.txt", kDeviceUtf8),
       Only::kWindows},
      // Taken as typed: "lpt1.txt.txt" is the device as much as "lpt1.txt".
      {"a port's name typed with its extension", "lpt1.txt",
       loadsUnreadable("lpt1.txt.txt", kDeviceUtf8), Only::kWindows},
      {"the console", "con", loadsUnreadable("con.txt", kDeviceUtf8), Only::kWindows},
      {"a device in upper case", "AUX", loadsUnreadable("AUX.txt", kDeviceUtf8), Only::kWindows},
      {"a device in a folder", "here/nul", loadsUnreadable("here/nul.txt", kDeviceUtf8),
       Only::kWindows},
      {"a character no name may have", "a*b",
       loadsUnreadable("a*b.txt",
                       "в имени есть знак, недопустимый в именах файлов Windows (\" * < > ? |)"),
       Only::kWindows},
  };
  fs::create_directory("here");
  if (!programIsForWindows()) {
    fs::create_symlink("nowhere.txt", "dangling.txt");
    fs::create_symlink("self.txt", "self.txt");
    fs::create_symlink("pong.txt", "ping.txt");
    fs::create_symlink("ping.txt", "pong.txt");
    fs::create_symlink("round", "round");
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", "socket.txt");
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(listener);
  }
  const std::set<std::string> before = fileNames();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.only == (programIsForWindows() ? Only::kPosix : Only::kWindows)) continue;
    RunOutcome outcome = run(c.base);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, prompt());
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(fileNames(), before);
  }
  EXPECT_TRUE(fs::is_empty("here"));
  if (programIsForWindows()) return;
  EXPECT_EQ(fs::read_symlink("dangling.txt"), "nowhere.txt");
  EXPECT_EQ(fs::read_symlink("ping.txt"), "pong.txt");
  EXPECT_TRUE(fs::is_socket("socket.txt"));
}

// The scratch file and the temporary result are open to no one else while
// the run writes them, whatever the umask or the earlier result allows: they
// are made so, not changed after. Caught at the scratch file's first write,
// when both exist.
TEST_F(PosixFault, RunsFilesAreOpenToNoOneElseWhileItWritesThem) {
  const struct {
    const char* name;
    mode_t mask;
    int earlier;  // the earlier result's mode; -1 for none
  } cases[] = {
      {"umask 022, no earlier result", 022, -1},
      {"umask 000, no earlier result", 0, -1},
      {"an earlier result open to all", 022, 0666},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clearFolder();
    writeFile("p.txt", kLoads);
    if (c.earlier >= 0) {
      writeFile("pallold.txt", "earlier\r\n");
      ASSERT_EQ(chmod("pallold.txt", static_cast<mode_t>(c.earlier)), 0);
    }
    std::map<std::string, mode_t> modes;
    RunOptions options;
    options.holdAt = {"outdos", 1};
    options.whenCaught = [&] {
      for (const auto& entry : fs::directory_iterator(dir())) {
        const std::string name = entry.path().filename().string();
        const bool temporary = name.rfind(".loadsplit-", 0) == 0;
        if (name != "outdos" && !temporary) continue;
        struct stat info;
        ASSERT_EQ(lstat(entry.path().c_str(), &info), 0);
        modes[temporary ? "the temporary result" : name] = info.st_mode & 07777;
      }
    };
    options.release = true;
    const mode_t before = umask(c.mask);
    RunOutcome outcome = run("p", options);
    umask(before);
    EXPECT_TRUE(outcome.caught);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(modes,
              (std::map<std::string, mode_t>{{"outdos", 0600}, {"the temporary result", 0600}}));
  }
}

// The new result takes the permission bits of the earlier one, as an editor
// keeps them when it writes a file anew; with no earlier file, or a link in
// its place (replaced, never written through), it follows the umask. Modes
// are the file's even for root, so stat tells them whoever runs the tests.
TEST_F(PosixFault, EarlierResultsPermissionBitsCarryOverAndANewResultFollowsTheUmask) {
  const struct {
    const char* name;
    int earlier;  // the earlier result's mode; -1 for none, -2 for a link to a file of 0600
    mode_t mask;
    int expected;
  } cases[] = {
      {"kept private", 0600, 022, 0600},
      {"read by its group, under a narrow umask", 0640, 077, 0640},
      {"read-only for all", 0444, 022, 0444},
      {"open to all, under a narrow umask", 0666, 077, 0666},
      {"set-user bit on it", 04755, 022, 0755},
      {"none, umask 022", -1, 022, 0644},
      {"none, umask 077", -1, 077, 0600},
      {"a link in its place", -2, 022, 0644},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clearFolder();
    writeFile("p.txt", kLoads);
    if (c.earlier == -2) {
      writeFile("target", "mine\r\n");
      setMode("target", fs::perms::owner_read | fs::perms::owner_write);
      fs::create_symlink("target", "pallold.txt");
    } else if (c.earlier >= 0) {
      writeFile("pallold.txt", "earlier\r\n");
      ASSERT_EQ(chmod("pallold.txt", static_cast<mode_t>(c.earlier)), 0);
    }
    const mode_t before = umask(c.mask);
    RunOutcome outcome = run("p");
    umask(before);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    struct stat info;
    ASSERT_EQ(lstat("pallold.txt", &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, static_cast<mode_t>(c.expected));
    EXPECT_NE(readFile("pallold.txt").find(toCp1251("Найдено 2 решений.")), std::string::npos);
    if (c.earlier == -2) {
      EXPECT_EQ(readFile("target"), "mine\r\n");
      ASSERT_EQ(stat("target", &info), 0);
      EXPECT_EQ(info.st_mode & 07777, 0600u);
    }
  }
}

// A limit on a file's size (ulimit -f) is a limit on the listing: the run
// that would pass it is refused before the search with the answer; one that
// meets it anyway, the guard not told, fails as a full disk does, saying
// why and leaving nothing, instead of being ended by SIGXFSZ.
TEST_F(PosixFault, FileSizeLimitIsALimitOnTheListing) {
  const struct {
    const char* name;
    bool untold;
    std::string errUtf8;
  } cases[] = {
      {"the limit is told", false,
       "Ошибка: решения не поместятся в один файл: решений 184756, нужно 83.2 МиБ на каждый из "
       "двух файлов, а файл может быть не больше 1.0 МиБ (ограничение размера файла для "
       "процесса, ulimit -f). Наименьшая разница масс частей: 0.000 кг. Одно из лучших "
       "разбиений, первая часть: грузы 11, 12, 13, 14, 15, 16, 17, 18, 19, 20.\n"},
      {"the limit is met while writing", true,
       "Ошибка: не удалось создать или записать рабочий файл \"outdos\" в текущем каталоге. "
       "Причина: файл больше наибольшего, который позволяют файловая система или ограничение "
       "процесса (ulimit -f).\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clearFolder();
    writeFile("e.txt", equalLoads(20));
    RunOptions options;
    options.fileSizeLimit = 1 << 20;
    if (c.untold) {
      // Caught past the guard, at the listing's first write, and let go.
      options.holdAt = {"outdos", 1};
      options.release = true;
      options.fileSizeLimitUntold = true;
    }
    const RunOutcome outcome = run("e", options);
    EXPECT_EQ(outcome.caught, c.untold);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, prompt());
    EXPECT_EQ(outcome.err, toCp866(c.errUtf8));
    EXPECT_EQ(entriesHere(), std::vector<std::string>{"e.txt"});
  }
}

// Root writing a user's result anew leaves it the user's: the new result
// takes the earlier one's owner and group with its bits.
TEST_F(PosixFault, EarlierResultsOwnerStaysWhenRootWritesItAnew) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  writeFile("p.txt", kLoads);
  writeFile("pallold.txt", "earlier\r\n");
  ASSERT_EQ(chown("pallold.txt", kUnprivilegedId, kUnprivilegedId), 0);
  ASSERT_EQ(chmod("pallold.txt", 0600), 0);
  const RunOutcome outcome = run("p");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  struct stat info;
  ASSERT_EQ(lstat("pallold.txt", &info), 0);
  EXPECT_EQ(info.st_uid, kUnprivilegedId);
  EXPECT_EQ(info.st_gid, kUnprivilegedId);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_NE(readFile("pallold.txt").find(toCp1251("Найдено 2 решений.")), std::string::npos);
}

}  // namespace

}  // namespace loadsplit::testing
