// The population thread's own work per listed entry, without the container's sends: the
// program's reading of one directory (DosFindFirst / DosFindNext in batches of 100, the search
// pattern, FillInRecord with its date, time and icon lookup, the directory's title text, the
// closing of the search) beside the bare listing of the same directory (getdents64 and one
// fstatat per name, bench/scan_references.h's walker), alternately in the same run.
//
// Reported per directory of N entries:
//   - program_us_per_entry, bare_us_per_entry, and their difference, extra_us_per_entry (the
//     goal is at most 1 us);
//   - allocs_per_dir: the heap allocations (every malloc, calloc and realloc, operator new
//     included, counted by the replacements below) of the program's reading of one directory
//     (its search, listing and title), and allocs_per_entry, the same divided by its entries. No
//     allocation per entry (the goal) shows as nearly the same allocs_per_dir for 12 entries and
//     for 2,000.
//
// The directory sits below a path of about 100 characters, as a scan's directories do, and
// holds files, links and subdirectories (10%) with random names of 1 to 40 characters and times as
// the medium tree has them (bench_trees.h): uniform over 2000-2024, 30% on one of 20 batch times.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_trees.h"
#include "scan_references.h"
#include "talvero.h"

// ---------------------------------------------------------------- counting allocations

// The C library's own allocator, which the replacements below hand every call to.
extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t n, size_t size);
extern "C" void* __libc_realloc(void* p, size_t size);
extern "C" void __libc_free(void* p);

namespace {
// Set only while the measured reading runs, on the benchmark's one thread.
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

void Count() {
  if (g_counting.load(std::memory_order_relaxed)) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
  }
}
}  // namespace

// operator new of the C++ library allocates through malloc, so these count it too.
extern "C" void* malloc(size_t size) {
  Count();
  return __libc_malloc(size);
}
extern "C" void* calloc(size_t n, size_t size) {
  Count();
  return __libc_calloc(n, size);
}
extern "C" void* realloc(void* p, size_t size) {
  Count();
  return __libc_realloc(p, size);
}
extern "C" void free(void* p) { __libc_free(p); }

namespace {

// ---------------------------------------------------------------- the directory

struct Directory {
  std::string holder;  // removed at the end
  std::string host;    // the directory read
  std::string kernel;  // the same as the program writes it ("C:\...")
  long cEntries = 0;   // names listed, "." and ".." included
};

Directory MakeDirectory(int cNames) {
  bench_trees::Random r(7);
  Directory d;
  d.holder = bench_trees::MakeTempRoot("walk");
  std::string dir = d.holder;
  // A prefix of about 100 characters, in a few components, as the scan's directories sit.
  while (dir.size() < d.holder.size() + 100) {
    dir.push_back('/');
    dir += bench_trees::RandomName(r, 8, 20);
    mkdir(dir.c_str(), 0755);
  }
  d.host = dir;
  int64_t batchTimes[20];
  for (int64_t& t : batchTimes) {
    t = bench_trees::kTimeFirst +
        static_cast<int64_t>(r.Below(bench_trees::kTimeLast - bench_trees::kTimeFirst));
  }
  for (int k = 0; k < cNames; ++k) {
    const std::string name = bench_trees::RandomName(r, 1, 40) + std::to_string(k);
    const int64_t t =
        r.Chance(0.3)
            ? batchTimes[r.Below(20)]
            : bench_trees::kTimeFirst +
                  static_cast<int64_t>(r.Below(bench_trees::kTimeLast - bench_trees::kTimeFirst));
    if (r.Chance(0.1)) {
      // Directories as a tree has them, dot names here so that the walker lists them and goes
      // no further down (the program's reading of one directory does not either).
      const std::string sub = dir + "/." + name;
      mkdir(sub.c_str(), 0755);
      bench_trees::SetTime(sub, t);
      continue;
    }
    const std::string path = dir + "/" + name;
    if (r.Chance(0.02)) {
      if (symlink("../elsewhere", path.c_str()) != 0) perror("symlink");
    } else {
      bench_trees::MakeFile(path, static_cast<int64_t>(r.Below(1 << 20)), t);
    }
  }
  d.kernel = "C:";
  for (char c : d.host) d.kernel += c == '/' ? '\\' : c;
  scan_refs::WalkCounts counts;
  scan_refs::Walker(false).Walk(d.host, &counts);
  d.cEntries = counts.cEntries;
  return d;
}

// ---------------------------------------------------------------- the two readings

double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The program's reading of one directory, as ListDirectory and InsertRecords do it, each batch
// filled into `records` where the program would send it to the container. Returns the records
// filled.
long ProgramReading(const Directory& d, PSZ szPath, PVOID pvFind, std::vector<CNRITEM>& records) {
  PFILEFINDBUF3 pffb = (PFILEFINDBUF3)pvFind;
  HDIR hdir = HDIR_SYSTEM;
  ULONG ulMaxFiles = FIND_BATCH;
  LONG iDirPosition = 0;
  size_t cchDir = d.kernel.size();
  memcpy(szPath, d.kernel.c_str(), cchDir + 1);
  strcpy(szPath + cchDir, "\\*.*");
  APIRET rc =
      DosFindFirst(szPath, &hdir, FILE_DIRECTORY, pffb, CB_FINDBUF, &ulMaxFiles, FIL_STANDARD);
  szPath[cchDir] = '\0';
  // The title text, formatted as the program formats it; the window it would go to is none.
  SetWindowTitle(NULLHANDLE, "%s: Processing %s...", PROGRAM_TITLE, szPath);
  long cFilled = 0;
  while (rc == NO_ERROR) {
    PBYTE pbEntry = (PBYTE)pffb;
    for (ULONG i = 0; i < ulMaxFiles && cFilled < (long)records.size(); i++) {
      PFILEFINDBUF3 pEntry = (PFILEFINDBUF3)pbEntry;
      FillInRecord(&records[cFilled++], szPath, pEntry, ++iDirPosition);
      pbEntry += pEntry->oNextEntryOffset;
    }
    rc = DosFindNext(hdir, pffb, CB_FINDBUF, &ulMaxFiles);
  }
  DosFindClose(hdir);
  return cFilled;
}

void BM_PopulateWalk(benchmark::State& state) {
  const Directory d = MakeDirectory(static_cast<int>(state.range(0)));
  std::vector<CNRITEM> records(static_cast<size_t>(d.cEntries));
  std::vector<char> path(CB_SCANPATH);
  PVOID pvFind = nullptr;
  DosAllocMem(&pvFind, CB_FINDBUF, PAG_READ | PAG_WRITE | PAG_COMMIT);
  const auto keep = [](const CNRITEM& r) { benchmark::DoNotOptimize(r.rc.hptrIcon); };

  double program = 0, bare = 0;
  long allocations = 0, reads = 0, filled = 0;
  for (auto _ : state) {
    double t0 = ThreadCpuSeconds();
    scan_refs::WalkCounts counts;
    scan_refs::Walker(false).Walk(d.host, &counts);
    double t1 = ThreadCpuSeconds();
    bare += t1 - t0;

    const long before = g_allocations.load();
    g_counting.store(true);
    t0 = ThreadCpuSeconds();
    filled += ProgramReading(d, path.data(), pvFind, records);
    t1 = ThreadCpuSeconds();
    g_counting.store(false);
    allocations += g_allocations.load() - before;
    program += t1 - t0;
    keep(records.back());
    ++reads;
  }
  DosFreeMem(pvFind);
  bench_trees::RemoveTree(d.holder);

  if (filled != reads * d.cEntries) state.SkipWithError("the program listed other entries");
  const double cEntries = static_cast<double>(reads) * static_cast<double>(d.cEntries);
  auto& c = state.counters;
  c["entries"] = static_cast<double>(d.cEntries);
  c["program_us_per_entry"] = program * 1e6 / cEntries;
  c["bare_us_per_entry"] = bare * 1e6 / cEntries;
  c["extra_us_per_entry"] = (program - bare) * 1e6 / cEntries;
  c["program_vs_bare"] = program / bare;
  c["allocs_per_entry"] = static_cast<double>(allocations) / cEntries;
  c["allocs_per_dir"] = static_cast<double>(allocations) / static_cast<double>(reads);
}

BENCHMARK(BM_PopulateWalk)
    ->ArgName("entries")
    ->Arg(12)
    ->Arg(100)
    ->Arg(2000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
