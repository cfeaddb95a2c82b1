// SGR mouse reports and double-click timing.
#include "display/terminal/sgr_mouse.h"

#include <gtest/gtest.h>

#include "display/terminal/key_decoder.h"

namespace {

using plat::InputEvent;
using MK = plat::InputEvent::MouseKind;
using plat::term::ParseSgrMouse;

TEST(SgrMouse, ReportsBecomeMouseEvents) {
  struct Case {
    const char* params;
    char final;
    MK kind;
    int button, col, row, wheel;
    USHORT kc;
  } cases[] = {
      {"0;1;1", 'M', MK::Down, 1, 0, 0, 0, 0},   // left press at the top-left cell
      {"0;10;5", 'm', MK::Up, 1, 9, 4, 0, 0},    // left release
      {"2;3;4", 'M', MK::Down, 2, 2, 3, 0, 0},   // the right button is button 2
      {"1;3;4", 'M', MK::Down, 3, 2, 3, 0, 0},   // the middle one is button 3
      {"32;7;8", 'M', MK::Move, 1, 6, 7, 0, 0},  // dragging with the left button
      {"34;7;8", 'M', MK::Move, 2, 6, 7, 0, 0},
      {"64;2;2", 'M', MK::Wheel, 0, 1, 1, 1, 0},        // one notch up (a report is a notch)
      {"65;2;2", 'M', MK::Wheel, 0, 1, 1, -1, 0},       // one notch down
      {"4;1;1", 'M', MK::Down, 1, 0, 0, 0, KC_SHIFT},   // with Shift
      {"16;1;1", 'M', MK::Down, 1, 0, 0, 0, KC_CTRL},   // with Ctrl
      {"8;1;1", 'M', MK::Down, 1, 0, 0, 0, KC_ALT},     // with Alt (meta)
      {"0;300;200", 'M', MK::Down, 1, 299, 199, 0, 0},  // beyond column 223 (why SGR)
  };
  for (const Case& c : cases) {
    auto ev = ParseSgrMouse(c.params, c.final);
    ASSERT_TRUE(ev.has_value()) << c.params;
    EXPECT_EQ(ev->mouse, c.kind) << c.params;
    EXPECT_EQ(ev->button, c.button) << c.params;
    EXPECT_EQ(ev->col, c.col) << c.params;
    EXPECT_EQ(ev->row, c.row) << c.params;
    EXPECT_EQ(ev->wheel, c.wheel) << c.params;
    EXPECT_EQ(ev->kc, c.kc) << c.params;
  }
  for (const char* bad : {"", "0;1", "0;1;1;1", "x;1;1", "0;0;1", "66;1;1", "128;1;1", "0;-1;1"}) {
    EXPECT_FALSE(ParseSgrMouse(bad, 'M').has_value()) << bad;
  }
  EXPECT_FALSE(ParseSgrMouse("0;1;1", 'X').has_value());
}

TEST(SgrMouse, SecondPressOnTheSameCellSoonIsADoubleClick) {
  struct Press {
    int button, col, row;
    int64_t at;
    int clicks;
  };
  const std::vector<std::vector<Press>> scripts = {
      {{1, 5, 5, 0, 1}, {1, 5, 5, 300, 2}},                     // double click
      {{1, 5, 5, 0, 1}, {1, 5, 5, 300, 2}, {1, 5, 5, 500, 1}},  // a third press starts over
      {{1, 5, 5, 0, 1}, {1, 5, 5, 401, 1}},                     // too slow
      {{1, 5, 5, 0, 1}, {1, 6, 5, 100, 1}},                     // another cell
      {{1, 5, 5, 0, 1}, {2, 5, 5, 100, 1}},                     // another button
  };
  for (size_t s = 0; s < scripts.size(); ++s) {
    plat::term::ClickTimer timer;
    for (const Press& p : scripts[s]) {
      InputEvent ev;
      ev.kind = InputEvent::Kind::Mouse;
      ev.mouse = MK::Down;
      ev.button = p.button;
      ev.col = p.col;
      ev.row = p.row;
      timer.Stamp(ev, p.at);
      EXPECT_EQ(ev.clicks, p.clicks) << "script " << s << " at " << p.at;
    }
  }
}

TEST(SgrMouse, DecoderTimesClicksFromTheReports) {
  plat::term::InputDecoder d;
  std::vector<InputEvent> out;
  d.Feed("\x1b[<0;4;4M\x1b[<0;4;4m", 1000, out);
  d.Feed("\x1b[<0;4;4M\x1b[<0;4;4m", 1200, out);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0].clicks, 1);
  EXPECT_EQ(out[2].mouse, MK::Down);
  EXPECT_EQ(out[2].clicks, 2);
  EXPECT_EQ(out[3].mouse, MK::Up);
}

}  // namespace
