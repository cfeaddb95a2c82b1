// The container's stable sort that keeps a level's runs: the same order as std::stable_sort for
// every shape of input (runs in order, falling runs, ties inside and across runs, too short to
// look for runs, in no order and sorted in pieces), and the comparisons it saves on runs
// without paying for them elsewhere.
#include "controls/container/container_sort_runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

namespace {

using plat::cnr::StableSortRuns;

// Compared by key only; `id` is the place it came in, which shows whether ties kept their order.
struct Elem {
  int key;
  int id;
  bool operator==(const Elem&) const = default;
};

std::vector<Elem> FromKeys(const std::vector<int>& keys) {
  std::vector<Elem> v;
  for (int k : keys) v.push_back({k, static_cast<int>(v.size())});
  return v;
}

// Keys in `runs` runs of `len`, each run rising (or falling) from a start that orders the runs
// by a shuffle; `tieEvery` > 1 repeats each key that many times inside a run.
std::vector<int> Runs(int runs, int len, bool falling, int tieEvery, unsigned seed) {
  std::vector<int> starts(static_cast<size_t>(runs));
  for (int i = 0; i < runs; ++i) starts[static_cast<size_t>(i)] = i * len;
  std::shuffle(starts.begin(), starts.end(), std::mt19937(seed));
  std::vector<int> keys;
  for (int s : starts) {
    for (int i = 0; i < len; ++i) keys.push_back(s + (falling ? len - 1 - i : i) / tieEvery);
  }
  return keys;
}

std::vector<int> Random(int n, int distinct, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<int> keys;
  for (int i = 0; i < n; ++i)
    keys.push_back(static_cast<int>(rng() % static_cast<unsigned>(distinct)));
  return keys;
}

std::vector<int> Concat(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<int> Iota(int n, int step, int tieEvery) {
  std::vector<int> keys;
  for (int i = 0; i < n; ++i) keys.push_back(step * (i / tieEvery));
  return keys;
}

TEST(ContainerSortRuns, GivesStdStableSortsOrderForEveryShape) {
  struct Case {
    const char* what;
    std::vector<int> keys;
  };
  const Case cases[] = {
      {"empty", {}},
      {"one", {7}},
      {"short, below where runs are looked for", Random(255, 9, 1)},
      {"in order", Iota(2000, 1, 1)},
      {"in order, each key three times", Iota(2000, 1, 3)},
      {"all equal", Iota(1500, 0, 1)},
      {"reversed", Iota(2000, -1, 1)},
      {"reversed, ties in pairs (falling runs end at a tie)", Iota(2000, -1, 2)},
      {"runs of 100 in shuffled order", Runs(20, 100, false, 1, 2)},
      {"runs of 100 with ties inside", Runs(20, 100, false, 4, 3)},
      {"runs of 100 with the same keys in every run",
       Concat(Concat(Iota(100, 1, 1), Iota(100, 1, 1)), Concat(Iota(900, 1, 3), Iota(300, 1, 1)))},
      {"falling runs of 100", Runs(20, 100, true, 1, 4)},
      {"falling runs with ties", Runs(20, 100, true, 3, 5)},
      {"runs of 31, just short of long", Runs(70, 31, false, 1, 6)},
      {"runs of 33, just long", Runs(70, 33, false, 1, 7)},
      {"an odd number of runs", Runs(7, 301, false, 1, 8)},
      {"long runs, then records in no order",
       Concat(Runs(12, 100, false, 1, 9), Random(3000, 40, 10))},
      {"in no order, few keys", Random(3000, 5, 11)},
      {"in no order", Random(5000, 1 << 30, 12)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::vector<Elem> got = FromKeys(k.keys);
    std::vector<Elem> want = got;
    const auto less = [](const Elem& a, const Elem& b) { return a.key < b.key; };
    StableSortRuns(got.data(), got.data() + got.size(), less);
    std::stable_sort(want.begin(), want.end(), less);
    EXPECT_EQ(got, want);
  }
}

// The comparisons it makes and std::stable_sort makes for the same input.
std::pair<size_t, size_t> Comparisons(const std::vector<int>& keys) {
  size_t ours = 0, theirs = 0;
  std::vector<int> a = keys, b = keys;
  StableSortRuns(a.data(), a.data() + a.size(), [&ours](int x, int y) { return ++ours, x < y; });
  std::stable_sort(b.begin(), b.end(), [&theirs](int x, int y) { return ++theirs, x < y; });
  return {ours, theirs};
}

TEST(ContainerSortRuns, RunsAreMergedAndShortRunsCostOnlyTheLook) {
  // 20 runs of 100: one comparison a record to find the runs and five merge passes, against
  // std::stable_sort's pieces of seven merged eight times and more.
  const auto [ours, theirs] = Comparisons(Runs(20, 100, false, 1, 13));
  EXPECT_LE(ours, 2000u + 5u * 2000u);
  EXPECT_LT(ours, theirs);
  // A range in order costs one comparison a record.
  EXPECT_EQ(Comparisons(Iota(5000, 1, 1)).first, 4999u);
  // In no order: std::stable_sort's comparisons and the few spent looking at the first runs,
  // less the 0.55 a record that a binary search saves in the pieces of seven (at least 2% of
  // the sort's comparisons), also for a range too short to look for runs.
  for (const std::vector<int>& keys :
       {Random(5000, 1 << 30, 14), Random(200000, 1 << 30, 15), Random(200, 1 << 30, 16)}) {
    const auto [o, t] = Comparisons(keys);
    EXPECT_LE(o, t + 32u * 8u * 4u) << keys.size();
    EXPECT_LT(o, t - t / 50) << keys.size();
  }
}

}  // namespace
