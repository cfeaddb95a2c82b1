// Allocation and lifetime of records and column descriptions.
#include "controls/container_record.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace plat::cnr {

namespace {

// Counters of live blocks, for tests and benchmarks; atomics because a lease may free a record
// on a population thread.
std::atomic<size_t> g_liveRecords{0};
std::atomic<size_t> g_liveFields{0};

// Expects a constructed header that nobody holds any more. The header and its record share one
// malloc block, so freeing the header frees both.
void FreeBlock(RecordHeader* h) {
  h->magic = 0;
  h->~RecordHeader();
  std::free(h);
  g_liveRecords.fetch_sub(1, std::memory_order_relaxed);
}

}  // namespace

bool IsOurRecord(const void* rec) {
  // Small values are the CMA_ sentinels, and a record is always 8-byte aligned: neither may be
  // read in front of.
  const auto v = reinterpret_cast<uintptr_t>(rec);
  // Runs before the header is read, so null and sentinels return false without touching memory.
  if (v < 0x10000 || (v % alignof(MINIRECORDCORE)) != 0) return false;
  return HeaderOf(rec)->magic == RecordHeader::kMagic;
}

// All or nothing: returns a chain of count records, or null if one allocation fails. A count of 0
// gives null too.
PRECORDCORE AllocRecords(ULONG extra, ULONG count, bool mini) {
  const size_t core = mini ? sizeof(MINIRECORDCORE) : sizeof(RECORDCORE);
  // One block holds the header, the core and the caller's extra bytes, in that order.
  const size_t size = sizeof(RecordHeader) + core + extra;
  PRECORDCORE first = nullptr;
  PRECORDCORE last = nullptr;
  for (ULONG i = 0; i < count; ++i) {
    // Zeroed memory leaves the last record's link null, which ends the chain.
    void* block = std::calloc(1, size);
    if (!block) {
      while (first) {  // give back what this call took
        PRECORDCORE next = first->preccNextRecord;
        FreeBlock(HeaderOf(first));
        first = next;
      }
      return nullptr;
    }
    auto* h = new (block) RecordHeader();
    g_liveRecords.fetch_add(1, std::memory_order_relaxed);
    PRECORDCORE rec = RecordOf(h);
    // The core size alone, without the extra bytes. This and the link are written through
    // PRECORDCORE for mini records too, so both layouts must agree on these fields.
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
  // Set before the count drops; otherwise another thread could drop the last hold without seeing
  // the request, and nobody would free the record.
  if (free) h->refs.fetch_or(RecordHeader::kFreeAsked, std::memory_order_relaxed);
  const uint32_t before = h->refs.fetch_sub(1, std::memory_order_acq_rel);
  const bool asked = (before & RecordHeader::kFreeAsked) != 0;
  // The last holder frees, whoever asked: with two holds, Release(h, true) sees 2 and returns
  // false, then Release(h, false) sees 1 and frees.
  if (asked && (before & ~RecordHeader::kFreeAsked) == 1) {
    FreeBlock(h);
    return true;
  }
  return false;
}

// The check and the free are separate steps, so no other thread may call Retain in between.
bool FreeUnheld(RecordHeader* h) {
  uint32_t expected = h->refs.load(std::memory_order_acquire);
  if ((expected & ~RecordHeader::kFreeAsked) != 0) return false;
  FreeBlock(h);
  return true;
}

size_t LiveRecords() { return g_liveRecords.load(std::memory_order_relaxed); }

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

// Frees one description, not its chain: read pNextFieldInfo first, as AllocFields does when it
// unwinds.
void FreeField(PFIELDINFO f) {
  FieldHeader* h = FieldHeaderOf(f);
  h->magic = 0;
  std::free(h);
  g_liveFields.fetch_sub(1, std::memory_order_relaxed);
}

size_t LiveFields() { return g_liveFields.load(std::memory_order_relaxed); }

}  // namespace plat::cnr
