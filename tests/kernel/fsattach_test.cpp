// DosQueryFSAttach: the file system behind drive C:.
#include "kernel/fsattach.h"

#include <gtest/gtest.h>
#include <sys/vfs.h>

#include <cstring>

#include "pmapi.h"

namespace {

constexpr APIRET kOk = NO_ERROR;

// What one call gave back. Both names stay empty unless rc is NO_ERROR.
struct Attach {
  APIRET rc;
  ULONG cb;
  std::string device, fsd;
};

// Makes the call and, when it succeeds, checks the layout of the answer while copying the names
// out. cb may be lowered to try a short buffer but must not exceed the 100 bytes of buf.
Attach Query(const char* device, ULONG level = FSAIL_QUERYNAME, ULONG cb = 100) {
  alignas(FSQBUFFER2) BYTE buf[100] = {};
  auto* q = reinterpret_cast<PFSQBUFFER2>(buf);
  // Braced initializers are evaluated left to right, so the second cb is read after the call has
  // had the chance to change it.
  Attach a{DosQueryFSAttach(device, 0, level, q, &cb), cb, "", ""};
  if (a.rc != NO_ERROR) return a;
  EXPECT_EQ(q->iType, FSAT_LOCALDRV);
  EXPECT_EQ(q->cbFSAData, 0);
  const char* name = reinterpret_cast<const char*>(q->szName);
  a.device.assign(name, q->cbName);
  EXPECT_EQ(name[q->cbName], '\0');
  // The driver name begins right behind the device name's terminator.
  const char* fsd = name + q->cbName + 1;
  a.fsd.assign(fsd, q->cbFSDName);
  EXPECT_EQ(fsd[q->cbFSDName], '\0');
  // For device C: and driver FAT this is 8 + 2 + 1 + 3 + 1 = 15, which is why 12 bytes are too few
  // in the tests below.
  EXPECT_EQ(a.cb, 8 + q->cbName + 1 + q->cbFSDName + 1u);
  return a;
}

class FsAttach : public ::testing::Test {
 protected:
  // Clears both overrides after each test; left set, they would change the answers the next test
  // gets.
  void TearDown() override {
    plat::kernel::SetFsAttachStatfsPathForTest("");
    plat::kernel::SetFsAttachNameForTest("");
  }
};

TEST_F(FsAttach, NamesTheRootFileSystem) {
  struct statfs fs {};
  // The expected driver name is worked out from the machine the test runs on, so no particular
  // file system is assumed.
  ASSERT_EQ(statfs("/", &fs), 0);
  for (const char* device : {"C:", "c:", "/:"}) {
    const Attach a = Query(device);
    ASSERT_EQ(a.rc, kOk) << device;
    EXPECT_EQ(a.device, "C:");
    EXPECT_EQ(a.fsd, plat::kernel::FsdNameForType(static_cast<unsigned long>(fs.f_type)));
    EXPECT_NE(a.fsd, "");
  }
}

TEST_F(FsAttach, NamesATmpfsThroughTheHook) {
  struct statfs fs {};
  if (statfs("/dev/shm", &fs) != 0 || static_cast<unsigned long>(fs.f_type) != 0x01021994) {
    GTEST_SKIP() << "/dev/shm is not a tmpfs here";
  }
  plat::kernel::SetFsAttachStatfsPathForTest("/dev/shm");
  const Attach a = Query("C:");
  ASSERT_EQ(a.rc, kOk);
  EXPECT_EQ(a.fsd, "TMPFS");
}

TEST_F(FsAttach, AnswersTheFakeNameThroughTheHookInTheSameLayout) {
  // Read before the fake name is set, to show at the end that clearing it brings the true answer
  // back.
  const std::string real = Query("C:").fsd;
  plat::kernel::SetFsAttachNameForTest("FAT");
  const Attach a = Query("C:");
  ASSERT_EQ(a.rc, kOk);
  EXPECT_EQ(a.fsd, "FAT");
  EXPECT_EQ(Query("C:", FSAIL_QUERYNAME, 12).rc, static_cast<APIRET>(ERROR_BUFFER_OVERFLOW));
  plat::kernel::SetFsAttachNameForTest("");
  EXPECT_EQ(Query("C:").fsd, real);
}

TEST_F(FsAttach, RefusesWhatItCannotAnswer) {
  EXPECT_EQ(Query("D:").rc, static_cast<APIRET>(ERROR_INVALID_DRIVE));
  // A backslash is no drive here, though the slash in /: is answered as C:.
  EXPECT_EQ(Query("\\:").rc, static_cast<APIRET>(ERROR_INVALID_DRIVE));
  EXPECT_EQ(Query("C:\\").rc, static_cast<APIRET>(ERROR_INVALID_DRIVE));
  EXPECT_EQ(Query("").rc, static_cast<APIRET>(ERROR_INVALID_DRIVE));
  EXPECT_EQ(Query("C:", FSAIL_DEVNUMBER).rc, static_cast<APIRET>(ERROR_INVALID_LEVEL));
  EXPECT_EQ(Query("C:", FSAIL_DRVNUMBER).rc, static_cast<APIRET>(ERROR_INVALID_LEVEL));
  const Attach small = Query("C:", FSAIL_QUERYNAME, 12);
  EXPECT_EQ(small.rc, static_cast<APIRET>(ERROR_BUFFER_OVERFLOW));
  EXPECT_GT(small.cb, 12u);  // the size that would do
}

TEST(FsdNames, FollowTheTable) {
  const std::pair<unsigned long, const char*> cases[] = {
      {0x4d44, "FAT"},       {0xEF53, "EXT4"},      {0x58465342, "XFS"},
      {0x9123683E, "BTRFS"}, {0x01021994, "TMPFS"}, {0x794C7630, "OVERLAY"},
      {0x6969, "NFS"},       {0xF995E849, "HPFS"},  {0x12345678, "UNKNOWN"},
  };
  for (const auto& [type, name] : cases) {
    EXPECT_STREQ(plat::kernel::FsdNameForType(type), name) << std::hex << type;
  }
}

}  // namespace
