// The rows of a list-like view in blocks (see container_rows.h).
#include "controls/container/container_rows.h"

#include <algorithm>
#include <bit>
#include <new>

namespace plat::cnr {

namespace {

constexpr uint32_t kPlaceMask = (1u << RowList::kPlaceBits) - 1;
constexpr size_t kMaxBlocks = size_t{1} << (32 - RowList::kPlaceBits);

uint32_t Pack(uint32_t id, size_t place) {
  return (id << RowList::kPlaceBits) | static_cast<uint32_t>(place);
}

}  // namespace

uint32_t RowList::operator[](size_t i) const {
  size_t start = 0;
  const size_t pos = Locate(i, &start);
  return blocks_[order_[pos]].nodes[i - start];
}

size_t RowList::RowOf(const Store& s, uint32_t node) const {
  const uint32_t packed = s.at(node).row;
  const uint32_t id = packed >> kPlaceBits;
  const uint32_t place = packed & kPlaceMask;
  // A node the list does not hold keeps a stale place: it is its place only if the block says so.
  if (id >= blocks_.size()) return kNone;
  const Block& b = blocks_[id];
  if (!b.live || place >= b.nodes.size() || b.nodes[place] != node) return kNone;
  return Prefix(b.pos) + place;
}

void RowList::Clear() {
  std::vector<Block>().swap(blocks_);
  std::vector<uint32_t>().swap(freeIds_);
  std::vector<uint32_t>().swap(order_);
  std::vector<size_t>().swap(tree_);
  size_ = 0;
  seen_ = false;
}

void RowList::PushBack(Store& s, uint32_t node) {
  if (order_.empty() || blocks_[order_.back()].nodes.size() >= kFillRows) {
    const uint32_t id = NewBlock();
    blocks_[id].pos = static_cast<uint32_t>(order_.size());
    blocks_[id].nodes.reserve(kFillRows);
    order_.push_back(id);
  }
  std::vector<uint32_t>& nodes = blocks_[order_.back()].nodes;
  s.at(node).row = Pack(order_.back(), nodes.size());
  nodes.push_back(node);
  ++size_;
}

void RowList::EndBuild() {
  // The last block keeps no more room than it uses.
  if (!order_.empty()) blocks_[order_.back()].nodes.shrink_to_fit();
  Renumber();
}

void RowList::Insert(Store& s, size_t at, const uint32_t* nodes, size_t count) {
  if (count == 0) return;
  seen_ = false;
  if (at == size_) {
    // Behind the last row: the last block fills up to kFillRows, then new blocks follow, as a
    // build makes them (so that a filling view's blocks keep no spare room).
    const size_t blocks = order_.size();
    for (size_t i = 0; i < count; ++i) PushBack(s, nodes[i]);
    if (order_.size() != blocks) {
      Renumber();
    } else {
      Add(blocks - 1, static_cast<ptrdiff_t>(count));
    }
    return;
  }
  size_t start = 0;
  const size_t pos = Locate(at, &start);
  const uint32_t id = order_[pos];
  std::vector<uint32_t>& block = blocks_[id].nodes;
  const size_t place = at - start;
  size_ += count;
  if (block.size() + count <= kMaxRows) {
    block.insert(block.begin() + static_cast<ptrdiff_t>(place), nodes, nodes + count);
    Number(s, id, place);
    Add(pos, static_cast<ptrdiff_t>(count));
    return;
  }
  std::vector<uint32_t> all;
  all.reserve(block.size() + count);
  all.insert(all.end(), block.begin(), block.begin() + static_cast<ptrdiff_t>(place));
  all.insert(all.end(), nodes, nodes + count);
  all.insert(all.end(), block.begin() + static_cast<ptrdiff_t>(place), block.end());
  Refill(s, pos, all);
}

void RowList::Erase(Store& s, size_t at, size_t count) {
  if (count == 0) return;
  seen_ = false;
  count = std::min(count, size_ - at);
  bool dropped = false;
  while (count) {
    size_t start = 0;
    const size_t pos = Locate(at, &start);
    const uint32_t id = order_[pos];
    std::vector<uint32_t>& block = blocks_[id].nodes;
    const size_t place = at - start;
    const size_t take = std::min(count, block.size() - place);
    block.erase(block.begin() + static_cast<ptrdiff_t>(place),
                block.begin() + static_cast<ptrdiff_t>(place + take));
    size_ -= take;
    count -= take;
    Add(pos, -static_cast<ptrdiff_t>(take));
    if (block.size() >= kMinRows) {
      Number(s, id, place);
      continue;
    }
    // A small block joins the neighbour that has room for it, or goes when empty.
    const size_t next = pos + 1;
    if (block.empty()) {
      FreeBlock(id);
    } else if (next < order_.size() &&
               blocks_[order_[next]].nodes.size() + block.size() <= kMaxRows) {
      std::vector<uint32_t>& into = blocks_[order_[next]].nodes;
      into.insert(into.begin(), block.begin(), block.end());
      Number(s, order_[next], 0);
      FreeBlock(id);
    } else if (pos > 0 && blocks_[order_[pos - 1]].nodes.size() + block.size() <= kMaxRows) {
      std::vector<uint32_t>& into = blocks_[order_[pos - 1]].nodes;
      const size_t from = into.size();
      into.insert(into.end(), block.begin(), block.end());
      Number(s, order_[pos - 1], from);
      FreeBlock(id);
    } else {
      Number(s, id, place);
      continue;
    }
    // The block's place in the order goes; the tree is built again below (and here, when more
    // rows are to go, since Locate needs it).
    order_.erase(order_.begin() + static_cast<ptrdiff_t>(pos));
    dropped = true;
    if (count) {
      Renumber();
      dropped = false;
    }
  }
  if (dropped) Renumber();
}

uint32_t RowList::NewBlock() {
  uint32_t id;
  if (!freeIds_.empty()) {
    id = freeIds_.back();
    freeIds_.pop_back();
  } else {
    // More blocks than a row can name would be more rows than a node number can name.
    if (blocks_.size() >= kMaxBlocks) throw std::bad_alloc();
    id = static_cast<uint32_t>(blocks_.size());
    blocks_.emplace_back();
  }
  blocks_[id].live = true;
  return id;
}

void RowList::FreeBlock(uint32_t id) {
  Block& b = blocks_[id];
  std::vector<uint32_t>().swap(b.nodes);
  b.live = false;
  freeIds_.push_back(id);
}

void RowList::Number(Store& s, uint32_t id, size_t from) {
  const std::vector<uint32_t>& nodes = blocks_[id].nodes;
  for (size_t i = from; i < nodes.size(); ++i) s.at(nodes[i]).row = Pack(id, i);
}

void RowList::Refill(Store& s, size_t pos, std::vector<uint32_t>& nodes) {
  const uint32_t first = order_[pos];
  std::vector<uint32_t> ids{first};
  const size_t pieces = (nodes.size() + kFillRows - 1) / kFillRows;
  for (size_t i = 1; i < pieces; ++i) ids.push_back(NewBlock());
  for (size_t i = 0; i < pieces; ++i) {
    const size_t from = i * nodes.size() / pieces;
    const size_t to = (i + 1) * nodes.size() / pieces;
    std::vector<uint32_t>& block = blocks_[ids[i]].nodes;
    block.assign(nodes.begin() + static_cast<ptrdiff_t>(from),
                 nodes.begin() + static_cast<ptrdiff_t>(to));
    block.shrink_to_fit();
    Number(s, ids[i], 0);
  }
  order_.insert(order_.begin() + static_cast<ptrdiff_t>(pos) + 1, ids.begin() + 1, ids.end());
  Renumber();
}

void RowList::Renumber() {
  seen_ = false;
  const size_t count = order_.size();
  // Grown geometrically: a filling view adds a block at a time, and a tree of exactly the new
  // size each time would leave a trail of freed smaller ones in the heap.
  if (tree_.capacity() < count + 1) tree_.reserve(2 * (count + 1));
  tree_.assign(count + 1, 0);
  for (size_t p = 0; p < count; ++p) {
    Block& b = blocks_[order_[p]];
    b.pos = static_cast<uint32_t>(p);
    tree_[p + 1] += b.nodes.size();
    const size_t up = (p + 1) + ((p + 1) & (~(p + 1) + 1));
    if (up <= count) tree_[up] += tree_[p + 1];
  }
}

void RowList::Add(size_t pos, ptrdiff_t delta) {
  for (size_t i = pos + 1; i < tree_.size(); i += i & (~i + 1)) {
    tree_[i] = static_cast<size_t>(static_cast<ptrdiff_t>(tree_[i]) + delta);
  }
}

size_t RowList::Prefix(size_t pos) const {
  size_t sum = 0;
  for (size_t i = pos; i > 0; i -= i & (~i + 1)) sum += tree_[i];
  return sum;
}

size_t RowList::Locate(size_t i, size_t* start) const {
  if (seen_) {
    const size_t size = blocks_[order_[seenPos_]].nodes.size();
    if (i >= seenStart_ && i < seenStart_ + size) {
      *start = seenStart_;
      return seenPos_;
    }
    // The next block, for rows read in order.
    if (i == seenStart_ + size && seenPos_ + 1 < order_.size()) {
      seenStart_ += size;
      ++seenPos_;
      *start = seenStart_;
      return seenPos_;
    }
  }
  // The last place whose blocks before it hold at most i rows.
  size_t pos = 0;
  size_t rest = i;
  const size_t count = order_.size();
  for (size_t step = std::bit_floor(count); step; step >>= 1) {
    if (pos + step <= count && tree_[pos + step] <= rest) {
      pos += step;
      rest -= tree_[pos];
    }
  }
  seen_ = true;
  seenPos_ = pos;
  seenStart_ = i - rest;
  *start = seenStart_;
  return pos;
}

}  // namespace plat::cnr
