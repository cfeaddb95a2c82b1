// Every kernel call can be made to fail through its failpoint, with the code it was armed with
// and without doing any of its work. Also the heap calls, whose failure only a failpoint shows.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "core/icons.h"
#include "kernel_fixture.h"

namespace {

using kerneltest::FailpointGuard;
using kerneltest::TempTree;
// Arms the failpoint named after a call, makes the call, then compares its result, the failpoint's
// count and, where something can be observed, the state that success would have changed. One test
// drives this from a table, running each row with a real error code and with 0. The icon test does
// it step by step, since those calls return handles or a flag instead of a code. The remaining
// tests arm nothing and check ordinary results and refused arguments of the heap and the beep.
constexpr APIRET kOk = NO_ERROR;

TEST(KernelFailpoints, EveryCallFailsWithTheArmedCodeAndDoesNothing) {
  FailpointGuard guard;
  TempTree t;
  t.File("file", "x");
  std::vector<char> buf(1024);
  HDIR hdir = HDIR_CREATE;
  PVOID block = nullptr;
  // A row with nothing to observe passes nullptr, which leaves untouched empty; the loop tests for
  // that, because calling an empty std::function throws.
  struct Case {
    const char* name;
    std::function<APIRET()> call;
    std::function<bool()> untouched;
  };
  const std::string search = t.Kernel() + "\\*";
  const Case cases[] = {
      {"DosFindFirst",
       [&] {
         // The count is declared inside the lambda so that both passes of the row start from 10,
         // whatever an earlier call wrote back.
         ULONG n = 10;
         return DosFindFirst(search.c_str(), &hdir, 0, buf.data(), 1024, &n, FIL_STANDARD);
       },
       [&] { return hdir == HDIR_CREATE; }},
      {"DosFindNext",
       [&] {
         ULONG n = 10;
         return DosFindNext(HDIR_SYSTEM, buf.data(), 1024, &n);
       },
       nullptr},
      {"DosFindClose", [] { return DosFindClose(HDIR_SYSTEM); }, nullptr},
      {"DosQueryCurrentDisk",
       [] {
         ULONG d = 0, m = 0;
         return DosQueryCurrentDisk(&d, &m);
       },
       nullptr},
      {"DosQueryCurrentDir",
       [&] {
         ULONG cb = 1024;
         return DosQueryCurrentDir(0, reinterpret_cast<PBYTE>(buf.data()), &cb);
       },
       nullptr},
      {"DosMove", [&] { return DosMove(t.Kernel("file").c_str(), t.Kernel("moved").c_str()); },
       [&] { return t.Exists("file") && !t.Exists("moved"); }},
      {"DosQueryFSAttach",
       [&] {
         ULONG cb = 1024;
         return DosQueryFSAttach("C:", 0, FSAIL_QUERYNAME,
                                 reinterpret_cast<PFSQBUFFER2>(buf.data()), &cb);
       },
       nullptr},
      {"DosSleep", [] { return DosSleep(0); }, nullptr},
      {"DosBeep", [] { return DosBeep(1000, 100); }, nullptr},
      {"DosCreateThread",
       [] {
         TID tid = 0;
         // The thread body aborts, so a thread started despite the failpoint would bring down the
         // whole test program.
         return DosCreateThread(
             &tid, [](PVOID) { std::abort(); }, nullptr, 0, 65536);
       },
       nullptr},
      {"DosAllocMem", [&] { return DosAllocMem(&block, 64, PAG_COMMIT | PAG_WRITE); },
       [&] { return block == nullptr; }},
      {"DosFreeMem", [] { return DosFreeMem(nullptr); }, nullptr},
  };
  for (const Case& c : cases) {
    for (const ULONG armed : {ULONG{ERROR_NOT_READY}, ULONG{0}}) {
      plat::failpoint::Arm(c.name, armed, 1);
      const APIRET rc = c.call();
      if (armed != 0) {
        EXPECT_EQ(rc, armed) << c.name;
      } else {
        EXPECT_NE(rc, kOk) << c.name << " armed with 0 must still fail";
      }
      // This must be 1 on the second pass too, so the count has to start afresh when the same name
      // is armed again.
      EXPECT_EQ(plat::failpoint::Reached(c.name), 1) << c.name;
      if (c.untouched) {
        EXPECT_TRUE(c.untouched()) << c.name;
      }
      plat::failpoint::Disarm(c.name);
    }
  }
}

TEST(KernelFailpoints, IconCallsFailWithoutAHandle) {
  FailpointGuard guard;
  TempTree t;
  t.File("file");
  // Taken before arming, so the later call can be shown to return this same handle once the single
  // failure is used up.
  const HPOINTER shared = WinLoadFileIcon(t.Kernel("file").c_str(), FALSE);
  ASSERT_NE(shared, NULLHANDLE);
  plat::failpoint::Arm("WinLoadFileIcon", PMERR_FAILPOINT, 1);
  EXPECT_EQ(WinLoadFileIcon(t.Kernel("file").c_str(), FALSE), NULLHANDLE);
  EXPECT_EQ(WinLoadFileIcon(t.Kernel("file").c_str(), FALSE), shared);  // armed for one call
  plat::failpoint::Arm("WinQuerySysPointer", PMERR_FAILPOINT, 1);
  EXPECT_EQ(WinQuerySysPointer(HWND_DESKTOP, SPTR_ICONQUESTION, FALSE), NULLHANDLE);
  const HPOINTER priv = WinLoadFileIcon(t.Kernel("file").c_str(), TRUE);
  plat::failpoint::Arm("WinFreeFileIcon", PMERR_FAILPOINT, 1);
  EXPECT_FALSE(WinFreeFileIcon(priv));
  EXPECT_EQ(plat::IconKindOf(priv), plat::IconKind::File);  // still held
  // The armed failure is spent, so this second attempt really releases the private copy.
  EXPECT_TRUE(WinFreeFileIcon(priv));
}

TEST(Heap, BlocksAreUsableAndFreed) {
  PVOID p = nullptr;
  ASSERT_EQ(DosAllocMem(&p, 28600, PAG_COMMIT | PAG_READ | PAG_WRITE), kOk);
  ASSERT_NE(p, nullptr);
  std::memset(p, 0xA5, 28600);
  // The last byte of the block, 28600 - 1. The unsigned cast matters: 0xA5 is 165, but reads as
  // -91 through a signed char.
  EXPECT_EQ(static_cast<unsigned char*>(p)[28599], 0xA5);
  EXPECT_EQ(DosFreeMem(p), kOk);
  EXPECT_EQ(DosAllocMem(&p, 0, PAG_COMMIT), static_cast<APIRET>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(DosAllocMem(nullptr, 16, PAG_COMMIT), static_cast<APIRET>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(DosFreeMem(nullptr), static_cast<APIRET>(ERROR_INVALID_PARAMETER));
}

TEST(Sound, BeepDoesNotWaitForItsLength) {
  // An hour-long beep that slept would hit the test's time limit.
  EXPECT_EQ(DosBeep(1000, 3600 * 1000), kOk);
  EXPECT_EQ(DosBeep(10, 100), static_cast<APIRET>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(DosBeep(40000, 100), static_cast<APIRET>(ERROR_INVALID_PARAMETER));
}

}  // namespace
