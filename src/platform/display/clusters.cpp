/*
 * Stores each cluster text once in a locked, process-wide table and hands out codes built from its
 * index. Entries are never removed or moved to another index, so a code stays valid once it is in
 * a cell.
 */
#include "display/clusters.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "display/utf8.h"
#include "internal/guarded.h"

namespace plat {
namespace {

// Enough for every cluster of every name a session shows; hostile names cannot grow it further.
constexpr size_t kMaxClusters = 1 << 16;

struct ClusterTable {
  std::vector<std::string> texts;                   // by index
  std::unordered_map<std::string, uint32_t> index;  // text to index
};

Guarded<ClusterTable>& ClusterState() { return NeverDestroyed<Guarded<ClusterTable>>(); }

size_t IndexOf(char32_t code) { return (code - kClusterBase) >> 1; }

}  // namespace

char32_t ClusterCell(std::string_view utf8, int width) {
  const auto wideBit = static_cast<char32_t>(width == 2 ? 1 : 0);
  return ClusterState().With([&](ClusterTable& t) -> char32_t {
    std::string text(utf8);
    auto it = t.index.find(text);
    if (it == t.index.end()) {
      if (t.texts.size() >= kMaxClusters) return 0;
      // The index is the size before the push, and the map copies the text before it is moved
      // away.
      it = t.index.emplace(text, static_cast<uint32_t>(t.texts.size())).first;
      t.texts.push_back(std::move(text));
    }
    // Index 3 at width 2 gives kClusterBase + 6 + 1; IndexOf shifts the width bit out again and
    // gets 3.
    return kClusterBase + (static_cast<char32_t>(it->second) << 1) + wideBit;
  });
}

void AppendClusterText(char32_t code, std::string& out) {
  ClusterState().With([&](ClusterTable& t) {
    const size_t i = IndexOf(code);
    // A code past the table's end reads as "?".
    out += i < t.texts.size() ? t.texts[i] : std::string("?");
  });
}

char32_t ClusterFirstCharacter(char32_t code) {
  std::string text;
  AppendClusterText(code, text);
  return utf8::Decode(text, 0).cp;
}

}  // namespace plat
