#include "support/ui_jobs.h"

#include <chrono>
#include <future>
#include <memory>

namespace test_support {
namespace {

constexpr PCSZ kJobClass = "TestSupportJobs";
constexpr ULONG kMsgJob = WM_USER + 1;  // mp1: the heap handle of a Job
constexpr auto kHangGuard = std::chrono::seconds(20);

struct Job {
  std::function<void()> fn;
  std::promise<void> done;
};

MRESULT EXPENTRY JobProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg != kMsgJob) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  std::unique_ptr<std::shared_ptr<Job>> handle(
      static_cast<std::shared_ptr<Job>*>(PVOIDFROMMP(mp1)));
  (*handle)->fn();
  (*handle)->done.set_value();
  return MRFROMLONG(0);
}

// Posts a job; its future is ready once the job ran. Invalid when it could not be posted.
std::future<void> Post(HWND jobs, std::function<void()> fn) {
  auto job = std::make_shared<Job>();
  job->fn = std::move(fn);
  std::future<void> done = job->done.get_future();
  // The window's thread owns the heap copy of the handle once the message is posted.
  auto handle = std::make_unique<std::shared_ptr<Job>>(job);
  if (!WinPostMsg(jobs, kMsgJob, MPFROMP(handle.get()), MPVOID)) return {};
  handle.release();
  return done;
}

}  // namespace

HWND MakeJobWindow(HAB hab) {
  WinRegisterClass(hab, kJobClass, JobProc, 0, 0);
  return WinCreateWindow(HWND_OBJECT, kJobClass, "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_BOTTOM, 0,
                         nullptr, nullptr);
}

bool PostJob(HWND jobs, std::function<void()> fn) { return Post(jobs, std::move(fn)).valid(); }

::testing::AssertionResult RunJob(HWND jobs, std::function<void()> fn) {
  std::future<void> done = Post(jobs, std::move(fn));
  if (!done.valid()) return ::testing::AssertionFailure() << "the job could not be posted";
  if (done.wait_for(kHangGuard) != std::future_status::ready)
    return ::testing::AssertionFailure() << "the job did not run within the hang guard";
  return ::testing::AssertionSuccess();
}

}  // namespace test_support
