// DosFindFirst / DosFindNext / DosFindClose over real fixture trees.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>

#include <algorithm>
#include <barrier>
#include <cstring>
#include <filesystem>
#include <set>
#include <thread>

#include "kernel/names.h"
#include "kernel_fixture.h"

namespace {

using kerneltest::FindAll;
using kerneltest::Found;
using kerneltest::NamesOf;
using kerneltest::TempTree;
using Names = std::vector<std::string>;

// Three strings with a meaning in reported names: S replaces a backslash of the host name, since a
// backslash separates path parts, E goes before an S, E or M the host name itself holds, and M
// shows up in a name too long to be listed in full.
const std::string S = plat::kBackslashStandInUtf8;
const std::string E = plat::kNameEscapeUtf8;
const std::string M = plat::kAbbreviationMarkUtf8;
constexpr APIRET kOk = NO_ERROR;

// The result points into `found`, so the vector must outlive it and stay unchanged; a call on a
// temporary would leave a dangling pointer. Names are compared byte by byte, and a name not listed
// gives nullptr.
const Found* Lookup(const std::vector<Found>& found, const std::string& name) {
  for (const Found& f : found) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

TEST(DirSearch, ListsDotsFirstThenCaseInsensitiveByBytes) {
  TempTree t;
  for (const char* n : {"b", "A", "a", "B", "_x", "Z10", "z2", ".profile"}) t.File(n);
  t.Dir("sub");
  const auto found = FindAll(t.Kernel() + "\\*.*");
  // The order compares lower-cased bytes first: '_' (0x5F) comes before 'a' (0x61), though it
  // would follow 'A' (0x41). Names equal that way fall back to their own bytes, which puts "A"
  // before "a". Digits are not read as numbers, so "Z10" precedes "z2".
  EXPECT_EQ(NamesOf(found),
            (Names{".", "..", ".profile", "_x", "A", "a", "B", "b", "sub", "Z10", "z2"}));
  ASSERT_GE(found.size(), 2u);
  EXPECT_EQ(found[0].entry.attrFile & FILE_DIRECTORY, static_cast<ULONG>(FILE_DIRECTORY));
  EXPECT_EQ(found[1].entry.attrFile & FILE_DIRECTORY, static_cast<ULONG>(FILE_DIRECTORY));
}

TEST(DirSearch, RootHasNoDotEntriesAndListsEverything) {
  const auto found = FindAll("C:\\*.*");
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(Lookup(found, "."), nullptr);
  EXPECT_EQ(Lookup(found, ".."), nullptr);
  // directory_iterator leaves out "." and "..", so the two counts agree only if the search at the
  // root adds neither. The comparison needs a root directory that does not change between the
  // listings.
  size_t hostCount = 0;
  for (const auto& e : std::filesystem::directory_iterator("/")) {
    (void)e;
    ++hostCount;
  }
  EXPECT_EQ(found.size(), hostCount);
  // The same directory without a drive, then with a forward slash and the "*" pattern: both
  // spellings must give the same names in the same order.
  EXPECT_EQ(NamesOf(FindAll("\\*.*")), NamesOf(found));
  EXPECT_EQ(NamesOf(FindAll("C:/*")), NamesOf(found));
}

TEST(DirSearch, ReportsSizesAndAttributes) {
  TempTree t;
  t.File("five", "hello");
  t.File("locked", "x", 0444);
  t.Dir("sub");
  const auto found = FindAll(t.Kernel() + "\\*.*");
  const Found* five = Lookup(found, "five");
  const Found* locked = Lookup(found, "locked");
  const Found* sub = Lookup(found, "sub");
  ASSERT_TRUE(five && locked && sub);
  // The attributes are compared whole, not masked, so a stray extra bit fails too. A directory's
  // size is reported as 0, whatever size the host gives it.
  EXPECT_EQ(five->entry.cbFile, 5u);
  EXPECT_EQ(five->entry.attrFile, static_cast<ULONG>(FILE_NORMAL));
  EXPECT_EQ(locked->entry.attrFile, static_cast<ULONG>(FILE_READONLY));
  EXPECT_EQ(sub->entry.attrFile, static_cast<ULONG>(FILE_DIRECTORY));
  EXPECT_EQ(sub->entry.cbFile, 0u);
}

TEST(DirSearch, AttributeFilterSelectsEntries) {
  TempTree t;
  t.File("file");
  t.File(".dotfile");
  t.File("ro", "", 0400);
  t.Dir("sub");
  struct Case {
    ULONG attr;
    Names names;
  };
  // FILE_DIRECTORY adds directories, the dot entries included, to the files listed anyway. The
  // MUST_HAVE_ flags narrow instead: MUST_HAVE_DIRECTORY drops the files and needs no
  // FILE_DIRECTORY beside it, and MUST_HAVE_READONLY leaves just the file of mode 0400.
  const Case cases[] = {
      {FILE_NORMAL, {".dotfile", "file", "ro"}},
      {FILE_READONLY, {".dotfile", "file", "ro"}},  // read-only never excludes
      {FILE_HIDDEN | FILE_SYSTEM, {".dotfile", "file", "ro"}},
      {FILE_DIRECTORY, {".", "..", ".dotfile", "file", "ro", "sub"}},
      {MUST_HAVE_DIRECTORY, {".", "..", "sub"}},
      {FILE_DIRECTORY | MUST_HAVE_DIRECTORY, {".", "..", "sub"}},
      {MUST_HAVE_READONLY, {"ro"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NamesOf(FindAll(t.Kernel() + "\\*", c.attr)), c.names) << "attr " << c.attr;
  }
  APIRET rc = kOk;
  EXPECT_TRUE(FindAll(t.Kernel() + "\\*", FILE_HIDDEN | MUST_HAVE_HIDDEN, &rc).empty());
  EXPECT_EQ(rc, static_cast<APIRET>(ERROR_NO_MORE_FILES));  // nothing is hidden on the host
}

TEST(DirSearch, PatternSelectsNames) {
  TempTree t;
  for (const char* n : {"a.txt", "b.txt", "c.doc", "README"}) t.File(n);
  // No attribute is passed, as in the first test, where "." and ".." were listed. They have to
  // match the pattern like other names, and "*.txt" leaves them out.
  EXPECT_EQ(NamesOf(FindAll(t.Kernel() + "\\*.txt")), (Names{"a.txt", "b.txt"}));
  EXPECT_EQ(NamesOf(FindAll(t.Kernel() + "\\README", 0)), (Names{"README"}));
  EXPECT_EQ(NamesOf(FindAll(t.Kernel() + "/?.doc", 0)), (Names{"c.doc"}));
  APIRET rc = kOk;
  FindAll(t.Kernel() + "\\*.none", 0, &rc);
  EXPECT_EQ(rc, static_cast<APIRET>(ERROR_NO_MORE_FILES));
}

// What the program's scan does: HDIR_SYSTEM, a request of 100, then as many as came last.
TEST(DirSearch, DeliversBatchesOfTheSizeAskedFromASnapshot) {
  TempTree t;
  // Numbers from 1000 to 1249 have four digits each, so name order is number order and "f1249" is
  // the last file of the listing.
  for (int i = 0; i < 250; ++i) t.File("f" + std::to_string(1000 + i));
  std::vector<char> buf(28600);
  HDIR h = HDIR_SYSTEM;
  ULONG count = 100;
  ASSERT_EQ(DosFindFirst((t.Kernel() + "\\*.*").c_str(), &h, FILE_DIRECTORY, buf.data(), 28600,
                         &count, FIL_STANDARD),
            kOk);
  EXPECT_EQ(h, static_cast<HDIR>(HDIR_SYSTEM));
  std::vector<ULONG> batches{count};
  // The listing was read whole: changes made now are not seen by this search.
  t.File("zzz-new");
  std::filesystem::remove(t.Path("f1249"));
  // `count` goes in as the request and comes back as the number delivered, and the loop passes it
  // on untouched. The calls ask for 100, 100 and then 52, and that last one finds nothing and sets
  // it to 0.
  APIRET rc = kOk;
  while ((rc = DosFindNext(h, buf.data(), 28600, &count)) == kOk) batches.push_back(count);
  EXPECT_EQ(rc, static_cast<APIRET>(ERROR_NO_MORE_FILES));
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(batches, (std::vector<ULONG>{100, 100, 52}));  // 250 files, "." and ".."
  // The last batch ends with the removed file, not with the new one.
  const char* at = buf.data();
  // Each offset counts from its own entry, not from the buffer's start. Starting at 1 makes 51
  // hops for the 52 entries, which stops on the last one.
  for (ULONG i = 1; i < batches.back(); ++i)
    at += reinterpret_cast<const FILEFINDBUF3*>(at)->oNextEntryOffset;
  const auto* last = reinterpret_cast<const FILEFINDBUF3*>(at);
  EXPECT_EQ(ULONG{last->oNextEntryOffset}, 0u);  // a packed field: read by value
  EXPECT_EQ(std::string(last->achName, last->cchName), "f1249");
  EXPECT_EQ(DosFindClose(h), kOk);

  h = HDIR_SYSTEM;
  // A different size shows that the batch follows the request: 7 are delivered, and the unchanged
  // count asks for 7 more.
  count = 7;
  ASSERT_EQ(DosFindFirst((t.Kernel() + "\\*.*").c_str(), &h, FILE_DIRECTORY, buf.data(), 28600,
                         &count, FIL_STANDARD),
            kOk);
  EXPECT_EQ(count, 7u);
  EXPECT_EQ(DosFindNext(h, buf.data(), 28600, &count), kOk);
  EXPECT_EQ(count, 7u);
  EXPECT_EQ(DosFindClose(h), kOk);
}

TEST(DirSearch, SnapshotKeepsRemovedAndOmitsAddedEntries) {
  TempTree t;
  t.File("a");
  t.File("b");
  const std::string search = t.Kernel() + "\\*";
  std::vector<char> buf(4096);
  HDIR h = HDIR_CREATE;
  ULONG count = 1;
  // One entry is taken, "a", so "b" is still undelivered when it is removed below. Attribute 0
  // keeps "." and ".." out of the count.
  ASSERT_EQ(DosFindFirst(search.c_str(), &h, 0, buf.data(), 4096, &count, FIL_STANDARD), kOk);
  std::filesystem::remove(t.Path("b"));
  t.File("c");
  count = 10;
  ASSERT_EQ(DosFindNext(h, buf.data(), 4096, &count), kOk);
  // Ten were asked for and one came: "b" from the snapshot, without the "c" created after the
  // search began.
  ASSERT_EQ(count, 1u);
  const auto* e = reinterpret_cast<const FILEFINDBUF3*>(buf.data());
  EXPECT_EQ(std::string(e->achName, e->cchName), "b");
  EXPECT_EQ(DosFindClose(h), kOk);
}

TEST(DirSearch, BufferLimitsTheBatchAndLosesNothing) {
  TempTree t;
  for (const char* n : {"aaa", "bbb", "ccc", "ddd"}) t.File(n);
  const std::string search = t.Kernel() + "\\*";
  // The smallest room for one of these entries: the fixed fields before the name, three letters
  // and the terminating zero. The limits below are built from it, so the names must stay three
  // letters long.
  const ULONG entry = offsetof(FILEFINDBUF3, achName) + 3 + 1;
  std::vector<char> buf(1024);

  // Too small for even one entry: nothing delivered, no search left open.
  HDIR h = HDIR_CREATE;
  ULONG count = 10;
  EXPECT_EQ(DosFindFirst(search.c_str(), &h, 0, buf.data(), entry - 1, &count, FIL_STANDARD),
            static_cast<APIRET>(ERROR_BUFFER_OVERFLOW));
  EXPECT_EQ(count, 0u);
  // The handle still holds the request value, so the failed call has handed out no search that
  // would need closing.
  EXPECT_EQ(h, static_cast<HDIR>(HDIR_CREATE));

  // Room for three of the ten asked for.
  count = 10;
  // The two spare bytes are too few for a fourth entry, and they are also the most that padding
  // between the three may take.
  ASSERT_EQ(DosFindFirst(search.c_str(), &h, 0, buf.data(), 3 * entry + 2, &count, FIL_STANDARD),
            kOk);
  EXPECT_EQ(count, 3u);
  // Too small on a later call: the next entry waits for a call with room.
  count = 10;
  EXPECT_EQ(DosFindNext(h, buf.data(), entry - 1, &count),
            static_cast<APIRET>(ERROR_BUFFER_OVERFLOW));
  EXPECT_EQ(count, 0u);
  count = 10;
  // Exactly one entry's size is enough. That "ddd" arrives now shows that the refused call before
  // did not use it up.
  ASSERT_EQ(DosFindNext(h, buf.data(), entry, &count), kOk);
  ASSERT_EQ(count, 1u);
  const auto* e = reinterpret_cast<const FILEFINDBUF3*>(buf.data());
  EXPECT_EQ(std::string(e->achName, e->cchName), "ddd");
  EXPECT_EQ(ULONG{e->oNextEntryOffset}, 0u);
  EXPECT_EQ(DosFindClose(h), kOk);
}

TEST(DirSearch, ErrorsSayWhatWentWrong) {
  kerneltest::FailpointGuard guard;
  TempTree t;
  t.File("file");
  std::vector<char> buf(1024);
  struct Case {
    std::string search;
    ULONG level;
    ULONG count;
    APIRET rc;
  };
  // A missing directory, a missing parent and a file used as a directory all give the same code.
  // The last two rows search a directory that exists, so only the level or the count can be the
  // cause.
  const Case cases[] = {
      {t.Kernel("missing") + "\\*.*", FIL_STANDARD, 10, ERROR_PATH_NOT_FOUND},
      {t.Kernel("missing\\deeper") + "\\*.*", FIL_STANDARD, 10, ERROR_PATH_NOT_FOUND},
      {t.Kernel("file") + "\\*.*", FIL_STANDARD, 10, ERROR_PATH_NOT_FOUND},
      {"D:\\*.*", FIL_STANDARD, 10, ERROR_INVALID_DRIVE},
      {t.Kernel() + "\\*.*", 2, 10, ERROR_INVALID_LEVEL},
      {t.Kernel() + "\\*.*", FIL_STANDARD, 0, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    HDIR h = HDIR_CREATE;
    ULONG count = c.count;
    EXPECT_EQ(DosFindFirst(c.search.c_str(), &h, FILE_DIRECTORY, buf.data(), 1024, &count, c.level),
              c.rc)
        << c.search;
    // A failed search must leave the caller's handle as it was, whatever the reason for the
    // failure.
    EXPECT_EQ(h, static_cast<HDIR>(HDIR_CREATE)) << c.search;
  }
  ULONG count = 1;
  EXPECT_EQ(DosFindNext(0x12345, buf.data(), 1024, &count),
            static_cast<APIRET>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(DosFindClose(0x12345), static_cast<APIRET>(ERROR_INVALID_HANDLE));
  // A handle that is not open cannot be reused either.
  HDIR h = 0x12345;
  EXPECT_EQ(
      DosFindFirst((t.Kernel() + "\\*").c_str(), &h, 0, buf.data(), 1024, &count, FIL_STANDARD),
      static_cast<APIRET>(ERROR_INVALID_HANDLE));

  h = HDIR_CREATE;
  count = 1;
  ASSERT_EQ(
      DosFindFirst((t.Kernel() + "\\*").c_str(), &h, 0, buf.data(), 1024, &count, FIL_STANDARD),
      kOk);
  EXPECT_EQ(DosFindClose(h), kOk);
  // Closing ends the handle for good: a second close is reported as an error, and so is a further
  // read.
  EXPECT_EQ(DosFindClose(h), static_cast<APIRET>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(DosFindNext(h, buf.data(), 1024, &count), static_cast<APIRET>(ERROR_INVALID_HANDLE));
}

// The code is returned as an int because the caller takes a negative result of RunAsNobody to mean
// that no child could be run. The function sets up its own buffer and handle, so the path is all
// it needs in the child.
int SearchUnreadable(const std::string& search) {
  std::vector<char> buf(1024);
  HDIR h = HDIR_CREATE;
  ULONG count = 10;
  return static_cast<int>(
      DosFindFirst(search.c_str(), &h, FILE_DIRECTORY, buf.data(), 1024, &count, FIL_STANDARD));
}

TEST(DirSearch, UnreadableDirectoryIsAccessDenied) {
  TempTree t;
  t.Dir("closed", 0755);
  t.File("closed/secret");
  chmod(t.Path("closed").c_str(), 0311);  // may be passed through, not listed
  const std::string search = t.Kernel("closed") + "\\*.*";
  int rc = 0;
  // Root is not held back by permission bits, so the search would succeed and show nothing about
  // the error. As root it therefore runs in a child with another uid, for which mode 0311 leaves
  // just the right to pass through.
  if (geteuid() == 0) {
    rc = kerneltest::RunAsNobody(SearchUnreadable, search);
    if (rc < 0) GTEST_SKIP() << "cannot run a child as uid 65534 here";
  } else {
    rc = SearchUnreadable(search);
  }
  EXPECT_EQ(rc, static_cast<int>(ERROR_ACCESS_DENIED));
}

// Readable but not searchable: the names are listed, with what the listing itself knows.
int ListUnsearchable(const std::string& search) {
  const auto found = FindAll(search, FILE_DIRECTORY);
  const Found* file = Lookup(found, "file");
  const Found* sub = Lookup(found, "sub");
  // 1 stands for wrong names and 2 for wrong attributes, so the failing value tells which check
  // broke. The pointers are tested here, before the next line reads through them.
  if (NamesOf(found) != Names{".", "..", "file", "sub"} || !file || !sub) return 1;
  // Without search permission the entries cannot be examined one by one, yet the directory must
  // still be told from the file.
  return file->entry.attrFile == FILE_NORMAL && sub->entry.attrFile == FILE_DIRECTORY ? 0 : 2;
}

TEST(DirSearch, UnsearchableDirectoryStillListsItsNames) {
  TempTree t;
  t.Dir("listonly");
  t.File("listonly/file", "x");
  t.Dir("listonly/sub");
  // The entries are made before this, while the directory can still be passed through.
  chmod(t.Path("listonly").c_str(), 0744);  // others may read it, not pass through
  const std::string search = t.Kernel("listonly") + "\\*.*";
  int rc = 0;
  if (geteuid() == 0) {
    rc = kerneltest::RunAsNobody(ListUnsearchable, search);
    if (rc < 0) GTEST_SKIP() << "cannot run a child as uid 65534 here";
  } else {
    // Here the test's user owns the directory, and 0744 would still let the owner pass through.
    // 0444 takes that right from the owner too.
    chmod(t.Path("listonly").c_str(), 0444);
    rc = ListUnsearchable(search);
  }
  EXPECT_EQ(rc, 0);
}

TEST(DirSearch, SymbolicLinksAreEntriesOfTheirOwn) {
  TempTree t;
  t.Dir("target");
  t.File("target/inside");
  ASSERT_EQ(symlink("target", t.Path("to-dir").c_str()), 0);
  ASSERT_EQ(symlink("loop", t.Path("loop").c_str()), 0);  // points at itself
  ASSERT_EQ(symlink("ping", t.Path("pong").c_str()), 0);
  ASSERT_EQ(symlink("pong", t.Path("ping").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", t.Path("dangling").c_str()), 0);
  const auto found = FindAll(t.Kernel() + "\\*.*");
  EXPECT_EQ(NamesOf(found),
            (Names{".", "..", "dangling", "loop", "ping", "pong", "target", "to-dir"}));
  // A link counts as a plain file even when it leads to a directory, so a program that descends
  // into directories does not follow it, and links in a circle cannot trap it.
  for (const char* link : {"to-dir", "loop", "ping", "pong", "dangling"}) {
    const Found* f = Lookup(found, link);
    ASSERT_NE(f, nullptr) << link;
    EXPECT_EQ(f->entry.attrFile, static_cast<ULONG>(FILE_NORMAL)) << link;  // never a directory
  }
  // A link's size is the length of the path it holds: 6 for "target".
  EXPECT_EQ(Lookup(found, "to-dir")->entry.cbFile, std::strlen("target"));  // the link itself
  EXPECT_EQ(Lookup(found, "target")->entry.attrFile, static_cast<ULONG>(FILE_DIRECTORY));
}

TEST(DirSearch, SpecialFilesAreListedWithoutBeingOpened) {
  TempTree t;
  ASSERT_EQ(mkfifo(t.Path("fifo").c_str(), 0644), 0);
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sockPath = t.Path("sock");
  // A socket address holds a short path only. The length is tested before the copy, and "<" leaves
  // room for the terminating zero. If the path is too long or bind fails, the test goes on with
  // the FIFO alone.
  const bool bound = sockPath.size() < sizeof addr.sun_path &&
                     (std::strcpy(addr.sun_path, sockPath.c_str()),
                      bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0);
  // Opening the FIFO would block this search for good: the test's time limit catches that.
  const auto names = NamesOf(FindAll(t.Kernel() + "\\*", 0));
  close(sock);
  EXPECT_EQ(names, bound ? (Names{"fifo", "sock"}) : (Names{"fifo"}));
}

TEST(DirSearch, HostileNamesAreReportedSoThatTheyLeadBack) {
  TempTree t;
  struct Case {
    std::string host;
    std::string reported;
  };
  const Case cases[] = {
      {"back\\slash", "back" + S + "slash"},
      {"\\", S},
      {"\x1b[31mred\x1b[0m", "\x1b[31mred\x1b[0m"},  // bytes as they are; the display escapes
      {"new\nline", "new\nline"},
      {"bad\xff\xfeutf8", "bad\xff\xfeutf8"},
      {" lead and trail ", " lead and trail "},
      {"star*", "star*"},
      {"C:x", "C:x"},
      {"stand" + S + "in", "stand" + E + S + "in"},  // the stand-in itself, escaped
      {"esc" + E + "ape", "esc" + E + E + "ape"},
      {"ab" + M + "br", "ab" + E + M + "br"},
  };
  // Each file holds its own host name, so the size found under the reported name can be checked
  // against the host name's length: 10 for "back\slash", though the reported form is longer.
  for (const Case& c : cases) t.File(c.host, c.host);
  const auto found = FindAll(t.Kernel() + "\\*", 0);
  // Equal counts show that no name was dropped; the lookups below then check the spelling of each.
  ASSERT_EQ(found.size(), std::size(cases));
  for (const Case& c : cases) {
    ASSERT_NE(Lookup(found, c.reported), nullptr) << c.host;
    // The reported name, put into a path, reaches exactly this entry.
    const std::string path = t.Kernel() + "\\" + c.reported;
    // The reported name is used as a search pattern, and one such as "star*" holds a wildcard. The
    // result is therefore looked up by exact name instead of being counted.
    const auto again = FindAll(path, 0);
    ASSERT_NE(Lookup(again, c.reported), nullptr) << c.host;
    EXPECT_EQ(Lookup(again, c.reported)->entry.cbFile, c.host.size()) << c.host;
    // A second call that takes a path must resolve the reported name as well, not just the search.
    EXPECT_NE(WinLoadFileIcon(path.c_str(), FALSE), NULLHANDLE) << c.host;
  }
}

TEST(DirSearch, NamesStayWithinTheEntry) {
  TempTree t;
  // 255 bytes is the longest name Linux file systems commonly allow, and also the most that the
  // entry's one-byte length can state.
  const std::string longest(255, 'n');
  const std::string slashes(100, '\\');  // 300 bytes once each backslash is the stand-in
  t.File(longest);
  t.File(slashes, "slashes");
  t.File("short");
  const auto found = FindAll(t.Kernel() + "\\*", 0);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].name, longest);
  EXPECT_EQ(found[0].entry.cchName, 255);
  EXPECT_EQ(found[0].entry.achName[255], '\0');
  EXPECT_EQ(found[1].name, "short");
  // The long one is listed abbreviated, and the abbreviation leads to it.
  const std::string& shown = found[2].name;
  EXPECT_LE(shown.size(), 255u);
  EXPECT_EQ(shown.find(S + S), 0u);
  EXPECT_NE(shown.find(M), std::string::npos);
  const auto again = FindAll(t.Kernel() + "\\" + shown, 0);
  ASSERT_EQ(NamesOf(again), (Names{shown}));
  // The file's text "slashes" has 7 bytes, which proves that the abbreviation reached the right
  // file.
  EXPECT_EQ(again[0].entry.cbFile, 7u);
  EXPECT_NE(WinLoadFileIcon((t.Kernel() + "\\" + shown).c_str(), FALSE), NULLHANDLE);
}

TEST(DirSearch, LookAlikeHostNamesEachOpenTheirOwnDirectory) {
  TempTree t;
  // With S and E escaped on the way out, the three directories are reported as x S y, x E S y and
  // x E E E S y. Dropping the escape of either character would make two of them collide.
  t.File("x\\y/only-in-backslash");
  t.File("x" + S + "y/only-in-stand-in");
  t.File("x" + E + S + "y/only-in-escaped");
  const Names shown = NamesOf(FindAll(t.Kernel() + "\\x*", FILE_DIRECTORY));
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(std::set<std::string>(shown.begin(), shown.end()).size(), 3u);
  for (const std::string& dir : shown) {
    const Names inside = NamesOf(FindAll(t.Kernel() + "\\" + dir + "\\*", 0));
    ASSERT_EQ(inside.size(), 1u) << dir;
    std::string host;
    ASSERT_EQ(plat::kernel::HostNameFromKernel("", dir, &host), kOk);
    // The reported name is turned back into the host name, and that decides which file has to be
    // inside. A mix-up between listing and opening shows as the wrong file.
    const char* want = host == "x\\y"          ? "only-in-backslash"
                       : host == "x" + S + "y" ? "only-in-stand-in"
                                               : "only-in-escaped";
    EXPECT_EQ(inside[0], want) << dir;
  }
}

TEST(DirSearch, SizesOver4GiBSaturate) {
  TempTree t;
  t.File("sparse");
  const int fd = open(t.Path("sparse").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // 5 GiB is 5368709120 bytes, more than the 4294967295 a 32-bit size can hold. Merely cutting off
  // the upper bits would report 1073741824, a believable but wrong 1 GiB. The file is closed
  // before the skip below, so the descriptor is released either way.
  const bool grown = ftruncate(fd, 5LL << 30) == 0;
  close(fd);
  if (!grown) GTEST_SKIP() << "the file system here cannot hold a 5 GiB file";
  const auto found = FindAll(t.Kernel() + "\\sparse", 0);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].entry.cbFile, 4294967295u);
  EXPECT_LT(found[0].entry.cbFileAlloc, 4294967295u);  // sparse: hardly anything allocated
}

struct Stamp {
  int year, month, day, hour, minute, second;
};

// The fields are taken as local time. mktime counts years from 1900 and months from 0, and -1 for
// tm_isdst lets it work out daylight saving itself; a fixed value could shift the result by an
// hour.
time_t LocalTime(const Stamp& s) {
  struct tm tm {};
  tm.tm_year = s.year - 1900;
  tm.tm_mon = s.month - 1;
  tm.tm_mday = s.day;
  tm.tm_hour = s.hour;
  tm.tm_min = s.minute;
  tm.tm_sec = s.second;
  tm.tm_isdst = -1;
  return mktime(&tm);
}

TEST(DirSearch, ModificationTimesAreClampedToTheDateRange) {
  TempTree t;
  struct Case {
    Stamp written;
    Stamp reported;
  };
  // The year is stored as seven bits counted from 1980, so it ends at 1980 + 127 = 2107. Seconds
  // are stored halved: 59 becomes 29 and reads back as 58. Times outside the range become its
  // first or last moment.
  const Case cases[] = {
      {{2000, 12, 31, 14, 7, 58}, {2000, 12, 31, 14, 7, 58}},
      {{2000, 12, 31, 14, 7, 59}, {2000, 12, 31, 14, 7, 58}},  // two-second units
      {{1980, 1, 1, 0, 0, 0}, {1980, 1, 1, 0, 0, 0}},
      {{1979, 12, 31, 23, 59, 59}, {1980, 1, 1, 0, 0, 0}},
      {{1970, 1, 2, 0, 0, 0}, {1980, 1, 1, 0, 0, 0}},
      {{1901, 6, 1, 12, 0, 0}, {1980, 1, 1, 0, 0, 0}},  // before the host's epoch
      {{2107, 12, 31, 23, 59, 58}, {2107, 12, 31, 23, 59, 58}},
      {{2107, 12, 31, 23, 59, 59}, {2107, 12, 31, 23, 59, 58}},
      {{2108, 1, 1, 0, 0, 0}, {2107, 12, 31, 23, 59, 58}},
      {{2200, 7, 4, 1, 2, 3}, {2107, 12, 31, 23, 59, 58}},
  };
  int checked = 0;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string name = "t" + std::to_string(i);
    t.File(name);
    const time_t when = LocalTime(cases[i].written);
    // The first time is the last access, the second the last modification; the search is checked
    // on the second.
    const timespec times[2] = {{when, 0}, {when, 0}};
    struct stat st {};
    // The time is read back because a file system may accept a time it cannot store and keep
    // another one. Comparing the report with the time asked for would then blame the search.
    if (utimensat(AT_FDCWD, t.Path(name).c_str(), times, 0) != 0 ||
        stat(t.Path(name).c_str(), &st) != 0 || st.st_mtime != when) {
      continue;  // this file system cannot keep that time
    }
    ++checked;
    const auto found = FindAll(t.Kernel(name), 0);
    ASSERT_EQ(found.size(), 1u);
    const FILEFINDBUF3& e = found[0].entry;
    const Stamp& r = cases[i].reported;
    EXPECT_EQ(e.fdateLastWrite.year + 1980, r.year) << name;
    EXPECT_EQ(e.fdateLastWrite.month, r.month) << name;
    EXPECT_EQ(e.fdateLastWrite.day, r.day) << name;
    EXPECT_EQ(e.ftimeLastWrite.hours, r.hour) << name;
    EXPECT_EQ(e.ftimeLastWrite.minutes, r.minute) << name;
    EXPECT_EQ(e.ftimeLastWrite.twosecs * 2, r.second) << name;
  }
  if (checked < 4) GTEST_SKIP() << "the file system kept only " << checked << " of the times";
}

// Two threads each search with HDIR_SYSTEM at the same time, step by step in lockstep: each
// sees only its own directory.
TEST(DirSearch, SystemHandleBelongsToItsThread) {
  TempTree t;
  t.Dir("one");
  t.Dir("two");
  for (int i = 0; i < 20; ++i) {
    t.File("one/a" + std::to_string(i));
    t.File("two/b" + std::to_string(i));
  }
  // The barrier makes the calls of the two threads overlap: neither goes on to its next step until
  // the other has arrived. A search state shared between threads would then mix the names.
  std::barrier step(2);
  auto reader = [&](const std::string& dir, char prefix, std::vector<std::string>* names) {
    std::vector<char> buf(1024);
    HDIR h = HDIR_SYSTEM;
    ULONG count = 1;
    step.arrive_and_wait();
    APIRET rc = DosFindFirst((t.Kernel(dir) + "\\*").c_str(), &h, 0, buf.data(), 1024, &count,
                             FIL_STANDARD);
    // The loop ends on any code but NO_ERROR, an early failure included. The counts of 20 checked
    // after the joins show that both searches ran to their end.
    while (rc == NO_ERROR) {
      const auto* e = reinterpret_cast<const FILEFINDBUF3*>(buf.data());
      names->emplace_back(e->achName, e->cchName);
      step.arrive_and_wait();
      // One entry per call, so the name is at the start of the buffer each time and the threads
      // meet at the barrier after every entry.
      count = 1;
      rc = DosFindNext(HDIR_SYSTEM, buf.data(), 1024, &count);
    }
    // A finished thread leaves the barrier for good, so the other one no longer waits for it.
    // Simply stopping would block the other thread if it had more rounds to go.
    step.arrive_and_drop();
    DosFindClose(HDIR_SYSTEM);
    for (const auto& n : *names) EXPECT_EQ(n[0], prefix);
  };
  std::vector<std::string> one, two;
  std::thread a(reader, "one", 'a', &one);
  std::thread b(reader, "two", 'b', &two);
  a.join();
  b.join();
  EXPECT_EQ(one.size(), 20u);
  EXPECT_EQ(two.size(), 20u);
}

TEST(DirSearch, SystemHandleReuseClosesThePreviousSearch) {
  TempTree t;
  t.Dir("one");
  t.Dir("two");
  t.File("one/a1");
  t.File("one/a2");
  t.File("two/b1");
  std::vector<char> buf(1024);
  HDIR h = HDIR_SYSTEM;
  ULONG count = 1;
  ASSERT_EQ(DosFindFirst((t.Kernel("one") + "\\*").c_str(), &h, 0, buf.data(), 1024, &count,
                         FIL_STANDARD),
            kOk);
  // The first search is left open on purpose, with "a2" still undelivered.
  h = HDIR_SYSTEM;
  ASSERT_EQ(DosFindFirst((t.Kernel("two") + "\\*").c_str(), &h, 0, buf.data(), 1024, &count,
                         FIL_STANDARD),
            kOk);
  const auto* e = reinterpret_cast<const FILEFINDBUF3*>(buf.data());
  EXPECT_EQ(std::string(e->achName, e->cchName), "b1");
  // "a2" must not turn up here: the second search replaced the first instead of continuing it.
  EXPECT_EQ(DosFindNext(HDIR_SYSTEM, buf.data(), 1024, &count),
            static_cast<APIRET>(ERROR_NO_MORE_FILES));
  EXPECT_EQ(DosFindClose(HDIR_SYSTEM), kOk);
  // A second close finds nothing, so the first search was not left open behind the second.
  EXPECT_EQ(DosFindClose(HDIR_SYSTEM), static_cast<APIRET>(ERROR_INVALID_HANDLE));
}

TEST(DirSearch, CreatedHandlesAreUniqueAndIndependent) {
  TempTree t;
  t.File("x1");
  t.File("x2");
  std::vector<char> buf(1024);
  HDIR h1 = HDIR_CREATE, h2 = HDIR_CREATE;
  ULONG count = 1;
  const std::string search = t.Kernel() + "\\*";
  ASSERT_EQ(DosFindFirst(search.c_str(), &h1, 0, buf.data(), 1024, &count, FIL_STANDARD), kOk);
  ASSERT_EQ(DosFindFirst(search.c_str(), &h2, 0, buf.data(), 1024, &count, FIL_STANDARD), kOk);
  for (HDIR h : {h1, h2}) {
    // The special values must not be handed out as handles: DosFindFirst would take HDIR_CREATE or
    // HDIR_SYSTEM as a request and not as a search already open.
    EXPECT_NE(h, 0u);
    EXPECT_NE(h, static_cast<HDIR>(HDIR_SYSTEM));
    EXPECT_NE(h, static_cast<HDIR>(HDIR_CREATE));
  }
  EXPECT_NE(h1, h2);
  // Both searches have delivered "x1". Closing the first while the second still has "x2" to give
  // shows that they share neither position nor listing.
  EXPECT_EQ(DosFindClose(h1), kOk);
  count = 1;
  ASSERT_EQ(DosFindNext(h2, buf.data(), 1024, &count), kOk);  // h2 goes on where it was
  const auto* e = reinterpret_cast<const FILEFINDBUF3*>(buf.data());
  EXPECT_EQ(std::string(e->achName, e->cchName), "x2");
  EXPECT_EQ(DosFindClose(h2), kOk);
}

}  // namespace
