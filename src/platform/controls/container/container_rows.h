// The rows a list-like view shows, one node per row, kept so that a change anywhere costs what
// it changes. Shared among the container's own sources only.
//
// The rows lie in blocks of at most kMaxRows nodes, the blocks in row order; a Fenwick tree over
// the blocks' sizes gives the first row of a block and the block of a row in O(log blocks). Each
// node's `row` names its block and its place in it, so the row of a node costs the same.
// Inserting or removing k rows costs O(k + kMaxRows + log n): the block's later nodes move and
// are numbered again. Splitting a block that grows too large, and dropping or merging blocks
// that shrink, also numbers the blocks again (O(n / kFillRows)), which happens once in many
// changes. Reading rows in order, as a frame or a search does, goes from block to block without
// the tree.
//
// Ownership: a RowList belongs to its container's window and is used only on that thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "controls/container/container_store.h"

namespace plat::cnr {

class RowList {
 public:
  static constexpr size_t kNone = SIZE_MAX;

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // The node of row i (i < size()).
  uint32_t operator[](size_t i) const;
  // The row of a node, kNone when the list does not hold it.
  size_t RowOf(const Store& s, uint32_t node) const;

  // Empties the list and gives back its memory.
  void Clear();
  // Building from empty: PushBack each row in order, then EndBuild.
  void PushBack(Store& s, uint32_t node);
  void EndBuild();
  // Puts `count` nodes in before row `at` (at == size(): behind the last).
  void Insert(Store& s, size_t at, const uint32_t* nodes, size_t count);
  // Takes rows [at, at + count) out.
  void Erase(Store& s, size_t at, size_t count);

  // A node's place as kept in Node::row: the block's id above, the place in it below.
  static constexpr uint32_t kPlaceBits = 9;
  static constexpr size_t kMaxRows = size_t{1} << kPlaceBits;
  static constexpr size_t kFillRows = kMaxRows / 2;  // blocks as built and as split
  static constexpr size_t kMinRows = kFillRows / 4;  // smaller blocks join a neighbour

 private:
  struct Block {
    std::vector<uint32_t> nodes;
    uint32_t pos = 0;  // its place in order_
    bool live = false;
  };

  uint32_t NewBlock();
  void FreeBlock(uint32_t id);
  // Numbers the nodes of a block from `from` on.
  void Number(Store& s, uint32_t id, size_t from);
  // Cuts the block at `pos`, holding `nodes`, into blocks of kFillRows.
  void Refill(Store& s, size_t pos, std::vector<uint32_t>& nodes);
  // After blocks came or went: their places and the tree again.
  void Renumber();
  void Add(size_t pos, ptrdiff_t delta);
  size_t Prefix(size_t pos) const;  // rows in the blocks before `pos`
  // The block holding row i and that block's first row.
  size_t Locate(size_t i, size_t* start) const;

  std::vector<Block> blocks_;  // by id: a node's row names its block's id
  std::vector<uint32_t> freeIds_;
  std::vector<uint32_t> order_;  // block ids in row order
  std::vector<size_t> tree_;     // Fenwick tree of the blocks' sizes, by place (1-based)
  size_t size_ = 0;
  // The block the last look-up found, so that rows read in order skip the tree.
  mutable size_t seenPos_ = 0;
  mutable size_t seenStart_ = 0;
  mutable bool seen_ = false;
};

}  // namespace plat::cnr
