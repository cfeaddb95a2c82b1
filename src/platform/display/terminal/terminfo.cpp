// Reading terminfo. ncurses' <term.h> defines a macro for every capability name, so it is kept
// to this one file. setupterm() sets ncurses' current terminal, a process-wide value: only the
// display thread's Open calls it, and only one desktop is open at a time.
//
// Every string that is written to the terminal goes through tputs first: terminfo entries carry
// padding such as "$<5>" (vt100, vt102), which is an instruction to the sender, never text for
// the screen. tputs turns it into what terminfo says the terminal needs: pad characters (NULs,
// which terminals ignore) for the time the delay takes at the terminal's speed, the same bytes
// `tput` writes. Key capabilities are sequences the terminal sends; they are matched as they
// are.
#include <curses.h>
#include <term.h>
// <term.h> names capabilities by macros; this one would hide TermCaps::bell.
#undef bell

#include <string>

#include "display/terminal/caps.h"

namespace plat::term {

namespace {

// The capability as terminfo holds it, padding included: for keys, and for parameters.
std::string Str(const char* capname) {
  char* s = tigetstr(const_cast<char*>(capname));
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  return s;
}

// Where tputs puts its bytes. Its output function takes no context, so the target travels in a
// thread-local: each thread pads into its own buffer, one string at a time (in practice only
// the display thread, which owns the terminal).
thread_local std::string* t_padTarget = nullptr;

int AppendPadded(int ch) {
  t_padTarget->push_back(static_cast<char>(ch));
  return ch;
}

// What goes to the terminal for `cap`: its padding processed by terminfo itself (told that one
// line is affected: a delay given per affected line, which few entries use, is paid once).
std::string Padded(const char* cap) {
  std::string out;
  if (cap == nullptr || *cap == '\0') return out;
  t_padTarget = &out;
  tputs(cap, 1, AppendPadded);
  t_padTarget = nullptr;
  return out;
}

// A capability without parameters, ready to be written.
std::string Out(const char* capname) { return Padded(Str(capname).c_str()); }

std::string Param1(const std::string& cap, int a) {
  if (cap.empty()) return {};
  return Padded(tiparm(cap.c_str(), a));
}

// TERM as it may be shown in a message: control bytes and non-ASCII become '?'.
std::string Shown(const std::string& term) {
  std::string s = term.substr(0, 64);
  for (char& c : s) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
  }
  return s;
}

}  // namespace

bool LoadTermCaps(const std::string& term, int fd, TermCaps& caps, std::string& why) {
  if (term.empty()) {
    why = "TERM is not set, so the kind of terminal is unknown";
    return false;
  }
  int err = 0;
  if (setupterm(term.c_str(), fd, &err) != OK) {
    ReleaseTermCaps();
    why = "the terminal type '" + Shown(term) + "' (TERM) is not known to terminfo";
    return false;
  }
  caps = TermCaps{};
  caps.name = term;
  const std::string cup = Str("cup");
  if (cup.empty() || tigetflag(const_cast<char*>("hc")) > 0) {
    ReleaseTermCaps();
    why = "the terminal type '" + Shown(term) + "' (TERM) cannot address the cursor";
    return false;
  }
  if (cup == kAnsiCup) {
    caps.cursorTo = AnsiCursorTo;  // no padding, nothing for tputs to do
  } else {
    caps.cursorTo = [cup](int row, int col) { return Padded(tiparm(cup.c_str(), row, col)); };
  }
  caps.colours = tigetnum(const_cast<char*>("colors"));
  if (caps.colours < 0) caps.colours = 0;
  caps.eatNewlineGlitch = tigetflag(const_cast<char*>("xenl")) > 0;
  const std::string setaf = Str("setaf");
  const std::string setab = Str("setab");
  const int n = caps.colours > 256 ? 256 : caps.colours;
  for (int i = 0; i < n && !setaf.empty() && !setab.empty(); ++i) {
    caps.fg[i] = Param1(setaf, i);
    caps.bg[i] = Param1(setab, i);
  }
  if (setaf.empty() || setab.empty()) caps.colours = 0;
  for (const StringCap& cap : kStringCaps) {
    std::string& field = caps.*cap.field;
    field = cap.terminfo ? Out(cap.terminfo) : std::string();
    if (field.empty()) field = cap.fallback;
  }
  for (const KeyCap& key : kKeyCaps) {
    std::string seq = Str(key.terminfo);
    if (!seq.empty()) caps.keys.emplace_back(key.terminfo, std::move(seq));
  }
  return true;
}

void ReleaseTermCaps() {
  if (cur_term != nullptr) del_curterm(cur_term);
  cur_term = nullptr;
}

}  // namespace plat::term
