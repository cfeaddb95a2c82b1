// A stable sort that keeps the runs a range is already in: a level filled in batches (each
// batch in order, the batches in no order), or one sorted once and changed a little since, is
// a few long runs, which a sort from scratch would split into pieces of seven and merge again.
// A range in no order is sorted in pieces small enough for their records to stay in the caches
// through every pass over them, and the pieces merged.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace plat::cnr {

// Sorts [first, last) stably with `less` through `buffer` (as long as the range), as
// std::stable_sort does (pieces of seven sorted by insertion, then merged in pairs, pass by
// pass), but each record goes into its piece by a binary search behind its equals instead of a
// scan from the piece's end: 12.6 comparisons a piece of seven in no order instead of 16.5, a
// saving of about 3% of a sort's comparisons, which is its cost when comparing is a call.
template <class T, class Less>
void StableSortThrough(T* first, T* last, T* buffer, Less less) {
  const size_t n = static_cast<size_t>(last - first);
  constexpr size_t kChunk = 7;
  for (size_t s = 0; s < n; s += kChunk) {
    T* const b = first + s;
    T* const e = first + std::min(n, s + kChunk);
    for (T* i = b + 1; i < e; ++i) {
      T* const at = std::upper_bound(b, i, *i, less);
      if (at != i) std::rotate(at, i, i + 1);
    }
  }
  T* from = first;
  T* to = buffer;
  for (size_t width = kChunk; width < n; width *= 2) {
    for (size_t s = 0; s < n; s += 2 * width) {
      const size_t m = std::min(n, s + width), e = std::min(n, s + 2 * width);
      // std::merge takes the first range's element of two equal ones: stable.
      std::merge(std::make_move_iterator(from + s), std::make_move_iterator(from + m),
                 std::make_move_iterator(from + m), std::make_move_iterator(from + e), to + s,
                 less);
    }
    std::swap(from, to);
  }
  if (from != first) std::move(from, from + n, first);
}

// Sorts [first, last) stably with `less`, to the order std::stable_sort gives (for a strict weak
// order a stable sort has exactly one result: equal elements keep their order). When the range
// starts with long runs, its runs are found (a strictly falling run is turned around, which
// moves no two equal elements past each other) and merged in pairs, pass by pass. Otherwise
// each piece of kPiece is sorted on its own (StableSortThrough; a short range whole), and the
// pieces are merged as runs: a sort of the whole range would take each of its passes through
// all the records, which the caches do not hold. Finding that the runs are short costs a few
// dozen comparisons; the comparisons are fewer than std::stable_sort's.
template <class T, class Less>
void StableSortRuns(T* first, T* last, Less less) {
  const size_t n = static_cast<size_t>(last - first);
  constexpr size_t kFrom = 256;    // below it, finding runs is not worth its comparisons
  constexpr size_t kProbed = 32;   // runs looked at before choosing
  constexpr size_t kLongRun = 32;  // the probed runs' mean length that chooses the runs
  constexpr size_t kShortest = 8;  // a shorter run is made this long by an insertion sort
  // Seven times a power of two: StableSortThrough begins with pieces of seven, so its passes
  // over a piece come out even (2,048 took 4.5% more comparisons than a sort of the whole).
  constexpr size_t kPiece = 1792;
  std::vector<T> buffer;
  if (n < kFrom) {
    buffer.resize(n);
    StableSortThrough(first, last, buffer.data(), less);
    return;
  }
  // The run from `s` on, turned around when it falls; one shorter than kShortest is extended
  // by sorting the next elements into it (stable: an element goes behind its equals).
  const auto runFrom = [first, n, &less](size_t s) {
    size_t e = s + 1;
    if (e < n) {
      const bool falling = less(first[e], first[s]);
      ++e;
      if (falling) {
        while (e < n && less(first[e], first[e - 1])) ++e;
        std::reverse(first + s, first + e);
      } else {
        while (e < n && !less(first[e], first[e - 1])) ++e;
      }
    }
    const size_t end = std::min(n, s + kShortest);
    for (; e < end; ++e) {
      T x = std::move(first[e]);
      size_t j = e;
      for (; j > s && less(x, first[j - 1]); --j) first[j] = std::move(first[j - 1]);
      first[j] = std::move(x);
    }
    return e;
  };
  std::vector<size_t> bounds{0};  // where each run starts, and at the back the end
  while (bounds.back() < n && bounds.size() <= kProbed) bounds.push_back(runFrom(bounds.back()));
  if (bounds.back() < n && bounds.back() < kProbed * kLongRun) {
    // Short runs: pieces of the range sorted on their own are the runs. (The runs found so far
    // are in order or turned around: still the same input to sort.)
    if (n <= kPiece) {
      buffer.resize(n);
      StableSortThrough(first, last, buffer.data(), less);
      return;
    }
    buffer.resize(n);
    bounds.assign(1, 0);
    for (size_t s = 0; s < n; s += kPiece) {
      const size_t e = std::min(n, s + kPiece);
      StableSortThrough(first + s, first + e, buffer.data() + s, less);
      bounds.push_back(e);
    }
  }
  while (bounds.back() < n) bounds.push_back(runFrom(bounds.back()));
  // Runs merged in pairs from one array into the other until one run is left.
  buffer.resize(n);
  T* from = first;
  T* to = buffer.data();
  std::vector<size_t> merged;
  while (bounds.size() > 2) {
    merged.clear();
    size_t r = 0;
    for (; r + 2 < bounds.size(); r += 2) {
      const size_t a = bounds[r], b = bounds[r + 1], c = bounds[r + 2];
      if (less(from[b], from[b - 1])) {
        std::merge(std::make_move_iterator(from + a), std::make_move_iterator(from + b),
                   std::make_move_iterator(from + b), std::make_move_iterator(from + c), to + a,
                   less);
      } else {  // the two are one run already
        std::move(from + a, from + c, to + a);
      }
      merged.push_back(a);
    }
    if (r + 1 < bounds.size()) {  // an odd run out: carried over as it is
      std::move(from + bounds[r], from + bounds[r + 1], to + bounds[r]);
      merged.push_back(bounds[r]);
    }
    merged.push_back(n);
    bounds.swap(merged);
    std::swap(from, to);
  }
  if (from != first) std::move(from, from + n, first);
}

}  // namespace plat::cnr
