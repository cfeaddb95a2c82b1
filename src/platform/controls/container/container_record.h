// Records and column descriptions of the container (WC_CONTAINER): how they are allocated, who
// holds them and when they are freed. Shared among the container's own sources only.
//
// Every record the container hands out has a hidden RecordHeader of ours in front of its
// MINIRECORDCORE (or RECORDCORE). One record can be held by several containers at once, and by
// the lease of a thread that queried it (container_lease.h) and by an open direct edit.
//
// The records of one CM_ALLOCRECORD share one heap block (a RecordBlock followed by the
// records), which is given back when the last of its records is freed; the records themselves
// are still freed one by one, each once.
//
// Ownership: `refs` counts the holders and carries the "free when unheld" mark; it is the only
// part of a record that more than one thread changes (a thread's lease is given back on that
// thread when its queue is destroyed), hence the atomic. `node` is touched only on the
// user-interface thread that owns the containers (all of a program's containers live on one
// thread); `block` is written once, at the allocation.
//
// The header is part of every record's memory, so it holds no pointers: the block is found
// from the record's distance to it, and the container that `node` belongs to is the one whose
// node of that index names this header (container_store.cpp).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "pmapi.h"

namespace plat::cnr {

struct RecordHeader {
  static constexpr uint32_t kMagic = 0x52435244;  // "RCRD"
  static constexpr uint32_t kFreeAsked = 0x80000000u;
  // The unit of `block`: records are aligned to it.
  static constexpr size_t kBlockUnit = alignof(RECORDCORE);
  uint32_t magic = kMagic;
  std::atomic<uint32_t> refs{0};  // holders in the low 31 bits, kFreeAsked on top
  uint32_t node = 0;   // its node in one container that holds it (0: none); others look it up
  uint32_t block = 0;  // how far its allocation starts in front of it, in kBlockUnit
};
static_assert(sizeof(RecordHeader) == 16, "the header is part of every record's memory cost");
static_assert(sizeof(RecordHeader) % alignof(RECORDCORE) == 0, "the record follows the header");

inline RecordHeader* HeaderOf(const void* rec) {
  return reinterpret_cast<RecordHeader*>(const_cast<char*>(static_cast<const char*>(rec)) -
                                         sizeof(RecordHeader));
}
inline PRECORDCORE RecordOf(RecordHeader* h) {
  return reinterpret_cast<PRECORDCORE>(reinterpret_cast<char*>(h) + sizeof(RecordHeader));
}
// True when `rec` looks like one of ours (a null pointer is not).
bool IsOurRecord(const void* rec);

// A zero-filled chain of `count` records, each with `extra` bytes after its header part
// (MINIRECORDCORE when `mini`, else RECORDCORE), cb set, chained by preccNextRecord, all in one
// heap block. They can still be freed independently, in any order and on any thread; the block
// goes with the last of them. nullptr when memory runs out (nothing is left allocated).
PRECORDCORE AllocRecords(ULONG extra, ULONG count, bool mini);

// A new holder (a container, a lease, an edit in progress).
void Retain(RecordHeader* h);
// A holder lets go. `free` asks for the record to be freed once nobody holds it any more; the
// record is freed by whichever release drops the last holder of a record so marked. Returns
// true when this call freed it.
bool Release(RecordHeader* h, bool free);
// Frees a record that nobody holds (CM_FREERECORD). False, with nothing freed, when held.
bool FreeUnheld(RecordHeader* h);
inline uint32_t Holders(const RecordHeader* h) {
  return h->refs.load(std::memory_order_acquire) & ~RecordHeader::kFreeAsked;
}

// How many records are alive in the process (allocated and not yet freed): for tests that
// check "freed exactly once" and for the memory benchmark.
size_t LiveRecords();
// How many heap blocks hold them (one per CM_ALLOCRECORD that still has a live record).
size_t LiveRecordBlocks();

// ---------------------------------------------------------------- column descriptions
struct FieldHeader {
  static constexpr uint32_t kMagic = 0x46494C44;  // "FILD"
  uint32_t magic = kMagic;
  uint32_t cnr = 0;  // the container it is inserted in, 0 when not inserted
  uint64_t pad = 0;
};
static_assert(sizeof(FieldHeader) % alignof(FIELDINFO) == 0, "FIELDINFO follows the header");

inline FieldHeader* FieldHeaderOf(const FIELDINFO* f) {
  return reinterpret_cast<FieldHeader*>(const_cast<char*>(reinterpret_cast<const char*>(f)) -
                                        sizeof(FieldHeader));
}
bool IsOurField(const FIELDINFO* f);
// A zero-filled chain of `count` FIELDINFO, cb set, chained by pNextFieldInfo; nullptr when
// memory runs out.
PFIELDINFO AllocFields(ULONG count);
void FreeField(PFIELDINFO f);
size_t LiveFields();

}  // namespace plat::cnr
