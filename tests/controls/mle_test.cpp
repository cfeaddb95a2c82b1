// The edit field as the container uses it for direct editing: a child with id CID_MLE over a
// record's text, driven by real key events on the test desktop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/geometry.h"
#include "core/input.h"
#include "display/utf8.h"
#include "kernel/failpoint.h"
#include "owner_desk.h"

namespace {

// The same cell numbers place the field and read it back from the screen, so the tests count their
// columns from here.
constexpr int kFieldCol = 10;
constexpr int kFieldRow = 5;

class MleDesk : public ownerdesk::OwnerDesk {
 protected:
  // Failpoints are not tied to the fixture object; one left armed by a test that stopped at a
  // failed ASSERT would otherwise hit the tests after it.
  ~MleDesk() override { plat::failpoint::DisarmAll(); }

  // Makes the field over (kFieldCol, kFieldRow), `cols` cells wide, and gives it the focus.
  void MakeField(const std::string& text, ULONG style = 0, int cols = 12) {
    // The owner window is passed twice, as the parent and as the owner that gets the field's
    // notices. Without the focus set here, the keys the tests send would not reach the field.
    field = UiGet<HWND>([&] {
      LONG x = 0;
      LONG y = 0;
      plat::CellToPixel(owner(), kFieldCol, kFieldRow, &x, &y);
      HWND f = WinCreateWindow(owner(), WC_MLE, text.c_str(), WS_VISIBLE | style, x, y,
                               cols * plat::kCellW, plat::kCellH, owner(), HWND_TOP, CID_MLE,
                               nullptr, nullptr);
      WinSetFocus(HWND_DESKTOP, f);
      return f;
    });
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_NE(field, NULLHANDLE);
    ASSERT_TRUE(desk.WaitIdle());
  }

  // The second parameter is null for each message sent this way, and the LONG answer comes back
  // unsigned, so compare it with values such as 0u.
  ULONG Send(ULONG msg, MPARAM mp1 = MPVOID) {
    return UiGet<ULONG>([&] { return LONGFROMMR(WinSendMsg(field, msg, mp1, MPVOID)); });
  }

  // What the field shows on the screen, `cols` cells of it, trailing blanks dropped.
  std::string Shown(int cols = 12) {
    // The screen is copied only once the desktop is idle, so that the repaint after the last key
    // is in it.
    desk.WaitIdle();
    const plat::Surface s = desk.Screen();
    std::string out;
    for (int c = kFieldCol; c < kFieldCol + cols; ++c) {
      // A cell with ch 0 adds nothing, which keeps NUL characters out of the result.
      if (s.at(c, kFieldRow).ch != 0) plat::utf8::Append(out, s.at(c, kFieldRow).ch);
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    // Blanks at the end of the text itself are dropped with the padding; a test about them has to
    // ask TextOf.
    return out;
  }

  // The field made last, which Send talks to. The next MakeField overwrites the handle without
  // destroying the window.
  HWND field = NULLHANDLE;
};

TEST_F(MleDesk, TypedTextIsTheWindowTextAndIsShown) {
  MakeField("name");
  desk.Type(".txt");
  EXPECT_EQ(TextOf(field), "name.txt");
  EXPECT_EQ(Shown(), "name.txt");
  EXPECT_EQ(CellAt(kFieldCol, kFieldRow).role, plat::Role::Edit);
  const plat::Surface screen = desk.Screen();
  EXPECT_EQ(screen.cursorRow, kFieldRow);
  // Eight letters from column 10 put the cursor in column 18.
  EXPECT_EQ(screen.cursorCol, kFieldCol + 8) << "the cursor stands behind the text";
}

// ch is read only when vk is 0; a step with a virtual key ignores it.
struct Step {
  USHORT vk;  // a virtual key, or 0 for the character
  char32_t ch;
};

TEST_F(MleDesk, EditingKeys) {
  struct {
    const char* what;
    std::string start;
    std::vector<Step> keys;
    std::string text;
  } const cases[] = {
      {"left, then type", "ac", {{VK_LEFT, 0}, {0, U'b'}}, "abc"},
      {"home, then delete", "xabc", {{VK_HOME, 0}, {VK_DELETE, 0}}, "abc"},
      {"home, end, type", "ab", {{VK_HOME, 0}, {VK_END, 0}, {0, U'c'}}, "abc"},
      {"backspace removes one code point", "日本", {{VK_BACKSPACE, 0}}, "日"},
      {"right steps over a wide character",
       "日本",
       {{VK_HOME, 0}, {VK_RIGHT, 0}, {0, U'x'}},
       "日x本"},
      {"a byte that is not UTF-8 is one unit",
       "a\xff"
       "b",
       {{VK_LEFT, 0}, {VK_BACKSPACE, 0}},
       "ab"},
      {"the real bytes of a hostile name are edited",
       "\x1b[2J",
       {{VK_HOME, 0}, {VK_RIGHT, 0}, {VK_DELETE, 0}},
       "\x1b"
       "2J"},
      {"typing a non-ASCII character", "", {{0, U'é'}, {0, U'日'}}, "é日"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MakeField(c.start);
    for (const Step& s : c.keys) {
      if (s.vk != 0) {
        desk.Key(s.vk);
      } else {
        desk.Char(s.ch);
      }
    }
    EXPECT_EQ(TextOf(field), c.text);
    // The next case makes its field at the same place with the same id, so this one has to go
    // first.
    Ui([&] { WinDestroyWindow(field); });
  }
}

TEST_F(MleDesk, TextLimitHoldsForTypingAndPasting) {
  MakeField("");
  EXPECT_EQ(Send(MLM_SETTEXTLIMIT, MPFROMLONG(5)), 0u) << "answers 0 when the limit is set";
  EXPECT_EQ(Send(MLM_QUERYTEXTLIMIT), 5u);
  desk.Type("abcdefg");
  EXPECT_EQ(TextOf(field), "abcde");
  desk.Key(VK_BACKSPACE);
  desk.Key(VK_BACKSPACE);
  // Two backspaces leave "abc", so the limit of 5 has room for two of the five pasted characters,
  // x and y.
  desk.Paste("xyz12");
  EXPECT_EQ(TextOf(field), "abcxy");
  desk.Paste("日");
  EXPECT_EQ(TextOf(field), "abcxy");
}

TEST_F(MleDesk, APasteIsOneBoundedEditInItsPlaceAmongTheKeys) {
  MakeField("");
  // The limit must not be below kMaxPasteChars, or the last check would measure the text limit and
  // not the bound on a paste.
  ASSERT_EQ(Send(MLM_SETTEXTLIMIT, MPFROMLONG(100000)), 0u);
  desk.Type("a");
  desk.Paste("b\nc");
  desk.Type("d");
  EXPECT_EQ(TextOf(field), "abcd") << "in its place, its line end dropped";
  desk.Paste("xyz");
  // One undo takes back all of "xyz" and leaves the d typed just before it, so the paste did not
  // join that run.
  desk.Key(VK_BACKSPACE, KC_ALT);
  EXPECT_EQ(TextOf(field), "abcd") << "undone as one edit";
  // However much a driver hands on, a paste brings kMaxPasteChars characters at most.
  Ui([&] { WinSetWindowText(field, ""); });
  plat::InputEvent huge;
  huge.kind = plat::InputEvent::Kind::Paste;
  // About 21 million characters, handed straight to DeliverInput.
  huge.text = std::string(20u << 20, 'x');
  plat::DeliverInput(huge);
  EXPECT_EQ(TextOf(field).size(), plat::kMaxPasteChars);
}

// A paste is text for a name: nothing in it may reach the disk as a control character that
// a terminal would obey when the name is shown (a title sequence, a cursor move).
TEST_F(MleDesk, APasteBringsNoControlCharacters) {
  MakeField("");
  const struct {
    const char* what;
    std::string pasted;
    std::string text;
  } cases[] = {
      {"a terminal title sequence loses its ESC and BEL", "a\x1b]2;PWNED\x07z", "a]2;PWNEDz"},
      {"a tab becomes a blank", "a\tb", "a b"},
      {"other C0 controls and DEL", "\x01x\x08\x7f\x1fy\x1b", "xy"},
      {"C1 controls: CSI, NEL", "p\u009b31mq\u0085r", "p31mqr"},
      {"line ends", "a\r\nb\n", "ab"},
      {"printable text beyond ASCII stays", "n\u00e9\u00a0\u65e5", "n\u00e9\u00a0\u65e5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // One field serves all the cases, so it is emptied before each paste.
    Ui([&] { WinSetWindowText(field, ""); });
    desk.Paste(c.pasted);
    EXPECT_EQ(TextOf(field), c.text);
  }
  // Typed keys go their own way: Tab is no character, Ctrl+letters are not text.
  Ui([&] { WinSetWindowText(field, ""); });
  desk.Type("a\tb");
  desk.Char(U'k', KC_CTRL);
  EXPECT_EQ(TextOf(field), "ab");
}

TEST_F(MleDesk, TextLimitCountsCharactersNotBytes) {
  MakeField("");
  ASSERT_EQ(Send(MLM_SETTEXTLIMIT, MPFROMLONG(3)), 0u);
  // Three of these characters take nine bytes, so a limit counted in bytes would let through only
  // the first.
  desk.Type("日本語です");
  EXPECT_EQ(TextOf(field), "日本語");
}

TEST_F(MleDesk, TextLimitFailures) {
  MakeField("");
  EXPECT_NE(Send(MLM_SETTEXTLIMIT, MPFROMLONG(static_cast<ULONG>(-1))), 0u);
  plat::failpoint::Arm("MLM_SETTEXTLIMIT", PMERR_FAILPOINT);
  // The error is fetched in the same call as the message, because the last error belongs to the
  // thread that met it and a later call could replace it.
  const ERRORID err = UiGet<ERRORID>([&] {
    WinSendMsg(field, MLM_SETTEXTLIMIT, MPFROMLONG(12), MPVOID);
    return WinGetLastError(WinQueryAnchorBlock(field));
  });
  // An ERRORID carries a severity beside the error code, so only the code is compared.
  EXPECT_EQ(ERRORIDERROR(err), PMERR_FAILPOINT);
  // Disarmed before the query, so that its answer comes from the field in its normal state.
  plat::failpoint::DisarmAll();
  EXPECT_NE(Send(MLM_QUERYTEXTLIMIT), 12u) << "a failed set leaves the old limit";
}

TEST_F(MleDesk, UndoFollowsTheDisableUndoBit) {
  MakeField("name", MLS_DISABLEUNDO);
  desk.Type("x");
  EXPECT_EQ(Send(MLM_QUERYUNDO), 0u);
  desk.Char(U'z', KC_CTRL);
  EXPECT_EQ(TextOf(field), "namex") << "Ctrl+Z does nothing while undo is disabled";
  EXPECT_EQ(Send(MLM_UNDO), 0u);

  // As the program does when an edit begins.
  Ui([&] { WinSetWindowBits(field, QWL_STYLE, 0, MLS_DISABLEUNDO); });
  // The x typed while undo was disabled is not remembered, so undoing this run stops at "namex".
  desk.Type("yz");
  EXPECT_EQ(Send(MLM_QUERYUNDO), 1u);
  desk.Char(U'z', KC_CTRL);
  EXPECT_EQ(TextOf(field), "namex");
  EXPECT_EQ(Send(MLM_UNDO), 1u) << "undoing the undo redoes";
  EXPECT_EQ(TextOf(field), "namexyz");
  // The terminal keeps Ctrl+Z for suspending: Alt+Backspace undoes too.
  desk.Key(VK_BACKSPACE, KC_ALT);
  EXPECT_EQ(TextOf(field), "namex");
}

TEST_F(MleDesk, EnterEscAndFocusLossAreToldToTheOwner) {
  MakeField("old");
  desk.Type("er");
  desk.Key(VK_ENTER);
  desk.Key(VK_ESC);
  // The field still had the focus after Enter and Esc, so taking it away here is what brings the
  // third notice. The text is "older" in all three: Esc does not put "old" back.
  Ui([&] { WinSetFocus(HWND_DESKTOP, NULLHANDLE); });
  EXPECT_TRUE(Notified({
      Notice(CID_MLE, MLN_KEYENTER, field, "older"),
      Notice(CID_MLE, MLN_KEYESCAPE, field, "older"),
      Notice(CID_MLE, MLN_KILLFOCUS, field, "older"),
  }));
  EXPECT_TRUE(UiGet<BOOL>([&] { return WinIsWindow(WinQueryAnchorBlock(owner()), field); }))
      << "the field does not end itself";
}

TEST_F(MleDesk, HostileNameShowsPlaceholdersButKeepsItsBytes) {
  const std::string name =
      "a\x1b[2J\xff"
      "b";
  // The name takes 11 cells as drawn: a, two for ESC, three for "[2J", four for the byte ff, and
  // b. Sixteen cells hold it without scrolling.
  MakeField(name, 0, 16);
  EXPECT_EQ(Shown(16), "a^[[2J\\xFFb");
  EXPECT_EQ(CellAt(kFieldCol + 1, kFieldRow).role, plat::Role::Placeholder);
  // The bracket after the two placeholder cells is ordinary text again.
  EXPECT_EQ(CellAt(kFieldCol + 3, kFieldRow).role, plat::Role::Edit);
  EXPECT_EQ(TextOf(field), name);
}

TEST_F(MleDesk, ClickPlacesTheCursor) {
  MakeField("a日b");
  desk.Click(kFieldCol + 1, kFieldRow);  // on the left half of 日
  desk.Char(U'x');
  EXPECT_EQ(TextOf(field), "ax日b");
  // The text now ends after five cells, so this column is still inside the 12-cell field but has
  // no text.
  desk.Click(kFieldCol + 10, kFieldRow);  // past the end of the text
  desk.Char(U'!');
  EXPECT_EQ(TextOf(field), "ax日b!");
}

TEST_F(MleDesk, LongTextScrollsToKeepTheCursorShown) {
  MakeField("abcdefghij", 0, 6);
  // Six cells hold five letters and the cursor behind them.
  EXPECT_EQ(Shown(6), "fghij") << "the end, with room for the cursor";
  desk.Key(VK_HOME);
  // At home the cursor stands on the a, so all six cells can show letters.
  EXPECT_EQ(Shown(6), "abcdef");
  EXPECT_EQ(desk.Screen().cursorCol, kFieldCol);
}

}  // namespace
