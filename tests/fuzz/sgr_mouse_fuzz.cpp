// The SGR mouse-report parser on arbitrary reports.
//
// The input's last byte is the report's final byte ('M' or 'm' in a real one), the bytes before
// it what stands between "CSI <" and it. Checked:
//   - a report that gives an event gives one the desktop can take: a cell on the screen's side
//     of 0, a button the kind of report has, one notch of the wheel;
//   - the key decoder, given the same report whole, gives the same event (or none, also for a
//     report longer than the longest sequence it holds), its cell
//     clamped to the largest screen (the decoder is told no size here), whose pixels (the
//     desktop's LONG, col * kCellW and row * kCellH) do not wrap.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "display/terminal/key_decoder.h"
#include "display/terminal/sgr_mouse.h"
#include "fuzz_check.h"
#include "fuzz_events.h"
#include "internal/cells.h"
#include "internal/input_event.h"

namespace {

using plat::InputEvent;

bool FitsInPixels(int cell, int cellSize) {
  return static_cast<int64_t>(cell) * cellSize <= std::numeric_limits<LONG>::max();
}

void CheckEvent(const InputEvent& ev, char final) {
  FUZZ_CHECK(ev.kind == InputEvent::Kind::Mouse);
  FUZZ_CHECK(ev.col >= 0 && ev.row >= 0);
  FUZZ_CHECK((ev.kc & ~(KC_SHIFT | KC_ALT | KC_CTRL)) == 0);
  switch (ev.mouse) {
    case InputEvent::MouseKind::Down:
      FUZZ_CHECK(final == 'M');
      FUZZ_CHECK(ev.button >= 1 && ev.button <= 3);
      break;
    case InputEvent::MouseKind::Up:
      FUZZ_CHECK(final == 'm');
      FUZZ_CHECK(ev.button >= 1 && ev.button <= 3);
      break;
    case InputEvent::MouseKind::Move:
      FUZZ_CHECK(ev.button >= 0 && ev.button <= 3);
      break;
    case InputEvent::MouseKind::Wheel:
      FUZZ_CHECK(ev.wheel == 1 || ev.wheel == -1);
      break;
  }
}

// Whether the decoder reads "CSI <" params final as one report: parameter bytes only.
bool IsReportBody(std::string_view params) {
  for (char c : params) {
    if (c < 0x30 || c > 0x3F) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const char final = input.back();
  const std::string_view params = input.substr(0, size - 1);

  const auto ev = plat::term::ParseSgrMouse(params, final);
  if (ev) CheckEvent(*ev, final);

  if (IsReportBody(params) && (final == 'M' || final == 'm')) {
    plat::term::InputDecoder decoder;
    std::vector<InputEvent> out;
    const std::string report = "\x1b[<" + std::string(params) + final;
    decoder.Feed(report, 0, out);
    FUZZ_CHECK(decoder.Deadline() == -1);
    // The decoder drops a sequence longer than it holds, report or not.
    const bool held = report.size() <= plat::term::kLongestSequence;
    FUZZ_CHECK(out.size() == (ev && held ? 1u : 0u));
    if (ev && held) {
      InputEvent clamped = *ev;
      clamped.col = std::min(clamped.col, plat::kMaxScreenCols - 1);
      clamped.row = std::min(clamped.row, plat::kMaxScreenRows - 1);
      FUZZ_CHECK(fuzz::SameEvent(out[0], clamped));
      FUZZ_CHECK(FitsInPixels(out[0].col, plat::kCellW) && FitsInPixels(out[0].row, plat::kCellH));
    }
  }
  return 0;
}
