// The terminal's input bytes as key and mouse events. Decodes UTF-8, control keys, Esc-prefixed
// keys (Esc+key is Alt+key; Esc+digit is F1..F10, Esc 0 being F10), CSI and SS3 sequences (from
// the terminal's terminfo first, then the common xterm, rxvt and Linux console forms), SGR mouse
// reports and bracketed paste (one Paste event when the paste ends, of at most kMaxPasteChars
// characters). A byte that is not UTF-8 becomes one U+FFFD character and the bytes after it are
// decoded as usual.
//
// Bytes that may begin a longer sequence (a lone Esc, a cut UTF-8 character) are held until more
// arrive or until Deadline(), when Expire() takes them as they are: so Esc alone answers after
// kEscDelayMs, not at the next key.
//
// Owned by the display thread (the driver); not thread-safe.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "display/driver.h"
#include "display/terminal/sgr_mouse.h"

namespace plat::term {

inline constexpr int64_t kEscDelayMs = 25;
// No key or mouse report is longer than this: a CSI or SS3 sequence that runs on past it is
// junk, and is dropped as it comes (up to its final byte, or to a byte that cannot be part of
// it, or until the Esc delay passes without more), so the bytes held stay few and each byte is
// looked at a bounded number of times.
inline constexpr size_t kLongestSequence = 256;

struct KeySpec {
  USHORT vk = 0;
  char32_t ch = 0;
  USHORT kc = 0;
};

// Escape sequences of the terminal's own keys, from its terminfo key capabilities (kcuu1, kf22,
// ...). `termName` tells the Linux console apart: there Shift+F3..F10 are kf13..kf20, elsewhere
// Shift+F1..F12 are kf13..kf24.
std::map<std::string, KeySpec> BuildKeyTable(
    const std::vector<std::pair<std::string, std::string>>& keyCaps, std::string_view termName);

class InputDecoder {
 public:
  explicit InputDecoder(std::map<std::string, KeySpec> table = {});

  // The screen's size in cells: a mouse report's cell is clamped to it, so that no position a
  // terminal (or a hostile writer to it) reports lies outside the screen. Until told, the
  // largest screen the desktop uses.
  void SetScreen(int cols, int rows);

  // Decodes what can be decoded of the bytes held and `bytes`; `nowMs` is a steady clock.
  void Feed(std::string_view bytes, int64_t nowMs, std::vector<InputEvent>& out);
  // When the bytes held must be taken as they are (same clock), or -1 when none are held.
  int64_t Deadline() const;
  // Takes the bytes held as they are.
  void Expire(int64_t nowMs, std::vector<InputEvent>& out);
  // How many bytes are held for the next Feed or Expire.
  size_t Held() const { return buf_.size(); }

 private:
  enum class Step { Done, NeedMore, TooLong };
  void Decode(int64_t nowMs, bool final, std::vector<InputEvent>& out);
  Step DecodeOne(size_t& pos, bool final, int64_t nowMs, std::vector<InputEvent>& out);
  Step DecodeEscape(size_t& pos, bool final, int64_t nowMs, std::vector<InputEvent>& out);
  Step DecodeUtf8(size_t& pos, bool final, char32_t& cp) const;
  Step DecodePaste(size_t& pos, bool final, std::vector<InputEvent>& out);
  // Drops the rest of an overlong sequence.
  void Discard(size_t& pos);
  // The length of a CSI or SS3 sequence at pos (which holds ESC), 0 if malformed, or NeedMore,
  // or TooLong.
  Step SequenceLength(size_t pos, size_t& len) const;
  // Turns a complete sequence into its event(s); an unknown one gives none.
  void Interpret(std::string_view seq, int64_t nowMs, std::vector<InputEvent>& out);

  std::map<std::string, KeySpec> table_;
  std::string buf_;
  int64_t heldSince_ = -1;
  bool pasting_ = false;
  std::string paste_;        // the paste so far, as UTF-8
  size_t pasteChars_ = 0;    // its characters (it keeps kMaxPasteChars at most)
  bool discarding_ = false;  // within an overlong sequence
  ClickTimer clicks_;
  int cols_;
  int rows_;
};

}  // namespace plat::term
