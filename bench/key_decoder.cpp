// The key decoder's cost per byte read: plain typing, and junk that never ends (a CSI sequence
// without its final byte) arriving in reads of 4 KiB. Both must be linear: bytes per second alike
// for 64 KiB and 4 MiB of input.
#include "display/terminal/key_decoder.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using plat::InputEvent;
using plat::term::InputDecoder;

constexpr size_t kRead = 4096;

void FeedInReads(InputDecoder& d, const std::string& bytes, std::vector<InputEvent>& out) {
  for (size_t at = 0; at < bytes.size(); at += kRead) {
    out.clear();
    d.Feed(std::string_view(bytes).substr(at, kRead), 0, out);
  }
}

void BM_Typing(benchmark::State& state) {
  const std::string bytes(static_cast<size_t>(state.range(0)), 'a');
  std::vector<InputEvent> out;
  for (auto _ : state) {
    InputDecoder d;
    FeedInReads(d, bytes, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Typing)->Arg(64 << 10)->Arg(4 << 20);

void BM_UnterminatedCsi(benchmark::State& state) {
  const std::string bytes = "\x1b[" + std::string(static_cast<size_t>(state.range(0)), '1');
  std::vector<InputEvent> out;
  for (auto _ : state) {
    InputDecoder d;
    FeedInReads(d, bytes, out);
    benchmark::DoNotOptimize(out.data());
    state.counters["held"] = static_cast<double>(d.Held());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UnterminatedCsi)->Arg(64 << 10)->Arg(1 << 20)->Arg(4 << 20);

}  // namespace

BENCHMARK_MAIN();
