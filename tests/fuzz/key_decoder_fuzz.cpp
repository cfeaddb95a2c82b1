// The key decoder on arbitrary terminal input, read in arbitrary pieces.
//
// The input's first byte chooses the key table (none, an xterm's, the Linux console's, or one
// read from the input as FuzzedCaps says), the next the number of reads to cut (0 to 32), one byte
// for each (its low half the read's length less one, its high half the time before it in 4 ms); the
// rest is what the terminal sent. Checked:
//   - the reads' boundaries change nothing: the bytes in pieces give the events the bytes at
//     once give (same clock, the held bytes taken when the input ends);
//   - once the held bytes are taken, nothing is held;
//   - every event is one the desktop can take: a key's character is a Unicode scalar value, a
//     mouse report's cell is on the screen's side of 0 with a button and a click count it knows;
//   - read as the driver reads, with the clock running and the held bytes taken at their
//     deadline, the same holds of every event.
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "display/terminal/key_decoder.h"
#include "fuzz_check.h"
#include "fuzz_events.h"

namespace {

using plat::InputEvent;
using plat::term::InputDecoder;

// A terminal's own key sequences, as its terminfo entry may give them: up to four capabilities,
// each a byte choosing its name and a byte giving its length (0 to 7), then Esc and that many
// bytes of the input.
std::vector<std::pair<std::string, std::string>> FuzzedCaps(fuzz::Input& in) {
  static const char* const kNames[] = {"kcuu1", "kcud1", "khome", "kend", "kdch1", "kbs",
                                       "kf1",   "kf10",  "kf13",  "kf20", "kf24",  "kent"};
  std::vector<std::pair<std::string, std::string>> caps;
  for (int n = in.Range(0, 4); n > 0; --n) {
    const char* name = kNames[in.Byte() % std::size(kNames)];
    const size_t len = in.Range(0, 7);
    caps.emplace_back(name, "\x1b" + std::string(in.Bytes(len)));
  }
  return caps;
}

InputDecoder MakeDecoder(int table, const std::vector<std::pair<std::string, std::string>>& caps) {
  switch (table) {
    case 1:
      return InputDecoder(plat::term::BuildKeyTable({{"kcuu1", "\x1bOA"},
                                                     {"khome", "\x1bOH"},
                                                     {"kdch1", "\x1b[3~"},
                                                     {"kf1", "\x1bOP"},
                                                     {"kf13", "\x1b[1;2P"},
                                                     {"kbs", "\x7f"}},
                                                    "xterm-256color"));
    case 2:
      return InputDecoder(plat::term::BuildKeyTable(
          {{"kf1", "\x1b[[A"}, {"kf13", "\x1b[25~"}, {"kend", "\x1b[4~"}}, "linux"));
    case 3:
      return InputDecoder(plat::term::BuildKeyTable(caps, "xterm"));
    default:
      return InputDecoder();
  }
}

void CheckEvent(const InputEvent& ev) {
  // The terminal's size comes from the driver, not from its input.
  FUZZ_CHECK(ev.kind != InputEvent::Kind::Resize);
  if (ev.kind == InputEvent::Kind::Key) FUZZ_CHECK(fuzz::IsScalar(ev.ch));
  if (ev.kind == InputEvent::Kind::Mouse) {
    FUZZ_CHECK(ev.col >= 0 && ev.row >= 0);
    FUZZ_CHECK(ev.button >= 0 && ev.button <= 3);
    FUZZ_CHECK(ev.clicks == 1 || ev.clicks == 2);
    FUZZ_CHECK(ev.wheel >= -1 && ev.wheel <= 1);
  }
}

// The lengths of the reads: each byte of `cuts` is one read of 1 to 16 bytes, the last read
// takes what is left.
std::vector<std::string_view> Pieces(std::string_view bytes, std::string_view cuts) {
  std::vector<std::string_view> pieces;
  size_t pos = 0;
  for (char c : cuts) {
    if (pos >= bytes.size()) break;
    const size_t len = 1 + (static_cast<unsigned char>(c) & 15);
    pieces.push_back(bytes.substr(pos, len));
    pos += pieces.back().size();
  }
  if (pos < bytes.size()) pieces.push_back(bytes.substr(pos));
  return pieces;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const int table = in.Range(0, 3);
  const auto caps =
      table == 3 ? FuzzedCaps(in) : std::vector<std::pair<std::string, std::string>>{};
  const std::string_view cuts = in.Bytes(in.Range(0, 32));
  const std::string_view bytes = in.Rest();
  const std::vector<std::string_view> pieces = Pieces(bytes, cuts);

  constexpr int64_t kNow = 1000;
  std::vector<InputEvent> whole;
  InputDecoder once = MakeDecoder(table, caps);
  once.Feed(bytes, kNow, whole);
  once.Expire(kNow, whole);
  FUZZ_CHECK(once.Deadline() == -1);

  std::vector<InputEvent> split;
  InputDecoder inPieces = MakeDecoder(table, caps);
  for (std::string_view piece : pieces) inPieces.Feed(piece, kNow, split);
  inPieces.Expire(kNow, split);
  FUZZ_CHECK(inPieces.Deadline() == -1);
  FUZZ_CHECK(fuzz::SameEvents(whole, split));
  for (const InputEvent& ev : whole) CheckEvent(ev);

  // As the driver reads: each read a little later than the one before, the held bytes taken
  // whenever their deadline has passed.
  std::vector<InputEvent> timed;
  InputDecoder driver = MakeDecoder(table, caps);
  int64_t now = 0;
  for (size_t i = 0; i < pieces.size(); ++i) {
    // The high half of the read's own byte: 0 to 60 ms, on either side of the Esc delay.
    if (i < cuts.size()) now += (static_cast<unsigned char>(cuts[i]) >> 4) * 4;
    if (driver.Deadline() >= 0 && now >= driver.Deadline()) driver.Expire(now, timed);
    driver.Feed(pieces[i], now, timed);
  }
  driver.Expire(now + plat::term::kEscDelayMs, timed);
  FUZZ_CHECK(driver.Deadline() == -1);
  for (const InputEvent& ev : timed) CheckEvent(ev);
  return 0;
}
