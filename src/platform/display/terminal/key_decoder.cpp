#include "display/terminal/key_decoder.h"

#include <algorithm>
#include <charconv>

#include "display/utf8.h"
#include "internal/cells.h"

namespace plat::term {

namespace {

constexpr char kEsc = '\x1b';
constexpr std::string_view kPasteEnd = "\x1b[201~";

InputEvent FromSpec(const KeySpec& k, USHORT extraKc = 0) {
  return KeyEvent(k.vk, k.ch, static_cast<USHORT>(k.kc | extraKc));
}

// A control byte (0x00-0x1F, 0x7F) as the key that sends it.
KeySpec ControlKey(unsigned char b) {
  switch (b) {
    case 0x00:
      return {VK_SPACE, U' ', KC_CTRL};
    case 0x08:
    case 0x7F:
      return {VK_BACKSPACE, 0, 0};
    case 0x09:
      return {VK_TAB, 0, 0};
    case 0x0A:
    case 0x0D:
      return {VK_NEWLINE, 0, 0};
    case 0x1B:
      return {VK_ESC, 0, 0};
    default:
      break;
  }
  if (b <= 0x1A) return {0, static_cast<char32_t>(U'a' + (b - 1)), KC_CTRL};
  return {0, static_cast<char32_t>(U'\\' + (b - 0x1C)), KC_CTRL};  // 1C-1F: Ctrl+\ ] ^ _
}

// A printable or UTF-8 character as a key: Space is also the virtual key VK_SPACE.
KeySpec CharKey(char32_t cp) {
  if (cp == U' ') return {VK_SPACE, U' ', 0};
  return {0, cp, 0};
}

// xterm's modifier parameter (1 + shift 1, alt 2, ctrl 4, meta 8) as KC_ flags.
USHORT ModifierFlags(int mod) {
  if (mod < 2) return 0;
  const int m = mod - 1;
  USHORT kc = 0;
  if (m & 1) kc |= KC_SHIFT;
  if (m & (2 | 8)) kc |= KC_ALT;
  if (m & 4) kc |= KC_CTRL;
  return kc;
}

// The numbers of a CSI parameter string ("1;5" -> {1, 5}); empty fields are 0.
std::vector<int> Params(std::string_view s) {
  std::vector<int> out;
  size_t pos = 0;
  while (pos <= s.size()) {
    const size_t end = s.find(';', pos);
    const std::string_view field =
        s.substr(pos, end == std::string_view::npos ? s.npos : end - pos);
    int v = 0;
    std::from_chars(field.data(), field.data() + field.size(), v);
    out.push_back(v);
    if (end == std::string_view::npos) break;
    pos = end + 1;
  }
  return out;
}

USHORT FunctionKey(int n) { return static_cast<USHORT>(VK_F1 + (n - 1)); }

// A key by the code that ends (or numbers) its escape sequence.
template <typename Code>
struct CodeKey {
  Code code;
  USHORT vk;
};

// The final byte of a CSI or SS3 sequence for cursor and F1-F4 keys.
constexpr CodeKey<char> kLetterKeys[] = {
    {'A', VK_UP},  {'B', VK_DOWN}, {'C', VK_RIGHT}, {'D', VK_LEFT}, {'H', VK_HOME},
    {'F', VK_END}, {'P', VK_F1},   {'Q', VK_F2},    {'R', VK_F3},   {'S', VK_F4},
};

// CSI n ~ keys (xterm, rxvt, the Linux console). The function keys skip 16 and 22, as the
// terminals do.
constexpr CodeKey<int> kTildeKeys[] = {
    {1, VK_HOME},   {7, VK_HOME},     {2, VK_INSERT}, {3, VK_DELETE}, {4, VK_END}, {8, VK_END},
    {5, VK_PAGEUP}, {6, VK_PAGEDOWN}, {11, VK_F1},    {12, VK_F2},    {13, VK_F3}, {14, VK_F4},
    {15, VK_F5},    {17, VK_F6},      {18, VK_F7},    {19, VK_F8},    {20, VK_F9}, {21, VK_F10},
    {23, VK_F11},   {24, VK_F12},     {29, VK_MENU},
};

// Sets k.vk to the table's key for `code`; false when the table has none.
template <typename Code, size_t N>
bool LookUp(const CodeKey<Code> (&table)[N], Code code, KeySpec& k) {
  for (const CodeKey<Code>& e : table) {
    if (e.code == code) {
      k.vk = e.vk;
      return true;
    }
  }
  return false;
}

bool LetterKey(char final, KeySpec& k) { return LookUp(kLetterKeys, final, k); }

bool TildeKey(int n, KeySpec& k) { return LookUp(kTildeKeys, n, k); }

// The generic meaning of a complete CSI sequence (params and final byte).
bool CsiKey(std::string_view params, char final, KeySpec& k) {
  if (!params.empty() && (params[0] < '0' || params[0] > ';')) return false;  // private forms
  const std::vector<int> p = Params(params);
  const int mod = p.size() >= 2 ? p[1] : 1;
  if (final == '~') {
    if (!TildeKey(p.empty() ? 0 : p[0], k)) return false;
  } else if (final == 'Z') {
    k.vk = VK_BACKTAB;
    k.kc = KC_SHIFT;
  } else if (!LetterKey(final, k)) {
    return false;
  }
  k.kc |= ModifierFlags(mod);
  return true;
}

// SS3 keys: cursor keys, F1-F4, the keypad in application mode.
bool Ss3Key(std::string_view params, char final, KeySpec& k) {
  const int mod = params.empty() ? 1 : Params(params)[0];
  if (final == 'M') {
    k.vk = VK_ENTER;
  } else if (final >= 'j' && final <= 'y') {
    static constexpr std::string_view kPad = "*+,-./0123456789";
    k.ch = static_cast<char32_t>(kPad[final - 'j']);
  } else if (!LetterKey(final, k)) {
    return false;
  }
  k.kc |= ModifierFlags(mod);
  return true;
}

// Whether text, too short for the sequence its first byte begins, is the start of a well-formed
// one that continuation bytes may still complete. Its smallest and largest completions (all
// 0x80, all 0xBF) bound every other, and either one is well-formed whenever any completion is.
bool IsCutSequence(std::string_view text) {
  constexpr size_t kLongest = 4;
  if (text.size() >= kLongest) return false;
  for (const char fill : {'\x80', '\xBF'}) {
    std::string completed(text);
    completed.append(kLongest - text.size(), fill);
    const utf8::Unit unit = utf8::Decode(completed, 0);
    if (unit.valid && unit.len > text.size()) return true;
  }
  return false;
}

}  // namespace

std::map<std::string, KeySpec> BuildKeyTable(
    const std::vector<std::pair<std::string, std::string>>& keyCaps, std::string_view termName) {
  static const std::map<std::string_view, KeySpec> kNamed = {
      {"kcuu1", {VK_UP, 0, 0}},         {"kcud1", {VK_DOWN, 0, 0}},
      {"kcub1", {VK_LEFT, 0, 0}},       {"kcuf1", {VK_RIGHT, 0, 0}},
      {"khome", {VK_HOME, 0, 0}},       {"kend", {VK_END, 0, 0}},
      {"kpp", {VK_PAGEUP, 0, 0}},       {"knp", {VK_PAGEDOWN, 0, 0}},
      {"kdch1", {VK_DELETE, 0, 0}},     {"kich1", {VK_INSERT, 0, 0}},
      {"kLFT", {VK_LEFT, 0, KC_SHIFT}}, {"kRIT", {VK_RIGHT, 0, KC_SHIFT}},
      {"kUP", {VK_UP, 0, KC_SHIFT}},    {"kDN", {VK_DOWN, 0, KC_SHIFT}},
      {"kHOM", {VK_HOME, 0, KC_SHIFT}}, {"kEND", {VK_END, 0, KC_SHIFT}},
      {"kbs", {VK_BACKSPACE, 0, 0}},    {"kcbt", {VK_BACKTAB, 0, KC_SHIFT}},
      {"kent", {VK_ENTER, 0, 0}},
  };
  const bool linuxConsole = termName.substr(0, 5) == "linux";
  std::map<std::string, KeySpec> table;
  for (const auto& [name, seq] : keyCaps) {
    if (seq.size() < 2 || seq[0] != kEsc) continue;  // single bytes are decoded as such
    KeySpec k;
    if (auto it = kNamed.find(name); it != kNamed.end()) {
      k = it->second;
    } else if (name.size() > 2 && name.compare(0, 2, "kf") == 0) {
      int n = 0;
      std::from_chars(name.data() + 2, name.data() + name.size(), n);
      if (n >= 1 && n <= 12) {
        k = {FunctionKey(n), 0, 0};
      } else if (linuxConsole && n >= 13 && n <= 20) {
        k = {FunctionKey(n - 10), 0, KC_SHIFT};
      } else if (!linuxConsole && n >= 13 && n <= 24) {
        k = {FunctionKey(n - 12), 0, KC_SHIFT};
      } else {
        continue;
      }
    } else {
      continue;
    }
    table.emplace(seq, k);  // the first capability with a sequence keeps it
  }
  return table;
}

InputDecoder::InputDecoder(std::map<std::string, KeySpec> table)
    : table_(std::move(table)), cols_(kMaxScreenCols), rows_(kMaxScreenRows) {}

void InputDecoder::SetScreen(int cols, int rows) {
  cols_ = std::max(cols, 1);
  rows_ = std::max(rows, 1);
}

void InputDecoder::Feed(std::string_view bytes, int64_t nowMs, std::vector<InputEvent>& out) {
  buf_.append(bytes);
  Decode(nowMs, false, out);
}

int64_t InputDecoder::Deadline() const { return heldSince_ < 0 ? -1 : heldSince_ + kEscDelayMs; }

void InputDecoder::Expire(int64_t nowMs, std::vector<InputEvent>& out) {
  discarding_ = false;  // the junk's sender has paused: what comes next is typed anew
  Decode(nowMs, true, out);
}

void InputDecoder::Decode(int64_t nowMs, bool final, std::vector<InputEvent>& out) {
  size_t pos = 0;
  while (pos < buf_.size()) {
    if (DecodeOne(pos, final, nowMs, out) == Step::NeedMore) break;
  }
  buf_.erase(0, pos);
  if (buf_.empty() && !discarding_) {
    heldSince_ = -1;
  } else if (heldSince_ < 0 || pos > 0) {
    heldSince_ = nowMs;
  }
}

void InputDecoder::Discard(size_t& pos) {
  for (; pos < buf_.size(); ++pos) {
    const auto c = static_cast<unsigned char>(buf_[pos]);
    if (c >= 0x40 && c <= 0x7E) {  // its final byte: the junk ends with it
      ++pos;
      discarding_ = false;
      return;
    }
    if (c < 0x20 || c > 0x3F) {  // not part of a sequence: decoded as usual
      discarding_ = false;
      return;
    }
  }
}

InputDecoder::Step InputDecoder::DecodeOne(size_t& pos, bool final, int64_t nowMs,
                                           std::vector<InputEvent>& out) {
  if (discarding_) {
    Discard(pos);
    return Step::Done;
  }
  if (pasting_) return DecodePaste(pos, final, out);
  const auto b = static_cast<unsigned char>(buf_[pos]);
  if (b == 0x1B) return DecodeEscape(pos, final, nowMs, out);
  if (b < 0x20 || b == 0x7F) {
    out.push_back(FromSpec(ControlKey(b)));
    ++pos;
    return Step::Done;
  }
  char32_t cp = 0;
  const size_t start = pos;
  if (DecodeUtf8(pos, final, cp) == Step::NeedMore) {
    pos = start;
    return Step::NeedMore;
  }
  out.push_back(FromSpec(CharKey(cp)));
  return Step::Done;
}

InputDecoder::Step InputDecoder::DecodeUtf8(size_t& pos, bool final, char32_t& cp) const {
  const std::string_view rest = std::string_view(buf_).substr(pos);
  const utf8::Unit unit = utf8::Decode(rest, 0);
  if (!unit.valid && !final && IsCutSequence(rest)) return Step::NeedMore;  // the rest may come
  // An invalid unit is one byte: one replacement for it, and what follows is decoded anew.
  cp = unit.valid ? unit.cp : 0xFFFD;
  pos += unit.len;
  return Step::Done;
}

InputDecoder::Step InputDecoder::DecodePaste(size_t& pos, bool final,
                                             std::vector<InputEvent>& out) {
  const std::string_view rest = std::string_view(buf_).substr(pos);
  if (rest.substr(0, kPasteEnd.size()) == kPasteEnd) {
    pasting_ = false;
    pos += kPasteEnd.size();
    InputEvent ev;
    ev.kind = InputEvent::Kind::Paste;
    ev.text.swap(paste_);
    pasteChars_ = 0;
    if (!ev.text.empty()) out.push_back(std::move(ev));
    return Step::Done;
  }
  if (!final && rest[0] == kEsc && rest.size() < kPasteEnd.size() &&
      kPasteEnd.substr(0, rest.size()) == rest) {
    return Step::NeedMore;  // perhaps the start of the end marker
  }
  char32_t cp = 0;
  const size_t start = pos;
  if (DecodeUtf8(pos, final, cp) == Step::NeedMore) {
    pos = start;
    return Step::NeedMore;
  }
  if (pasteChars_ < kMaxPasteChars) {
    utf8::Append(paste_, cp);
    ++pasteChars_;
  }
  return Step::Done;
}

InputDecoder::Step InputDecoder::SequenceLength(size_t pos, size_t& len) const {
  // buf_[pos] is ESC and buf_[pos + 1] is '[' or 'O'.
  const bool csi = buf_[pos + 1] == '[';
  size_t i = pos + 2;
  if (csi && i < buf_.size() && buf_[i] == '[') {  // Linux console F1-F5: CSI [ A..E
    if (i + 1 >= buf_.size()) return Step::NeedMore;
    len = 4;
    return Step::Done;
  }
  if (csi && i < buf_.size() && buf_[i] == 'M') {  // an X10 mouse report: three bytes follow
    if (i + 3 >= buf_.size()) return Step::NeedMore;
    len = 6;
    return Step::Done;
  }
  for (; i < buf_.size(); ++i) {
    if (i - pos >= kLongestSequence) return Step::TooLong;
    const auto c = static_cast<unsigned char>(buf_[i]);
    if (c >= 0x40 && c <= 0x7E) {
      len = i - pos + 1;
      return Step::Done;
    }
    if (c < 0x20 || c > 0x3F || (!csi && c > 0x39)) {  // not a parameter or intermediate byte
      len = 0;
      return Step::Done;
    }
  }
  return Step::NeedMore;
}

void InputDecoder::Interpret(std::string_view seq, int64_t nowMs, std::vector<InputEvent>& out) {
  if (auto it = table_.find(std::string(seq)); it != table_.end()) {
    out.push_back(FromSpec(it->second));
    return;
  }
  const char final = seq.back();
  const bool csi = seq[1] == '[';
  std::string_view params = seq.substr(2, seq.size() - 3);
  KeySpec k;
  if (csi && !params.empty() && params[0] == '<') {
    if (auto ev = ParseSgrMouse(params.substr(1), final)) {
      ev->col = std::min(ev->col, cols_ - 1);  // never negative: reports count from 1
      ev->row = std::min(ev->row, rows_ - 1);
      clicks_.Stamp(*ev, nowMs);
      out.push_back(*ev);
    }
    return;
  }
  if (csi && params == "200" && final == '~') {
    pasting_ = true;
    paste_.clear();
    pasteChars_ = 0;
    return;
  }
  if (csi && seq.size() == 4 && seq[2] == '[') {
    if (final >= 'A' && final <= 'E') out.push_back(KeyEvent(FunctionKey(final - 'A' + 1), 0, 0));
    return;
  }
  if (csi ? CsiKey(params, final, k) : Ss3Key(params, final, k)) {
    out.push_back(FromSpec(k));
  }
  // An unknown sequence is swallowed whole: none of its bytes become keys.
}

InputDecoder::Step InputDecoder::DecodeEscape(size_t& pos, bool final, int64_t nowMs,
                                              std::vector<InputEvent>& out) {
  if (pos + 1 >= buf_.size()) {
    if (!final) return Step::NeedMore;
    out.push_back(KeyEvent(VK_ESC, 0, 0));
    ++pos;
    return Step::Done;
  }
  const auto next = static_cast<unsigned char>(buf_[pos + 1]);
  if (next == '[' || next == 'O') {
    size_t len = 0;
    const Step step = SequenceLength(pos, len);
    if (step == Step::TooLong) {
      discarding_ = true;  // none of its bytes become keys
      pos += 2;
      return Step::Done;
    }
    if (step == Step::NeedMore) {
      if (!final) return Step::NeedMore;
      len = 0;  // cut off: take the Esc alone and the rest as typed
    }
    if (len == 0) {
      out.push_back(KeyEvent(0, next, KC_ALT));  // Esc [ or Esc O typed by hand
      pos += 2;
      return Step::Done;
    }
    Interpret(std::string_view(buf_).substr(pos, len), nowMs, out);
    pos += len;
    return Step::Done;
  }
  if (next == 0x1B && pos + 2 < buf_.size() && buf_[pos + 2] == kEsc) {
    out.push_back(KeyEvent(VK_ESC, 0, 0));  // a run of Esc: the first is plain Esc
    ++pos;
    return Step::Done;
  }
  if (next == 0x1B) {
    // Esc followed by an escape sequence: that key with Alt (Esc F4 is Alt+F4). Esc Esc alone
    // is Alt+Esc.
    size_t inner = pos + 1;
    std::vector<InputEvent> keys;
    const Step step = DecodeEscape(inner, final, nowMs, keys);
    if (step == Step::NeedMore) return Step::NeedMore;
    for (InputEvent& ev : keys) {
      if (ev.kind == InputEvent::Kind::Key) ev.kc |= KC_ALT;
      out.push_back(ev);
    }
    pos = inner;
    return Step::Done;
  }
  if (next >= '0' && next <= '9') {
    out.push_back(KeyEvent(next == '0' ? VK_F10 : FunctionKey(next - '0'), 0, 0));
    pos += 2;
    return Step::Done;
  }
  if (next < 0x20 || next == 0x7F) {
    out.push_back(FromSpec(ControlKey(next), KC_ALT));
    pos += 2;
    return Step::Done;
  }
  size_t at = pos + 1;
  char32_t cp = 0;
  if (DecodeUtf8(at, final, cp) == Step::NeedMore) return Step::NeedMore;
  out.push_back(FromSpec(CharKey(cp), KC_ALT));
  pos = at;
  return Step::Done;
}

}  // namespace plat::term
