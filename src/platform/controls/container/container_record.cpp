// Allocation and lifetime of records and column descriptions.
#include "controls/container/container_record.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace plat::cnr {

namespace {

// Counters of live records and blocks, for tests and benchmarks; atomics because a lease may
// free a record on a population thread.
std::atomic<size_t> g_liveRecords{0};
std::atomic<size_t> g_liveBlocks{0};
std::atomic<size_t> g_liveFields{0};

// Under AddressSanitizer a freed record's bytes are poisoned while the rest of its block lives
// on, so that a use after free is caught as it would be with a block per record.
#if defined(__SANITIZE_ADDRESS__)
#define TALVERO_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TALVERO_ASAN 1
#endif
#endif
#ifdef TALVERO_ASAN
extern "C" void __asan_poison_memory_region(void const volatile* addr, size_t size);
void Poison(void* p, size_t size) { __asan_poison_memory_region(p, size); }
#else
void Poison(void*, size_t) {}
#endif

}  // namespace

// The heap block of one CM_ALLOCRECORD: this header, then `count` records of `stride` bytes
// each (a RecordHeader and the caller's part). `live` counts the records not yet freed; the
// release that frees the last one gives the block back. It is the only field written after
// the allocation, from whichever thread frees a record, hence the atomic.
struct RecordBlock {
  std::atomic<uint32_t> live{0};
  uint32_t stride = 0;
  uint64_t pad = 0;  // keeps the first record at the block's 16-byte alignment
};
static_assert(sizeof(RecordBlock) == 16, "the records follow the block header");
static_assert(sizeof(RecordBlock) % RecordHeader::kBlockUnit == 0, "records start on the unit");

namespace {

RecordBlock* BlockOf(RecordHeader* h) {
  return reinterpret_cast<RecordBlock*>(reinterpret_cast<char*>(h) -
                                        size_t{h->block} * RecordHeader::kBlockUnit);
}

void FreeBlock(RecordHeader* h) {
  RecordBlock* block = BlockOf(h);
  // Read before letting go: once this record no longer counts, another thread may free the
  // block with its last record.
  const uint32_t stride = block->stride;
  h->magic = 0;
  h->~RecordHeader();
  Poison(h, stride);
  g_liveRecords.fetch_sub(1, std::memory_order_relaxed);
  if (block->live.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    block->~RecordBlock();
    std::free(block);
    g_liveBlocks.fetch_sub(1, std::memory_order_relaxed);
  }
}

}  // namespace

bool IsOurRecord(const void* rec) {
  // Small values are the CMA_ sentinels, and a record is always 8-byte aligned: neither may be
  // read in front of.
  const auto v = reinterpret_cast<uintptr_t>(rec);
  if (v < 0x10000 || (v % alignof(MINIRECORDCORE)) != 0) return false;
  return HeaderOf(rec)->magic == RecordHeader::kMagic;
}

PRECORDCORE AllocRecords(ULONG extra, ULONG count, bool mini) {
  if (count == 0) return nullptr;
  const size_t core = mini ? sizeof(MINIRECORDCORE) : sizeof(RECORDCORE);
  constexpr size_t kAlign = alignof(RECORDCORE);
  const size_t stride = (sizeof(RecordHeader) + core + extra + kAlign - 1) / kAlign * kAlign;
  if (stride > UINT32_MAX || count > (SIZE_MAX - sizeof(RecordBlock)) / stride) return nullptr;
  // Each header names its distance to the block in 32 bits of kBlockUnit: a block of more than
  // 32 GiB counts as memory running out.
  constexpr size_t kFarthest = size_t{UINT32_MAX} * RecordHeader::kBlockUnit;
  if (sizeof(RecordBlock) + stride * (count - 1) > kFarthest) return nullptr;
  void* mem = std::calloc(1, sizeof(RecordBlock) + stride * count);
  if (!mem) return nullptr;
  auto* block = new (mem) RecordBlock();
  block->live.store(count, std::memory_order_relaxed);
  block->stride = static_cast<uint32_t>(stride);
  g_liveBlocks.fetch_add(1, std::memory_order_relaxed);
  g_liveRecords.fetch_add(count, std::memory_order_relaxed);
  char* at = static_cast<char*>(mem) + sizeof(RecordBlock);
  PRECORDCORE first = nullptr;
  PRECORDCORE last = nullptr;
  for (ULONG i = 0; i < count; ++i, at += stride) {
    auto* h = new (at) RecordHeader();
    h->block = static_cast<uint32_t>(static_cast<size_t>(at - static_cast<char*>(mem)) /
                                     RecordHeader::kBlockUnit);
    PRECORDCORE rec = RecordOf(h);
    rec->cb = static_cast<ULONG>(core);
    if (last) {
      last->preccNextRecord = rec;
    } else {
      first = rec;
    }
    last = rec;
  }
  return first;
}

void Retain(RecordHeader* h) { h->refs.fetch_add(1, std::memory_order_relaxed); }

bool Release(RecordHeader* h, bool free) {
  if (free) h->refs.fetch_or(RecordHeader::kFreeAsked, std::memory_order_relaxed);
  const uint32_t before = h->refs.fetch_sub(1, std::memory_order_acq_rel);
  const bool asked = (before & RecordHeader::kFreeAsked) != 0;
  if (asked && (before & ~RecordHeader::kFreeAsked) == 1) {
    FreeBlock(h);
    return true;
  }
  return false;
}

bool FreeUnheld(RecordHeader* h) {
  uint32_t expected = h->refs.load(std::memory_order_acquire);
  if ((expected & ~RecordHeader::kFreeAsked) != 0) return false;
  FreeBlock(h);
  return true;
}

size_t LiveRecords() { return g_liveRecords.load(std::memory_order_relaxed); }

size_t LiveRecordBlocks() { return g_liveBlocks.load(std::memory_order_relaxed); }

bool IsOurField(const FIELDINFO* f) {
  const auto v = reinterpret_cast<uintptr_t>(f);
  if (v < 0x10000 || (v % alignof(FIELDINFO)) != 0) return false;
  return FieldHeaderOf(f)->magic == FieldHeader::kMagic;
}

PFIELDINFO AllocFields(ULONG count) {
  PFIELDINFO first = nullptr;
  PFIELDINFO last = nullptr;
  for (ULONG i = 0; i < count; ++i) {
    void* block = std::calloc(1, sizeof(FieldHeader) + sizeof(FIELDINFO));
    if (!block) {
      while (first) {
        PFIELDINFO next = first->pNextFieldInfo;
        FreeField(first);
        first = next;
      }
      return nullptr;
    }
    auto* h = new (block) FieldHeader();
    g_liveFields.fetch_add(1, std::memory_order_relaxed);
    auto* f = reinterpret_cast<PFIELDINFO>(reinterpret_cast<char*>(h) + sizeof(FieldHeader));
    f->cb = sizeof(FIELDINFO);
    if (last) {
      last->pNextFieldInfo = f;
    } else {
      first = f;
    }
    last = f;
  }
  return first;
}

void FreeField(PFIELDINFO f) {
  FieldHeader* h = FieldHeaderOf(f);
  h->magic = 0;
  std::free(h);
  g_liveFields.fetch_sub(1, std::memory_order_relaxed);
}

size_t LiveFields() { return g_liveFields.load(std::memory_order_relaxed); }

}  // namespace plat::cnr
