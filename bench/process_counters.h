// What a stretch of a benchmark cost the whole process, every thread counted: processor time,
// context switches and futex calls.
//
// The futex calls are counted by the kernel's syscall tracepoint through perf_event_open, which
// needs the rights to it (root, or a low kernel.perf_event_paranoid); without them the count is
// missing (negative) and the benchmark says so. The counter follows threads started after it was
// opened: open it (Open) before the threads to count are made.
#pragma once

#include <linux/perf_event.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

namespace bench_counters {

// Processor time (user + system) and context switches (voluntary and involuntary) of a usage,
// every thread counted: the process's own (getrusage) or a child's (wait4).
inline double CpuSeconds(const rusage& ru) {
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}
inline int64_t Switches(const rusage& ru) { return ru.ru_nvcsw + ru.ru_nivcsw; }

class FutexCounter {
 public:
  // Opens the process-wide counter once; later calls do nothing.
  static void Open() { Instance(); }
  // Futex calls so far, every thread started since Open included; -1 without the rights.
  static int64_t Read() {
    const int fd = Instance().fd_;
    if (fd < 0) return -1;
    uint64_t n = 0;
    if (read(fd, &n, sizeof n) != static_cast<ssize_t>(sizeof n)) return -1;
    return static_cast<int64_t>(n);
  }

 private:
  FutexCounter() {
    FILE* f = std::fopen("/sys/kernel/tracing/events/syscalls/sys_enter_futex/id", "r");
    if (!f) return;
    unsigned long long id = 0;
    const bool got = std::fscanf(f, "%llu", &id) == 1;
    std::fclose(f);
    if (!got) return;
    perf_event_attr attr{};
    attr.type = PERF_TYPE_TRACEPOINT;
    attr.size = sizeof attr;
    attr.config = id;
    attr.inherit = 1;  // threads made later count too, summed into this one
    fd_ = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
  }
  static FutexCounter& Instance() {
    static FutexCounter counter;
    return counter;
  }
  int fd_ = -1;
};

// A reading of the process's counters; the difference of two is what happened between them.
struct ProcessCounters {
  double cpuSeconds = 0;  // user + system, every thread
  int64_t switches = 0;   // voluntary and involuntary context switches, every thread
  int64_t futexCalls = 0;

  static ProcessCounters Now() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    ProcessCounters c;
    c.cpuSeconds = CpuSeconds(ru);
    c.switches = Switches(ru);
    c.futexCalls = FutexCounter::Read();
    return c;
  }
  ProcessCounters operator-(const ProcessCounters& before) const {
    ProcessCounters d;
    d.cpuSeconds = cpuSeconds - before.cpuSeconds;
    d.switches = switches - before.switches;
    d.futexCalls = futexCalls < 0 || before.futexCalls < 0 ? -1 : futexCalls - before.futexCalls;
    return d;
  }
};

}  // namespace bench_counters
