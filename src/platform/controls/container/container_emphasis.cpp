// Emphasis: a record's selected, cursored and source states, with the counts and the list of
// selected records the container keeps beside them. The procedure's messages, the keys and the
// mouse all change emphasis through SetEmphasis and ClearSelected.
#include <algorithm>
#include <vector>

#include "controls/container/container.h"

namespace plat::cnr {

void ClearSelected(CnrData& d, uint32_t keep) {
  std::vector<uint32_t> nodes;
  nodes.swap(d.selectedNodes);
  for (uint32_t m : nodes) {
    Node& n = d.store.at(m);
    if (m == keep || !(n.state() & CRA_SELECTED)) continue;
    n.ClearState(CRA_SELECTED);
    --d.selected;
    ++d.emphasisVersion;
  }
  nodes.clear();
  if (keep && (d.store.at(keep).state() & CRA_SELECTED)) nodes.push_back(keep);
  d.selectedNodes.swap(nodes);  // its memory is used again by the next selection
}

namespace {

// Notes a node that has just been selected. The list is pruned when most of it is stale, so
// that it stays within a small multiple of the selection.
void NoteSelected(CnrData& d, uint32_t node) {
  std::vector<uint32_t>& v = d.selectedNodes;
  v.push_back(node);
  if (v.size() < 2 * d.selected + 64) return;
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
  std::erase_if(v, [&](uint32_t m) { return !(d.store.at(m).state() & CRA_SELECTED); });
}

}  // namespace

void SetEmphasis(CnrData& d, uint32_t node, ULONG attrs, bool on) {
  Node& n = d.store.at(node);
  const ULONG before = n.state();
  if ((attrs & CRA_SELECTED) && on && (d.style & CCS_SINGLESEL) && d.selected) {
    ClearSelected(d, node);
  }
  if ((attrs & CRA_CURSORED) && on && d.cursor && d.cursor != node) {
    d.store.at(d.cursor).ClearState(CRA_CURSORED);
  }
  if (on) {
    n.SetState(attrs);
  } else {
    n.ClearState(attrs);
  }
  const ULONG changed = before ^ n.state();
  if (changed & CRA_SELECTED) {
    if (n.state() & CRA_SELECTED) {
      ++d.selected;
      NoteSelected(d, node);
    } else {
      --d.selected;
    }
  }
  if (changed & CRA_SOURCE) (n.state() & CRA_SOURCE) ? ++d.sourced : --d.sourced;
  if (changed & CRA_CURSORED) d.cursor = (n.state() & CRA_CURSORED) ? node : 0;
  if (changed) ++d.emphasisVersion;
}

}  // namespace plat::cnr
