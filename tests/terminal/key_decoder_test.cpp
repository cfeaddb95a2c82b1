// The key decoder: byte sequences as a terminal sends them, and the key events they must give.
#include "display/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <sstream>

#include "display/terminal/caps.h"
#include "display/utf8.h"
#include "internal/cells.h"
#include "internal/input_event.h"

namespace {

using plat::InputEvent;
using plat::term::BuildKeyTable;
using plat::term::InputDecoder;
using plat::term::kEscDelayMs;

// Events are written back to back with no separator, so the text of a sequence equals the texts of
// its events joined with +, and the tests build their expected strings that way. A kind other than
// Key, Mouse or Paste adds nothing to the string, so an empty result means that none of these
// three came out.
std::string Show(const std::vector<InputEvent>& evs) {
  std::ostringstream os;
  for (const InputEvent& e : evs) {
    if (e.kind == InputEvent::Kind::Key) {
      // The character goes out as a number (U'a' is ch97), which keeps control characters and
      // U+FFFD legible in a failure message.
      os << "[vk" << e.vk << " ch" << static_cast<uint32_t>(e.ch) << " kc" << e.kc << "]";
    } else if (e.kind == InputEvent::Kind::Mouse) {
      os << "[mouse" << static_cast<int>(e.mouse) << " b" << e.button << " " << e.col << ","
         << e.row << " x" << e.clicks << " w" << e.wheel << "]";
    } else if (e.kind == InputEvent::Kind::Paste) {
      os << "[paste " << e.text << "]";
    }
  }
  return os.str();
}

// Expected keys pass through Show as well, so both sides of a comparison share one format. The
// kind is left at InputEvent's default, which has to be Key, or the expected text would hold no
// key at all.
std::string K(USHORT vk, char32_t ch = 0, USHORT kc = 0) {
  InputEvent e;
  e.vk = vk;
  e.ch = ch;
  e.kc = kc;
  return Show({e});
}

// Feeds the bytes at once, then lets the Esc delay pass.
std::vector<InputEvent> Decode(InputDecoder& d, std::string_view bytes) {
  std::vector<InputEvent> out;
  d.Feed(bytes, 1000, out);
  // A deadline of -1 means nothing is waiting. Otherwise a lone Esc or a cut sequence is still
  // held, and Expire at feed time plus delay forces it out, so out holds the final reading of the
  // bytes.
  if (d.Deadline() >= 0) d.Expire(1000 + kEscDelayMs, out);
  return out;
}

// The bytes are a std::string and not a char pointer because Ctrl+Space is a single NUL, which
// would read as an empty C string. An empty want says that the bytes must give no event.
struct Case {
  const char* what;
  std::string bytes;
  std::string want;
};

// Covers the decoder with xterm's terminfo keys loaded. Malformed UTF-8 gives one U+FFFD for each
// rejected byte, so the three bytes of the encoded surrogate give three. Of three Escs the first
// stands alone and the other two pair up as Alt+Esc.
TEST(KeyDecoder, SequencesGiveTheirKeys) {
  // Some literals are split in two because a hex escape takes in every hex digit that follows:
  // "\x1b1" would be one escape with the value 0x1b1, not Esc and then the digit 1. A new case
  // whose next character is 0-9 or a-f needs the same split.
  const Case cases[] = {
      {"letter", "a", K(0, U'a')},
      {"space", " ", K(VK_SPACE, U' ')},
      {"enter", "\r", K(VK_NEWLINE)},
      {"tab", "\t", K(VK_TAB)},
      {"backspace (DEL)", "\x7f", K(VK_BACKSPACE)},
      {"backspace (BS)", "\x08", K(VK_BACKSPACE)},
      {"esc alone", "\x1b", K(VK_ESC)},
      {"ctrl+w", "\x17", K(0, U'w', KC_CTRL)},
      {"ctrl+a", "\x01", K(0, U'a', KC_CTRL)},
      {"ctrl+space", std::string(1, '\0'), K(VK_SPACE, U' ', KC_CTRL)},
      {"utf-8 2 bytes", "\xc3\xa9", K(0, U'\u00e9')},
      {"utf-8 3 bytes (wide)", "\xe4\xb8\xad", K(0, U'\u4e2d')},
      {"utf-8 4 bytes", "\xf0\x9f\x98\x80", K(0, U'\U0001F600')},
      {"up (terminfo, keypad mode)", "\x1bOA", K(VK_UP)},
      {"up (normal mode)", "\x1b[A", K(VK_UP)},
      {"down", "\x1b[B", K(VK_DOWN)},
      {"right", "\x1bOC", K(VK_RIGHT)},
      {"left", "\x1b[D", K(VK_LEFT)},
      {"shift+up", "\x1b[1;2A", K(VK_UP, 0, KC_SHIFT)},
      {"shift+left", "\x1b[1;2D", K(VK_LEFT, 0, KC_SHIFT)},
      {"ctrl+right", "\x1b[1;5C", K(VK_RIGHT, 0, KC_CTRL)},
      {"home (xterm)", "\x1bOH", K(VK_HOME)},
      {"home (rxvt)", "\x1b[7~", K(VK_HOME)},
      {"home (linux)", "\x1b[1~", K(VK_HOME)},
      {"end", "\x1b[F", K(VK_END)},
      {"end (linux)", "\x1b[4~", K(VK_END)},
      {"page up", "\x1b[5~", K(VK_PAGEUP)},
      {"page down", "\x1b[6~", K(VK_PAGEDOWN)},
      {"delete", "\x1b[3~", K(VK_DELETE)},
      {"insert", "\x1b[2~", K(VK_INSERT)},
      {"shift+tab", "\x1b[Z", K(VK_BACKTAB, 0, KC_SHIFT)},
      {"f1", "\x1bOP", K(VK_F1)},
      {"f4", "\x1bOS", K(VK_F4)},
      {"f5", "\x1b[15~", K(VK_F5)},
      {"f10", "\x1b[21~", K(VK_F10)},
      {"f11", "\x1b[23~", K(VK_F11)},
      {"f12", "\x1b[24~", K(VK_F12)},
      {"f1 (linux console)", "\x1b[[A", K(VK_F1)},
      {"shift+f10 (xterm kf22)", "\x1b[21;2~", K(VK_F10, 0, KC_SHIFT)},
      {"menu key", "\x1b[29~", K(VK_MENU)},
      {"alt+f4 (tmux M-F4)", "\x1b[1;3S", K(VK_F4, 0, KC_ALT)},
      {"alt+f4 (esc then f4)", "\x1b\x1bOS", K(VK_F4, 0, KC_ALT)},
      {"alt+x", "\x1bx", K(0, U'x', KC_ALT)},
      {"alt+space (esc space)", "\x1b ", K(VK_SPACE, U' ', KC_ALT)},
      {"alt+esc", "\x1b\x1b", K(VK_ESC, 0, KC_ALT)},
      {"esc esc esc", "\x1b\x1b\x1b", K(VK_ESC) + K(VK_ESC, 0, KC_ALT)},
      {"alt+enter", "\x1b\r", K(VK_NEWLINE, 0, KC_ALT)},
      {"esc 1 is f1",
       "\x1b"
       "1",
       K(VK_F1)},
      {"esc 2 is f2",
       "\x1b"
       "2",
       K(VK_F2)},
      {"esc 9 is f9",
       "\x1b"
       "9",
       K(VK_F9)},
      {"esc 0 is f10",
       "\x1b"
       "0",
       K(VK_F10)},
      {"keypad enter", "\x1bOM", K(VK_ENTER)},
      {"unknown sequence is swallowed", "\x1b[99;9q", ""},
      {"focus report is swallowed", "\x1b[I", ""},
      {"cut sequence at the delay: esc, then the rest typed", "\x1b[1;",
       K(0, U'[', KC_ALT) + K(0, U'1') + K(0, U';')},
      {"invalid byte, then keys",
       "\xff"
       "ab",
       K(0, 0xFFFD) + K(0, U'a') + K(0, U'b')},
      {"stray continuation byte", "\x80z", K(0, 0xFFFD) + K(0, U'z')},
      {"overlong form", "\xc0\xafq", K(0, 0xFFFD) + K(0, 0xFFFD) + K(0, U'q')},
      {"encoded surrogate", "\xed\xa0\x80", K(0, 0xFFFD) + K(0, 0xFFFD) + K(0, 0xFFFD)},
      {"cut utf-8 then a key",
       "\xe4\xb8"
       "a",
       K(0, 0xFFFD) + K(0, 0xFFFD) + K(0, U'a')},
      {"cut utf-8 at the end", "\xe4\xb8", K(0, 0xFFFD) + K(0, 0xFFFD)},
  };
  const auto table = BuildKeyTable(plat::term::XtermCaps(256).keys, "xterm-256color");
  for (const Case& c : cases) {
    // A fresh decoder for each case keeps bytes left pending by one from changing the next; the
    // key table is the same for all of them.
    InputDecoder d(table);
    EXPECT_EQ(Show(Decode(d, c.bytes)), c.want) << c.what;
  }
}

// The common xterm, rxvt and Linux console forms, decoded with no terminfo keys at all, so
// that each one is read by the decoder's own tables and not found in the terminal's.
TEST(KeyDecoder, CommonFormsGiveTheirKeysWithoutTerminfo) {
  // The numbers before the tilde have gaps: F5 is 15 but F6 is 17, and F10 is 21 but F11 is 23.
  // The cases at the end feed 16 and 22 to check that a well-formed sequence for no key is
  // consumed whole, rather than leaking its characters as typed keys.
  const Case cases[] = {
      {"csi up", "\x1b[A", K(VK_UP)},
      {"ss3 down", "\x1bOB", K(VK_DOWN)},
      {"csi right", "\x1b[C", K(VK_RIGHT)},
      {"ss3 left", "\x1bOD", K(VK_LEFT)},
      {"csi home", "\x1b[H", K(VK_HOME)},
      {"ss3 end", "\x1bOF", K(VK_END)},
      {"ss3 f1", "\x1bOP", K(VK_F1)},
      {"csi f2", "\x1b[Q", K(VK_F2)},
      {"ss3 f3", "\x1bOR", K(VK_F3)},
      {"ctrl+f4", "\x1b[1;5S", K(VK_F4, 0, KC_CTRL)},
      {"home 1~", "\x1b[1~", K(VK_HOME)},
      {"insert 2~", "\x1b[2~", K(VK_INSERT)},
      {"delete 3~", "\x1b[3~", K(VK_DELETE)},
      {"end 4~", "\x1b[4~", K(VK_END)},
      {"page up 5~", "\x1b[5~", K(VK_PAGEUP)},
      {"page down 6~", "\x1b[6~", K(VK_PAGEDOWN)},
      {"home 7~ (rxvt)", "\x1b[7~", K(VK_HOME)},
      {"end 8~ (rxvt)", "\x1b[8~", K(VK_END)},
      {"f1 11~ (rxvt)", "\x1b[11~", K(VK_F1)},
      {"f2 12~", "\x1b[12~", K(VK_F2)},
      {"f3 13~", "\x1b[13~", K(VK_F3)},
      {"f4 14~", "\x1b[14~", K(VK_F4)},
      {"f5 15~", "\x1b[15~", K(VK_F5)},
      {"f6 17~", "\x1b[17~", K(VK_F6)},
      {"f7 18~", "\x1b[18~", K(VK_F7)},
      {"f8 19~", "\x1b[19~", K(VK_F8)},
      {"f9 20~", "\x1b[20~", K(VK_F9)},
      {"f10 21~", "\x1b[21~", K(VK_F10)},
      {"f11 23~", "\x1b[23~", K(VK_F11)},
      {"f12 24~", "\x1b[24~", K(VK_F12)},
      {"shift+f12", "\x1b[24;2~", K(VK_F12, 0, KC_SHIFT)},
      {"menu 29~", "\x1b[29~", K(VK_MENU)},
      {"16~ is no key", "\x1b[16~", ""},
      {"22~ is no key", "\x1b[22~", ""},
      {"9~ is no key", "\x1b[9~", ""},
      {"csi e is no key", "\x1b[E", ""},
  };
  for (const Case& c : cases) {
    InputDecoder d;
    EXPECT_EQ(Show(Decode(d, c.bytes)), c.want) << c.what;
  }
}

// Checks that the terminal's own entries win over the built-in forms: CSI 29~ is the menu key
// without terminfo, yet must be Shift+F6 here. The terminal name handed to BuildKeyTable selects
// how the higher kf numbers are mapped.
TEST(KeyDecoder, TerminfoDecidesWhatTheLinuxConsoleSends) {
  // On the Linux console Shift+F10 is kf20 (CSI 34~) and CSI 29~ is kf16, Shift+F6.
  const std::vector<std::pair<std::string, std::string>> linuxKeys = {
      {"kf1", "\x1b[[A"}, {"kf16", "\x1b[29~"}, {"kf20", "\x1b[34~"}, {"kf11", "\x1b[23~"}};
  InputDecoder linux(BuildKeyTable(linuxKeys, "linux"));
  EXPECT_EQ(Show(Decode(linux, "\x1b[34~")), K(VK_F10, 0, KC_SHIFT));
  EXPECT_EQ(Show(Decode(linux, "\x1b[29~")), K(VK_F6, 0, KC_SHIFT));
  EXPECT_EQ(Show(Decode(linux, "\x1b[23~")), K(VK_F11));
  // Elsewhere kf13..kf24 are Shift+F1..F12.
  InputDecoder xterm(BuildKeyTable({{"kf22", "\x1b[99~"}}, "xterm"));
  // The built-in forms are not tried with CSI 99~ elsewhere, so this key is expected from the
  // table entry: kf22 is 12 past F10, hence Shift+F10.
  EXPECT_EQ(Show(Decode(xterm, "\x1b[99~")), K(VK_F10, 0, KC_SHIFT));
}

TEST(KeyDecoder, AnInvalidByteNeverSwallowsTheKeysAfterIt) {
  std::string bytes = "\xff";
  std::string want = K(0, 0xFFFD);
  // Input and expectation grow together, one letter and one key per round, so a letter that is
  // lost, merged or out of order anywhere in the run makes the strings differ.
  for (int i = 0; i < 150; ++i) {
    const char c = static_cast<char>('a' + i % 26);
    bytes += c;
    want += K(0, static_cast<char32_t>(c));
  }
  InputDecoder d;
  EXPECT_EQ(Show(Decode(d, bytes)), want);
}

// A decoder that called itself once for each Esc could use up the stack on 100000 of them.
TEST(KeyDecoder, ALongRunOfEscIsDecodedWithoutDeepRecursion) {
  InputDecoder d;
  const auto out = Decode(d, std::string(100000, '\x1b') + "q");
  // Has to be an ASSERT, since back() on an empty vector is undefined. The exact number of events
  // is left open; only the end is pinned down, where the last Esc joins the q as Alt+q.
  ASSERT_GE(out.size(), 2u);
  EXPECT_EQ(Show({out.back()}), K(0, U'q', KC_ALT));
}

TEST(KeyDecoder, SequencesSplitAcrossReadsAreJoined) {
  const std::string bytes = "\x1b[1;2A\xe4\xb8\xad\x1b[<0;5;6M\x1b[15~";
  const std::string want = K(VK_UP, 0, KC_SHIFT) + K(0, U'\u4e2d');
  // The 23 bytes are cut at each of the 22 inner positions, so the break also falls right after an
  // Esc, inside the three-byte character and inside the mouse report. Expire is not called between
  // the two reads, so a half sequence has to stay pending and not turn into keys.
  for (size_t cut = 1; cut < bytes.size(); ++cut) {
    InputDecoder d;
    std::vector<InputEvent> out;
    d.Feed(std::string_view(bytes).substr(0, cut), 1000, out);
    d.Feed(std::string_view(bytes).substr(cut), 1010, out);
    // Stops the test on a wrong count, because the lines below index out[0] to out[3].
    ASSERT_EQ(out.size(), 4u) << "cut at " << cut << ": " << Show(out);
    EXPECT_EQ(Show({out[0], out[1]}), want) << cut;
    EXPECT_EQ(out[2].kind, InputEvent::Kind::Mouse) << cut;
    EXPECT_EQ(Show({out[3]}), K(VK_F5)) << cut;
  }
}

TEST(KeyDecoder, EscAloneWaitsOnlyTheShortDelay) {
  InputDecoder d;
  std::vector<InputEvent> out;
  d.Feed("\x1b", 1000, out);
  EXPECT_TRUE(out.empty());
  // The deadline is a point in time on the caller's clock, not a duration: the time given to Feed
  // plus the delay.
  EXPECT_EQ(d.Deadline(), 1000 + kEscDelayMs);
  d.Expire(1000 + kEscDelayMs, out);
  EXPECT_EQ(Show(out), K(VK_ESC));
  EXPECT_EQ(d.Deadline(), -1);
  // A key typed after the delay is a key of its own, not Alt+key.
  d.Feed("x", 1100, out);
  // out is never cleared in this test, so the Esc from before is still at the front.
  EXPECT_EQ(Show(out), K(VK_ESC) + K(0, U'x'));
}

TEST(KeyDecoder, BracketedPasteArrivesAsOnePieceOfText) {
  InputDecoder d;
  const auto out = Decode(d, "\x1b[200~a \xc3\xa9\n\x1b[B\xff\x1b[201~b");
  // Inside the paste even an escape sequence's bytes are text, and a byte that is not UTF-8 is
  // U+FFFD; after it keys are keys again.
  ASSERT_EQ(out.size(), 2u) << Show(out);
  EXPECT_EQ(out[0].kind, InputEvent::Kind::Paste);
  EXPECT_EQ(out[0].text, "a \xc3\xa9\n\x1b[B\xef\xbf\xbd");
  EXPECT_EQ(Show({out[1]}), K(0, U'b'));
  // The end marker split across reads still ends the paste.
  InputDecoder split;
  std::vector<InputEvent> evs;
  // The first read ends in four bytes that may be the start of the end marker. They must be held
  // back until the next read settles it, or they would end up in the pasted text.
  split.Feed("\x1b[200~xy\x1b[20", 0, evs);
  split.Feed("1~z", 5, evs);
  EXPECT_EQ(Show(evs), "[paste xy]" + K(0, U'z'));
  // An empty paste brings nothing.
  EXPECT_EQ(Show(Decode(split, "\x1b[200~\x1b[201~q")), K(0, U'q'));
}

TEST(KeyDecoder, AHugePasteKeepsItsFirstCharactersAndHoldsLittleWhileItComes) {
  // 20 MiB in reads of 4 KiB, wide characters among them: nothing comes out until the paste
  // ends, the bytes held stay few, and the paste keeps kMaxPasteChars characters.
  std::string chunk;
  while (chunk.size() < 4096 - 3) chunk += (chunk.size() % 97 == 0) ? "\xe6\x97\xa5" : "x";
  InputDecoder d;
  std::vector<InputEvent> out;
  d.Feed("\x1b[200~", 0, out);
  for (size_t fed = 0; fed < (20u << 20); fed += chunk.size()) {
    d.Feed(chunk, 0, out);
    ASSERT_TRUE(out.empty());
    // The end marker is six bytes long, so a bound of eight leaves room for a partial marker or
    // character but not for paste text piling up undecoded.
    ASSERT_LE(d.Held(), 8u);
  }
  d.Feed("\x1b[201~", 0, out);
  ASSERT_EQ(out.size(), 1u);
  ASSERT_EQ(out[0].kind, InputEvent::Kind::Paste);
  // The limit counts characters, not bytes, so the text takes more bytes than that: each wide
  // character in it has three.
  EXPECT_EQ(plat::utf8::Count(out[0].text), plat::kMaxPasteChars);
  // The chunk opens with a wide character and then an x, so this shows that the start of the paste
  // is kept and the excess dropped from its end.
  EXPECT_EQ(out[0].text.substr(0, 4), "\xe6\x97\xa5x");
}

}  // namespace

// Reports count cells from 1 and events from 0, so column 5 arrives as 4, and 100;30 is the last
// cell 99,29 of a 100 by 30 screen with no clamping needed.
TEST(KeyDecoder, AMouseReportPastTheScreenIsClampedToIt) {
  struct Case {
    const char* bytes;
    int col, row;
  } cases[] = {
      {"\x1b[<0;300000000;1M", 99, 0},
      {"\x1b[<0;5;300000000M", 4, 29},
      {"\x1b[<32;2147483647;2147483647M", 99, 29},
      {"\x1b[<0;100;30M", 99, 29},  // the last cell itself
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.col);
    InputDecoder d;
    d.SetScreen(100, 30);
    std::vector<InputEvent> out;
    d.Feed(c.bytes, 0, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].kind, InputEvent::Kind::Mouse);
    EXPECT_EQ(out[0].col, c.col);
    EXPECT_EQ(out[0].row, c.row);
  }
  // Untold, the decoder keeps to the largest screen the desktop uses.
  InputDecoder d;
  std::vector<InputEvent> out;
  // The two reports differ in kind: 300000000 fits an int and is clamped, while 99999999999 does
  // not fit and its report is dropped, which leaves one event.
  d.Feed("\x1b[<0;300000000;300000000M\x1b[<0;99999999999;1M", 0, out);
  ASSERT_EQ(out.size(), 1u) << "a number past any int is a malformed report";
  EXPECT_EQ(out[0].col, plat::kMaxScreenCols - 1);
  EXPECT_EQ(out[0].row, plat::kMaxScreenRows - 1);
}

TEST(KeyDecoder, AnOverlongSequenceIsDroppedAsItComesAndTheKeysAfterItStay) {
  // Junk that never ends, in reads of 4 KiB: held bytes stay few, none become keys, and what
  // ends the junk decides what the next key is.
  const std::string junk(1 << 20, '1');
  struct Case {
    const char* what;
    std::string start;  // what opens the junk
    std::string end;    // what follows it
    std::string want;
  } cases[] = {
      {"a key's own Esc", "\x1b[", "\x1b[A", K(VK_UP)},
      {"the junk's final byte, then a key", "\x1b[", "mq", K(0, U'q')},
      {"a control byte", "\x1bO", "\r", K(VK_NEWLINE)},
      {"after Esc Esc", "\x1b\x1b[", "~\x1bOB", K(VK_DOWN)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InputDecoder d;
    std::vector<InputEvent> out;
    d.Feed(c.start, 1000, out);
    for (size_t at = 0; at < junk.size(); at += 4096) {
      d.Feed(std::string_view(junk).substr(at, 4096), 1000, out);
      // Checked after every read, so the bound holds throughout the 1 MiB and not just at its end.
      ASSERT_LE(d.Held(), plat::term::kLongestSequence);
    }
    EXPECT_TRUE(out.empty()) << Show(out);
    d.Feed(c.end, 1000, out);
    if (d.Deadline() >= 0) d.Expire(1000 + kEscDelayMs, out);
    EXPECT_EQ(Show(out), c.want);
  }
  // A pause ends the junk: a key typed after the Esc delay is a key, even a letter.
  InputDecoder d;
  std::vector<InputEvent> out;
  d.Feed("\x1b[" + junk.substr(0, 4096), 1000, out);
  ASSERT_GE(d.Deadline(), 0);
  d.Expire(d.Deadline(), out);
  // While the junk was still open, this letter would count as its final byte and vanish. It
  // becomes a key because Expire closed the sequence first.
  d.Feed("a", 2000, out);
  EXPECT_EQ(Show(out), K(0, U'a'));
}
