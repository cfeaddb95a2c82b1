// The records one container holds: its own tree of nodes over shared records. Shared among the
// container's own sources only.
//
// A record can be in several containers at once; each container keeps its own node for it, with
// the record's parent, order and emphasis in that container, so that nothing one container does
// is seen by another. Nodes live in chunks and are named by 32-bit indices (0 is the invisible
// root whose children are the top level), which keeps a node at 28 bytes. The icon view's places
// are not here: the container keeps them beside the store by node number, and only once that
// view needs them.
//
// Siblings form a list through `next`; `prev` of the first child names the last child, so
// appending at the end of a level, CMA_LAST and CMA_PREV are O(1).
//
// Ownership: a Store belongs to its container's window and is used only on that window's
// thread; it needs no lock.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "controls/container/container_record.h"
#include "pmapi.h"

namespace plat::cnr {

// A node is 28 bytes, part of every record's cost in each container that holds it. The record
// pointer and this container's CRA_ state share one 64-bit word: the state in its top 16 bits
// (every CRA_ value a container keeps fits there), the pointer in the 48 below, which hold any
// user-space address on the systems we run on. The word is kept as two 32-bit halves so that the
// node needs only 4-byte alignment; a record whose address does not fit is refused where it is
// bound (Store::Insert), never cut short.
class Node {
 public:
  static constexpr int kPointerBits = 48;
  static constexpr ULONG kStateBits = 0xFFFF;

  // Whether a record at `h` can be named by a node.
  static bool Holds(const RecordHeader* h) {
    return (reinterpret_cast<uintptr_t>(h) >> kPointerBits) == 0;
  }

  RecordHeader* rec() const { return reinterpret_cast<RecordHeader*>(Word() & kPointerMask); }
  // The state stays as it was; `h` must be one that Holds.
  void SetRec(RecordHeader* h) {
    SetWord((Word() & ~kPointerMask) | (reinterpret_cast<uintptr_t>(h) & kPointerMask));
  }
  // This container's CRA_ bits for the record.
  ULONG state() const { return static_cast<ULONG>(Word() >> kPointerBits); }
  void SetState(ULONG bits) { SetWord(Word() | (uint64_t{bits & kStateBits} << kPointerBits)); }
  void ClearState(ULONG bits) { SetWord(Word() & ~(uint64_t{bits & kStateBits} << kPointerBits)); }

  uint32_t parent = 0;
  uint32_t first = 0;  // first child
  uint32_t next = 0;   // next sibling, 0 at the end of the level
  uint32_t prev = 0;   // previous sibling; for the first child: the last child
  uint32_t row = 0;    // the view's row of it, when its row index names it there (layout)

 private:
  static constexpr uint64_t kPointerMask = (uint64_t{1} << kPointerBits) - 1;
  // One load and one store of 8 bytes each, at any alignment.
  uint64_t Word() const {
    uint64_t w;
    std::memcpy(&w, word_, sizeof w);
    return w;
  }
  void SetWord(uint64_t w) { std::memcpy(word_, &w, sizeof w); }

  uint32_t word_[2] = {0, 0};  // the record and the state
};
static_assert(sizeof(Node) == 28 && alignof(Node) == 4,
              "a node is part of every record's cost in each container");
static_assert(sizeof(uintptr_t) == sizeof(uint64_t), "the record shares a 64-bit word");
static_assert((CRA_SELECTED | CRA_TARGET | CRA_CURSORED | CRA_INUSE | CRA_FILTERED |
               CRA_DROPONABLE | CRA_RECORDREADONLY | CRA_EXPANDED | CRA_COLLAPSED | CRA_SOURCE) <=
                  Node::kStateBits,
              "a node keeps 16 bits of state");

enum class Where { First, End, After };

class Store {
 public:
  static constexpr uint32_t kRoot = 0;

  explicit Store(uint32_t id);
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  uint32_t id() const { return id_; }
  // The node of a record in this container, 0 when this container does not hold it.
  uint32_t Find(const RecordHeader* h) const;
  uint32_t FindRecord(const void* rec) const { return IsOurRecord(rec) ? Find(HeaderOf(rec)) : 0; }

  Node& at(uint32_t i) { return chunks_[i >> kChunkBits][i & kChunkMask]; }
  const Node& at(uint32_t i) const { return chunks_[i >> kChunkBits][i & kChunkMask]; }
  PRECORDCORE RecordAt(uint32_t i) const { return i ? RecordOf(at(i).rec()) : nullptr; }

  // Relations in item order; 0 for none.
  uint32_t FirstChild(uint32_t parent) const { return at(parent).first; }
  uint32_t LastChild(uint32_t parent) const;
  uint32_t Next(uint32_t n) const { return at(n).next; }
  uint32_t Prev(uint32_t n) const;
  uint32_t Parent(uint32_t n) const { return at(n).parent; }
  // The node after `n` in a walk of the whole tree, parents before their children.
  uint32_t PreorderNext(uint32_t n) const;
  int Depth(uint32_t n) const;

  // Inserts `count` records chained by preccNextRecord under `parent`, at `where` (After:
  // behind `sibling`, a child of `parent`), keeping their order. All or nothing: on failure
  // nothing changed and *err says why. The new nodes are appended to *added when given.
  bool Insert(PRECORDCORE first, ULONG count, uint32_t parent, Where where, uint32_t sibling,
              ERRORID* err, std::vector<uint32_t>* added = nullptr);
  // Takes `n` and everything below it out; their records are appended to *out (the holds are
  // the caller's to release).
  void Remove(uint32_t n, std::vector<RecordHeader*>* out);
  // Takes every record out (in no particular order) and gives back the nodes' memory.
  void Clear(std::vector<RecordHeader*>* out);

  // Reorders the children of every record, and the top level, with `fn` (stable).
  void Sort(PFNCNRSORT fn, PVOID storage);
  // Reorders one level.
  void SortLevel(uint32_t parent, PFNCNRSORT fn, PVOID storage);
  // The node of a record this store holds (0 when it holds none).
  uint32_t NodeOf(PRECORDCORE rec) const { return Find(HeaderOf(rec)); }
  // The top level's records in item order when the store has them at hand (after a sort),
  // else nullptr: the links are then the way.
  const std::vector<PRECORDCORE>* TopOrder() const {
    return topVersion_ == version_ ? &topOrder_ : nullptr;
  }

  size_t size() const { return size_; }
  size_t topLevel() const { return top_; }
  // Changes whenever records are inserted, removed or reordered.
  uint64_t version() const { return version_; }

 private:
  static constexpr uint32_t kChunkBits = 12;
  static constexpr uint32_t kChunkMask = (1u << kChunkBits) - 1;
  // Nodes come in chunks mapped from the system each on its own (112 KiB, whole pages): given
  // back, a chunk's memory leaves the process at once, where a heap block of that size could
  // stay with the heap.
  struct ChunkUnmap {
    void operator()(Node* nodes) const;
  };
  using Chunk = std::unique_ptr<Node[], ChunkUnmap>;
  static Chunk NewChunk();  // std::bad_alloc when memory runs out
  // One chunk holding the root alone.
  void Restart();

  // The node of a record this store is known to hold.
  uint32_t HeldNode(const RecordHeader* h) const;
  uint32_t NewNode(RecordHeader* h);
  void DropNode(uint32_t n);
  void Bind(RecordHeader* h, uint32_t n);
  void Unbind(RecordHeader* h, uint32_t n);
  void LinkFront(uint32_t parent, uint32_t n);
  void LinkEnd(uint32_t parent, uint32_t n);
  void LinkAfter(uint32_t sibling, uint32_t n);
  void Unlink(uint32_t n);
  // Records that the store changed: the version moves on, and the top level's order is kept
  // only when `topKept` says the change left it alone (or the caller brought it up to date).
  void Changed(bool topKept);
  // The nodes of a level's records in item order, when they are known: the nodes from `from`
  // on in memory (when not 0), or `list` (when not empty).
  struct LevelNodes {
    uint32_t from = 0;
    std::vector<uint32_t> list;
  };
  // The records of one level in item order, for sorting, and their nodes where reading the
  // records gave them.
  void Gather(uint32_t parent, std::vector<PRECORDCORE>* out, LevelNodes* nodes) const;
  // Sorts `recs`, the records of one level in item order, stably with `fn`, and links the
  // level's nodes in the new order. The nodes not in `nodes` are found through the records'
  // headers.
  void SortAndRelink(uint32_t parent, std::vector<PRECORDCORE>& recs, const LevelNodes& nodes,
                     PFNCNRSORT fn, PVOID storage);
  // The sort itself, after the first `ordered` records were found in order; see SortAndRelink.
  template <class Less, class RecFn, class NodeFn, class FetchFn>
  void SortMerged(uint32_t parent, std::vector<PRECORDCORE>& recs, size_t ordered, Less less,
                  RecFn recOf, NodeFn nodeOf, FetchFn fetchNode);
  // Links the level's nodes in `order`; `anchored`: its first node and those before it keep
  // their links, only its link to the next is written.
  void Relink(uint32_t parent, const std::vector<uint32_t>& order, bool anchored);

  uint32_t id_;
  std::vector<Chunk> chunks_;
  uint32_t used_ = 1;      // nodes handed out so far, the root included
  uint32_t freeHead_ = 0;  // free nodes, chained through `next`
  // Records whose header names another container: their node here.
  std::unordered_map<const RecordHeader*, uint32_t> elsewhere_;
  size_t size_ = 0;
  size_t top_ = 0;
  size_t parents_ = 0;  // nodes other than the root that have children
  uint64_t version_ = 1;
  // The top level's records in item order, as the last sort left them and later insertions at
  // the end extended them; valid while topVersion_ == version_. A sort that follows another
  // then starts from this array instead of walking the links, whose order after a sort has
  // nothing to do with the nodes' places in memory (a cache miss per record).
  std::vector<PRECORDCORE> topOrder_;
  uint64_t topVersion_ = 0;
};

// A process-wide unique container id (never 0).
uint32_t NewContainerId();

}  // namespace plat::cnr
