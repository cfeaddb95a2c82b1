// The records one container holds: nodes, their links and their lookup.
#include "controls/container/container_store.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <type_traits>

#include "controls/container/container_sort_runs.h"
#include "kernel/failpoint.h"

namespace plat::cnr {

namespace {
constexpr size_t kChunkNodes = size_t{1} << 12;
constexpr size_t kChunkBytes = kChunkNodes * sizeof(Node);
static_assert(kChunkBytes % 4096 == 0, "a chunk is whole pages");
}  // namespace

Store::Chunk Store::NewChunk() {
  static_assert(kChunkNodes == size_t{1} << kChunkBits);
  void* mem =
      mmap(nullptr, kChunkBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mem == MAP_FAILED) throw std::bad_alloc();
  // The nodes are made as they are handed out (NewNode): a page of the chunk becomes resident
  // only once a node on it is used, so a container of a few records costs a page, not a chunk,
  // and a large one no more than the nodes it has.
  return Chunk(static_cast<Node*>(mem));
}

void Store::ChunkUnmap::operator()(Node* nodes) const {
  static_assert(std::is_trivially_destructible_v<Node>);
  munmap(nodes, kChunkBytes);
}

uint32_t NewContainerId() {
  static std::atomic<uint32_t> next{1};  // lock-free: ids are only ever handed out
  uint32_t id = next.fetch_add(1, std::memory_order_relaxed);
  if (id == 0) id = next.fetch_add(1, std::memory_order_relaxed);
  return id;
}

Store::Store(uint32_t id) : id_(id) { Restart(); }

void Store::Restart() {
  chunks_.clear();
  chunks_.push_back(NewChunk());
  new (&at(kRoot)) Node();
  used_ = 1;
  freeHead_ = 0;
}

uint32_t Store::Find(const RecordHeader* h) const {
  // The header names a node of one container; it is ours when our node of that index names
  // this record (each container has at most one node for a record).
  const uint32_t n = h->node;
  if (n != 0 && n < used_ && at(n).rec() == h) return n;
  if (elsewhere_.empty()) return 0;
  auto it = elsewhere_.find(h);
  return it == elsewhere_.end() ? 0 : it->second;
}

uint32_t Store::HeldNode(const RecordHeader* h) const {
  // Without records bound elsewhere, every record held here is bound through its header; then
  // the node need not be read to tell (its write, when it is relinked, does not wait for it).
  return elsewhere_.empty() ? h->node : Find(h);
}

uint32_t Store::LastChild(uint32_t parent) const {
  const uint32_t f = at(parent).first;
  return f ? at(f).prev : 0;
}

uint32_t Store::Prev(uint32_t n) const {
  const Node& node = at(n);
  return at(node.parent).first == n ? 0 : node.prev;
}

uint32_t Store::PreorderNext(uint32_t n) const {
  if (at(n).first) return at(n).first;
  while (n != kRoot) {
    if (at(n).next) return at(n).next;
    n = at(n).parent;
  }
  return 0;
}

int Store::Depth(uint32_t n) const {
  int d = 0;
  while (n != kRoot && at(n).parent != kRoot) {
    n = at(n).parent;
    ++d;
  }
  return d;
}

uint32_t Store::NewNode(RecordHeader* h) {
  uint32_t n;
  if (freeHead_) {
    n = freeHead_;
    freeHead_ = at(n).next;
    at(n) = Node{};
  } else {
    n = used_;
    if ((n >> kChunkBits) >= chunks_.size()) {
      chunks_.push_back(NewChunk());
    }
    new (&at(n)) Node();  // the first node made at this place (NewChunk)
    ++used_;
  }
  at(n).SetRec(h);
  Bind(h, n);
  return n;
}

void Store::DropNode(uint32_t n) {
  if (at(n).first) --parents_;
  Unbind(at(n).rec(), n);
  at(n) = Node{};
  at(n).next = freeHead_;
  freeHead_ = n;
}

void Store::Bind(RecordHeader* h, uint32_t n) {
  if (h->node == 0) {
    h->node = n;
  } else {
    elsewhere_[h] = n;
  }
}

void Store::Unbind(RecordHeader* h, uint32_t n) {
  // A record bound here while another container had its header is in elsewhere_, whatever its
  // header names by now; only one bound through the header gives the header back.
  if (!elsewhere_.empty() && elsewhere_.erase(h)) return;
  if (h->node == n) h->node = 0;
}

void Store::LinkFront(uint32_t parent, uint32_t n) {
  Node& p = at(parent);
  Node& node = at(n);
  node.parent = parent;
  const uint32_t old = p.first;
  node.next = old;
  if (old) {
    node.prev = at(old).prev;  // the last child
    at(old).prev = n;
  } else {
    node.prev = n;
    if (parent != kRoot) ++parents_;
  }
  p.first = n;
}

void Store::LinkEnd(uint32_t parent, uint32_t n) {
  Node& p = at(parent);
  Node& node = at(n);
  node.parent = parent;
  node.next = 0;
  if (!p.first) {
    p.first = n;
    node.prev = n;
    if (parent != kRoot) ++parents_;
    return;
  }
  const uint32_t last = at(p.first).prev;
  at(last).next = n;
  node.prev = last;
  at(p.first).prev = n;
}

void Store::LinkAfter(uint32_t sibling, uint32_t n) {
  Node& s = at(sibling);
  if (!s.next) {
    LinkEnd(s.parent, n);
    return;
  }
  Node& node = at(n);
  node.parent = s.parent;
  node.next = s.next;
  node.prev = sibling;
  at(s.next).prev = n;
  s.next = n;
}

void Store::Unlink(uint32_t n) {
  Node& node = at(n);
  Node& p = at(node.parent);
  if (p.first == n) {
    p.first = node.next;
    if (node.next) {
      at(node.next).prev = node.prev;  // keeps naming the last child
    } else if (node.parent != kRoot) {
      --parents_;
    }
  } else {
    at(node.prev).next = node.next;
    if (node.next) {
      at(node.next).prev = node.prev;
    } else {
      at(p.first).prev = node.prev;  // n was the last child
    }
  }
  node.next = node.prev = 0;
}

bool Store::Insert(PRECORDCORE first, ULONG count, uint32_t parent, Where where, uint32_t sibling,
                   ERRORID* err, std::vector<uint32_t>* added) {
  // The new nodes go straight onto the caller's list when there is one (a caller that keeps its
  // list between insertions allocates nothing here).
  std::vector<uint32_t> own;
  std::vector<uint32_t>& mine = added ? *added : own;
  const size_t start = mine.size();
  mine.reserve(start + count);
  uint32_t behind = sibling;
  PRECORDCORE rec = first;
  ERRORID failure = PMERR_OK;
  for (ULONG i = 0; i < count; ++i) {
    if (!IsOurRecord(rec)) {
      failure = PMERR_INVALID_RECORD;
      break;
    }
    RecordHeader* h = HeaderOf(rec);
    if (Find(h)) {  // also catches a chain that names one record twice
      failure = PMERR_RECORD_IN_USE;
      break;
    }
    // A node names its record in 48 bits: a record beyond them cannot be held here, which is
    // as much as running out of memory for it (the failpoint stands for such an address).
    ULONG armed;
    if (!Node::Holds(h) || failpoint::Hit("ContainerRecordAddress", &armed)) {
      failure = PMERR_NO_MEMORY;
      break;
    }
    const uint32_t n = NewNode(h);
    const bool firstOne = mine.size() == start;
    if (where == Where::End) {
      LinkEnd(parent, n);
    } else if (where == Where::First && firstOne) {
      LinkFront(parent, n);
    } else {
      LinkAfter(firstOne ? behind : mine.back(), n);
    }
    mine.push_back(n);
    rec = rec->preccNextRecord;
  }
  if (failure != PMERR_OK) {
    while (mine.size() > start) {
      Unlink(mine.back());
      DropNode(mine.back());
      mine.pop_back();
    }
    *err = failure;
    return false;
  }
  const auto news = mine.begin() + static_cast<std::ptrdiff_t>(start);
  for (auto it = news; it != mine.end(); ++it) Retain(at(*it).rec());
  size_ += count;
  if (parent == kRoot) top_ += count;
  const bool appended = parent == kRoot && where == Where::End && topVersion_ == version_;
  if (appended) {
    for (auto it = news; it != mine.end(); ++it) topOrder_.push_back(RecordOf(at(*it).rec()));
  }
  Changed(parent != kRoot || appended);
  return true;
}

void Store::Remove(uint32_t n, std::vector<RecordHeader*>* out) {
  const bool top = at(n).parent == kRoot;
  Unlink(n);
  // Free the subtree iteratively: a deep tree must not deepen the stack.
  std::vector<uint32_t> todo{n};
  while (!todo.empty()) {
    const uint32_t m = todo.back();
    todo.pop_back();
    for (uint32_t c = at(m).first; c; c = at(c).next) todo.push_back(c);
    out->push_back(at(m).rec());
    DropNode(m);
    --size_;
  }
  if (top) --top_;
  Changed(!top);
}

void Store::Clear(std::vector<RecordHeader*>* out) {
  if (size_ == 0) return;
  // Through the nodes in memory order rather than along the links, each chunk given back once
  // its records are listed: the list grows by 8 bytes a record while the nodes shrink by 40,
  // so taking everything out never needs more memory than holding it did.
  out->reserve(out->size() + size_);
  for (auto& chunk : chunks_) {
    const uint32_t base = static_cast<uint32_t>((&chunk - chunks_.data()) << kChunkBits);
    const uint32_t end = std::min<uint32_t>(used_, base + (1u << kChunkBits));
    for (uint32_t n = std::max<uint32_t>(base, 1); n < end; ++n) {
      Node& node = chunk[n - base];
      if (!node.rec()) continue;
      out->push_back(node.rec());
      Unbind(node.rec(), n);
    }
    chunk.reset();
  }
  Restart();
  std::unordered_map<const RecordHeader*, uint32_t>().swap(elsewhere_);
  size_ = top_ = parents_ = 0;
  Changed(false);
}

void Store::Changed(bool topKept) {
  const bool kept = topKept && topVersion_ == version_;
  ++version_;
  if (kept) {
    topVersion_ = version_;
  } else if (!topOrder_.empty()) {
    std::vector<PRECORDCORE>().swap(topOrder_);  // its memory goes with its use
  }
}

namespace {

// The nodes of a list in order, from its first node `first`, where next[n] follows n (0 ends
// the list) and `heads` are nodes of the list (`first` among them) that split it into pieces.
// A walk along the list is a chain of loads each waiting for the one before; the pieces are
// walked by several walkers at once, whose loads overlap, and then put together.
std::vector<uint32_t> ListOrder(const uint32_t* next, uint32_t used, uint32_t first,
                                const std::vector<uint32_t>& heads, size_t count) {
  std::vector<bool> isHead(used);
  std::unordered_map<uint32_t, size_t> pieceOf;
  for (size_t i = 0; i < heads.size(); ++i) {
    isHead[heads[i]] = true;
    pieceOf[heads[i]] = i;
  }
  std::vector<std::vector<uint32_t>> pieces(heads.size());
  std::vector<uint32_t> after(heads.size());  // the head of the piece that follows, or 0
  constexpr size_t kWalkers = 16;
  struct Walker {
    size_t piece;
    uint32_t at;
  };
  std::vector<Walker> walkers;
  size_t started = 0;
  while (started < heads.size() || !walkers.empty()) {
    while (walkers.size() < kWalkers && started < heads.size()) {
      walkers.push_back({started, heads[started]});
      ++started;
    }
    for (size_t w = 0; w < walkers.size();) {
      Walker& k = walkers[w];
      pieces[k.piece].push_back(k.at);
      const uint32_t n = next[k.at];
      if (n == 0 || isHead[n]) {
        after[k.piece] = n;
        k = walkers.back();
        walkers.pop_back();
      } else {
        k.at = n;
        ++w;
      }
    }
  }
  std::vector<uint32_t> order;
  order.reserve(count);
  for (uint32_t h = first; h;) {
    const size_t i = pieceOf.at(h);
    order.insert(order.end(), pieces[i].begin(), pieces[i].end());
    h = after[i];
  }
  return order;
}

}  // namespace

void Store::Gather(uint32_t parent, std::vector<PRECORDCORE>* out, LevelNodes* levelNodes) const {
  out->clear();
  levelNodes->list.clear();
  levelNodes->from = 0;
  // A large level whose links jump through memory costs a cache miss per node when walked.
  // Then each node's link and record are first copied, in memory order, into two arrays a
  // third of the nodes' size, and the walk goes along those (which the caches hold), split
  // among walkers that start at nodes spread through memory.
  constexpr size_t kCopyLinksFrom = 4096;
  constexpr uint32_t kHeadEvery = 512;  // nodes in memory between two walkers' starts
  // A level still in the order it was filled, each node followed by the next one in memory, is
  // walked fastest along its links, which then run through memory the way the caches fetch
  // ahead. Its first links tell (a guess: either way the walk below gives the level's order).
  const auto filledInOrder = [this](uint32_t c) {
    constexpr int kLooked = 64;
    for (int i = 0; i < kLooked && c; ++i) {
      const uint32_t next = at(c).next;
      if (next && next != c + 1) return false;
      c = next;
    }
    return true;
  };
  out->reserve(parent == kRoot ? top_ : 0);
  if (parent != kRoot || top_ < kCopyLinksFrom || top_ < used_ / 4 ||
      filledInOrder(at(parent).first)) {
    // A level whose nodes follow each other in memory names them by its first node alone.
    // Along such nodes the walk goes to the next node in memory without waiting for the link
    // that names it (the link only confirms it), so the loads of the walk overlap.
    const uint32_t first = at(parent).first;
    bool adjacent = true;
    for (uint32_t c = first; c;) {
      out->push_back(RecordOf(at(c).rec()));
      uint32_t next = at(c).next;
      while (next == c + 1) {
        ++c;
        out->push_back(RecordOf(at(c).rec()));
        next = at(c).next;
      }
      adjacent = adjacent && next == 0;
      c = next;
    }
    levelNodes->from = adjacent ? first : 0;
    return;
  }
  // Written in full before they are read: no need to clear them first.
  auto next = std::make_unique_for_overwrite<uint32_t[]>(used_);
  auto recs = std::make_unique_for_overwrite<RecordHeader*[]>(used_);
  const uint32_t first = at(parent).first;
  std::vector<uint32_t> heads{first};
  for (uint32_t chunk = 0; chunk < chunks_.size(); ++chunk) {
    const uint32_t base = chunk << kChunkBits;
    const uint32_t end = std::min<uint32_t>(used_, base + (1u << kChunkBits));
    const Node* nodes = chunks_[chunk].get();
    for (uint32_t n = base; n < end; ++n) {
      const Node& node = nodes[n - base];
      next[n] = node.next;
      recs[n] = node.rec();
    }
    // Walkers start at nodes of this level only: one started at a free node or further down
    // would walk a list that is not this one, for nothing.
    for (uint32_t n = base + kHeadEvery / 2; n < end; n += kHeadEvery) {
      const Node& node = nodes[n - base];
      if (n != first && node.rec() && node.parent == parent) heads.push_back(n);
    }
  }
  levelNodes->list = ListOrder(next.get(), used_, first, heads, top_);
  out->reserve(levelNodes->list.size());
  for (uint32_t c : levelNodes->list) out->push_back(RecordOf(recs[c]));
}

namespace {

// While a level is sorted, each record's pointer can carry the record's place in the level as
// the level was read, in bits the pointer does not use: its top 16 (a record this store holds
// lies below 2^48, Node::Holds) and its low 3 (records are 8-byte aligned). The sort then finds
// each record's node from that place in the list of nodes read with the records (a small array
// the caches hold) instead of from the record's header, a cache miss at every record in the
// new order; and undoing the mark is one AND in each comparison.
constexpr int kPlaceLowBits = 3;
constexpr uintptr_t kPlaceLowMask = (uintptr_t{1} << kPlaceLowBits) - 1;
constexpr size_t kMarkedPlaces = size_t{1} << (16 + kPlaceLowBits);
constexpr uintptr_t kRecordBits = ((uintptr_t{1} << Node::kPointerBits) - 1) & ~kPlaceLowMask;
static_assert(RecordHeader::kBlockUnit > kPlaceLowMask, "records leave their low bits clear");
static_assert(sizeof(RecordHeader) % (kPlaceLowMask + 1) == 0,
              "records leave their low bits clear");

PRECORDCORE Marked(PRECORDCORE rec, size_t place) {
  return reinterpret_cast<PRECORDCORE>(
      reinterpret_cast<uintptr_t>(rec) |
      (static_cast<uintptr_t>(place >> kPlaceLowBits) << Node::kPointerBits) |
      (place & kPlaceLowMask));
}
PRECORDCORE Unmarked(PRECORDCORE rec) {
  return reinterpret_cast<PRECORDCORE>(reinterpret_cast<uintptr_t>(rec) & kRecordBits);
}
size_t PlaceOf(PRECORDCORE rec) {
  const uintptr_t bits = reinterpret_cast<uintptr_t>(rec);
  return ((bits >> Node::kPointerBits) << kPlaceLowBits) | (bits & kPlaceLowMask);
}

}  // namespace

template <class Less, class RecFn, class NodeFn, class FetchFn>
void Store::SortMerged(uint32_t parent, std::vector<PRECORDCORE>& recs, size_t ordered, Less less,
                       RecFn recOf, NodeFn nodeOf, FetchFn fetchNode) {
  // As std::stable_sort does: each half sorted (keeping the runs it is in, see
  // StableSortRuns), then the halves merged through a copy of the first. The nodes are listed in
  // their new order during that merge, as each record comes out of it; `recOf` gives a record
  // as the caller sees it, `nodeOf` its node, `fetchNode` fetches ahead what `nodeOf` reads.
  const size_t count = recs.size();
  const bool leftInPlace = ordered >= (count + 1) / 2;
  const size_t half = leftInPlace ? ordered : (count + 1) / 2;
  if (!leftInPlace) StableSortRuns(recs.data(), recs.data() + half, less);
  StableSortRuns(recs.data() + half, recs.data() + count, less);
  const PRECORDCORE* r = recs.data() + half;
  const PRECORDCORE* const rEnd = recs.data() + count;
  // The left records that come before the first right one keep their places; when the left
  // half is as the level was, their links too.
  const size_t kept = static_cast<size_t>(
      std::upper_bound(recs.begin(), recs.begin() + half, *r, less) - recs.begin());
  std::vector<PRECORDCORE> left(recs.begin() + kept, recs.begin() + half);
  PRECORDCORE* out = recs.data() + kept;
  const PRECORDCORE* l = left.data();
  const PRECORDCORE* const lEnd = l + left.size();
  // The nodes in their new order; when the left half keeps its links, the first is the last of
  // those kept.
  std::vector<uint32_t> order;
  order.reserve(count - kept + 1);
  const bool anchored = leftInPlace && kept > 0;
  for (size_t i = 0; i < kept; ++i) {
    if (!anchored || i + 1 == kept) order.push_back(nodeOf(recs[i]));
    recs[i] = recOf(recs[i]);
  }
  if constexpr (std::is_same_v<FetchFn, std::nullptr_t>) {
    // The nodes come from the records' marks: the merge is a plain one, and the nodes are
    // listed in a pass of their own over the merged records (which the caches hold).
    std::merge(l, lEnd, r, rEnd, out, less);
    for (PRECORDCORE* p = out; p != rEnd; ++p) {
      order.push_back(nodeOf(*p));
      *p = recOf(*p);
    }
  } else {
    constexpr ptrdiff_t kAhead = 16;
    const auto fetch = [fetchNode](const PRECORDCORE* p, const PRECORDCORE* end, ptrdiff_t ahead) {
      if (end - p > ahead) fetchNode(p[ahead]);
    };
    for (ptrdiff_t i = 0; i < kAhead; ++i) {
      fetch(l, lEnd, i);
      fetch(r, rEnd, i);
    }
    while (l != lEnd && r != rEnd) {
      // Ties go to the left half: the order of equal records stays as it was.
      PRECORDCORE rec;
      if (less(*r, *l)) {
        rec = *r++;
        fetch(r, rEnd, kAhead);
      } else {
        rec = *l++;
        fetch(l, lEnd, kAhead);
      }
      order.push_back(nodeOf(rec));
      *out++ = recOf(rec);
    }
    for (; l != lEnd; ++l) {
      order.push_back(nodeOf(*l));
      *out++ = recOf(*l);
    }
    // The rest of the right half is already in place.
    for (PRECORDCORE* rest = recs.data() + (r - recs.data()); rest != rEnd; ++rest) {
      order.push_back(nodeOf(*rest));
      *rest = recOf(*rest);
    }
  }
  Relink(parent, order, anchored);
}

void Store::SortAndRelink(uint32_t parent, std::vector<PRECORDCORE>& recs, const LevelNodes& nodes,
                          PFNCNRSORT fn, PVOID storage) {
  // A level often is in order already, or its first part is (a scan lists a directory in its
  // own order; records appended after a sort). The part already in order costs a comparison a
  // record to find, which a sort of random records ends after a few, and it is worth more:
  // a level in order keeps its links as they are, and an ordered first half need not be sorted,
  // nor its place in the new order linked again as far as it comes first in the merge.
  const size_t count = recs.size();
  const auto plain = [fn, storage](PRECORDCORE a, PRECORDCORE b) {
    return static_cast<SHORT>(fn(a, b, storage)) < 0;
  };
  const size_t ordered =
      static_cast<size_t>(std::is_sorted_until(recs.begin(), recs.end(), plain) - recs.begin());
  if (ordered == count) return;
  const auto marked = [fn, storage](PRECORDCORE a, PRECORDCORE b) {
    return static_cast<SHORT>(fn(Unmarked(a), Unmarked(b), storage)) < 0;
  };
  const bool markable = count <= kMarkedPlaces;
  if (markable && nodes.from) {
    for (size_t i = 0; i < count; ++i) recs[i] = Marked(recs[i], i);
    const uint32_t from = nodes.from;
    SortMerged(
        parent, recs, ordered, marked, Unmarked,
        [from](PRECORDCORE rec) { return from + static_cast<uint32_t>(PlaceOf(rec)); }, nullptr);
  } else if (markable && nodes.list.size() == count) {
    for (size_t i = 0; i < count; ++i) recs[i] = Marked(recs[i], i);
    const uint32_t* const nodeAt = nodes.list.data();
    SortMerged(
        parent, recs, ordered, marked, Unmarked,
        [nodeAt](PRECORDCORE rec) { return nodeAt[PlaceOf(rec)]; }, nullptr);
  } else {
    // The headers the merge will read next are fetched ahead: a comparison brings in the part
    // of a record the comparator reads, seldom its header's cache line.
    SortMerged(
        parent, recs, ordered, plain, [](PRECORDCORE rec) { return rec; },
        [this](PRECORDCORE rec) { return HeldNode(HeaderOf(rec)); },
        [](PRECORDCORE rec) { __builtin_prefetch(HeaderOf(rec)); });
  }
}

void Store::Relink(uint32_t parent, const std::vector<uint32_t>& order, bool anchored) {
  const uint32_t first = anchored ? at(parent).first : order.front();
  const size_t last = order.size() - 1;
  const auto write = [this, &order, anchored, last](size_t i) {
    Node& node = at(order[i]);
    if (i > 0) {
      node.prev = order[i - 1];
    } else if (!anchored) {
      node.prev = 0;
    }
    node.next = i < last ? order[i + 1] : 0;
  };
  // Nodes in a new order lie anywhere in memory: written in that order, each is a cache miss.
  // A large level is written in memory order instead, through each node's place in the order
  // (4 bytes a node, which the caches hold), the way the caches fetch ahead.
  constexpr size_t kInMemoryOrderFrom = 4096;
  if (order.size() < kInMemoryOrderFrom || order.size() < used_ / 4) {
    for (size_t i = 0; i <= last; ++i) write(i);
  } else {
    std::vector<uint32_t> place(used_);  // 0: keeps its links; else 1 + its place in `order`
    for (size_t i = 0; i <= last; ++i) place[order[i]] = static_cast<uint32_t>(i + 1);
    for (uint32_t n = 1; n < used_; ++n) {
      if (place[n]) write(place[n] - 1);
    }
  }
  at(first).prev = order[last];  // the first names the last
  at(parent).first = first;
}

void Store::SortLevel(uint32_t parent, PFNCNRSORT fn, PVOID storage) {
  if (!at(parent).first || !at(at(parent).first).next) return;
  const bool top = parent == kRoot;
  std::vector<PRECORDCORE> level;
  std::vector<PRECORDCORE>& recs = top ? topOrder_ : level;
  // The nodes in the level's order, when it is read from the links (after a sort the top
  // level's order is at hand, and its nodes are found through the headers). Only a level read
  // from the links is sorted with marked records (see Marked), so the top level's array holds
  // them only while TopOrder() does not offer it.
  LevelNodes nodes;
  if (!top || topVersion_ != version_) Gather(parent, &recs, &nodes);
  SortAndRelink(parent, recs, nodes, fn, storage);
  if (top) {
    ++version_;
    topVersion_ = version_;  // the array is the new order
  } else {
    Changed(true);
  }
}

void Store::Sort(PFNCNRSORT fn, PVOID storage) {
  // The parents are collected first, in node order (a walk through memory, not along the
  // links): sorting a level does not change which records have children.
  std::vector<uint32_t> parents{kRoot};
  for (uint32_t n = 1; n < used_ && parents.size() <= parents_; ++n) {
    const Node& node = at(n);
    if (node.rec() && node.first) parents.push_back(n);
  }
  for (uint32_t p : parents) SortLevel(p, fn, storage);
}

}  // namespace plat::cnr
