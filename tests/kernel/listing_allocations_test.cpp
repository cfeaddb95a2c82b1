// A directory search allocates per directory, not per entry: a scan reads every entry of a tree
// through it, and the icon of each entry is looked up beside its listing. Counted with a
// replaced operator new (every std::string and std::vector of the platform allocates through it).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "kernel_fixture.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TALVERO_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TALVERO_SANITIZED 1
#endif
#endif

namespace {

// Set only while a counted search runs, on the test's thread (other threads of this binary are
// idle then; a count of theirs would only make the test stricter).
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

}  // namespace

#if !defined(TALVERO_SANITIZED)
// The sanitizers bring operator new of their own; under them the test is skipped. (GCC takes the
// free of a block from this operator new for a mismatch.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
  if (g_counting.load(std::memory_order_relaxed)) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#endif

namespace {

using kerneltest::TempTree;

// What a scan does with one directory: the search in batches of 100, the icon of every entry.
// Returns the allocations it made and the entries it saw.
long CountedScanOfDirectory(const std::string& kernelDir, long* cEntries) {
  static char buffer[64 * 1024];
  const std::string pattern = kernelDir + "\\*.*";
  g_counting = true;
  const long before = g_allocations.load();
  HDIR hdir = HDIR_SYSTEM;
  ULONG count = 100;
  APIRET rc = DosFindFirst(pattern.c_str(), &hdir, FILE_DIRECTORY, buffer, sizeof buffer, &count,
                           FIL_STANDARD);
  char path[4096];
  *cEntries = 0;
  while (rc == NO_ERROR) {
    const char* at = buffer;
    for (ULONG i = 0; i < count; ++i) {
      const auto* e = reinterpret_cast<const FILEFINDBUF3*>(at);
      snprintf(path, sizeof path, "%s\\%s", kernelDir.c_str(), e->achName);
      if (WinLoadFileIcon(path, FALSE) == NULLHANDLE) ADD_FAILURE() << "no icon for " << path;
      ++*cEntries;
      at += e->oNextEntryOffset;
    }
    count = 100;
    rc = DosFindNext(hdir, buffer, sizeof buffer, &count);
  }
  EXPECT_EQ(rc, static_cast<APIRET>(ERROR_NO_MORE_FILES));
  EXPECT_EQ(DosFindClose(hdir), NO_ERROR);
  const long made = g_allocations.load() - before;
  g_counting = false;
  return made;
}

struct DirectoryShape {
  const char* what;
  const char* namePrefix;  // long enough that a name of its own would need the heap
  bool directories;
};

TEST(ListingAllocations, GrowWithTheDirectoryNotWithItsEntries) {
#if defined(TALVERO_SANITIZED)
  GTEST_SKIP() << "the sanitizer's operator new is not counted";
#endif
  const DirectoryShape shapes[] = {
      {"files with long names", "a-file-name-longer-than-any-short-string-", false},
      {"subdirectories with long names", "a-directory-name-longer-than-a-short-string-", true},
      {"names with backslashes", "a\\host\\name\\with\\backslashes\\in\\it-", false},
  };
  constexpr int kFew = 4, kMany = 400;
  for (const DirectoryShape& shape : shapes) {
    TempTree t;
    for (const auto& [dir, n] : {std::pair{"few", kFew}, std::pair{"many", kMany}}) {
      t.Dir(dir);
      for (int k = 0; k < n; ++k) {
        const std::string rel = std::string(dir) + "/" + shape.namePrefix + std::to_string(k);
        shape.directories ? t.Dir(rel) : t.File(rel);
      }
    }
    long cFew = 0, cMany = 0;
    CountedScanOfDirectory(t.Kernel("few"), &cFew);  // the thread's first search sets up its room
    const long fewAllocations = CountedScanOfDirectory(t.Kernel("few"), &cFew);
    const long manyAllocations = CountedScanOfDirectory(t.Kernel("many"), &cMany);
    EXPECT_EQ(cFew, kFew + 2) << shape.what;
    EXPECT_EQ(cMany, kMany + 2) << shape.what;
    // A hundred times the entries: a few more allocations as the listing's room grows, far
    // fewer than one per entry.
    EXPECT_LT(manyAllocations - fewAllocations, kMany / 20)
        << shape.what << ": " << fewAllocations << " allocations for " << kFew << " entries, "
        << manyAllocations << " for " << kMany;
  }
}

}  // namespace
