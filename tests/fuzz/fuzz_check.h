// What the fuzzers share: a check that stops the run on a broken promise, and the fuzzer's input
// read from its front.
//
// A failed check prints what broke and aborts; libFuzzer takes the abort for a crash and keeps
// the input that caused it (crash-<sha1> beside the run), which replays with
// `fuzzer crash-<sha1>`.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#define FUZZ_CHECK(cond)                                                            \
  do {                                                                              \
    if (!(cond)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                 \
    }                                                                               \
  } while (0)

namespace fuzz {

// The fuzzer's input, read from the front: a few bytes that choose how the rest is used, then
// the rest. Past the end every byte reads as 0, so that every input is a whole case.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : rest_(reinterpret_cast<const char*>(data), size) {}

  uint8_t Byte() {
    if (rest_.empty()) return 0;
    const auto b = static_cast<uint8_t>(rest_[0]);
    rest_.remove_prefix(1);
    return b;
  }
  // A number from lo to hi (hi - lo at most 255) out of one byte.
  int Range(int lo, int hi) { return lo + Byte() % (hi - lo + 1); }
  std::string_view Bytes(size_t n) {
    const std::string_view taken = rest_.substr(0, n);
    rest_.remove_prefix(taken.size());
    return taken;
  }
  std::string_view Rest() { return Bytes(rest_.size()); }

 private:
  std::string_view rest_;
};

// A Unicode scalar value: what a decoded key may carry.
inline bool IsScalar(char32_t cp) { return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF); }

}  // namespace fuzz
