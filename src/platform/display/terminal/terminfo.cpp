// Reading terminfo. ncurses' <term.h> defines a macro for every capability name, so it is kept
// to this one file. setupterm() sets ncurses' current terminal, a process-wide value: only the
// display thread's Open calls it, and only one desktop is open at a time.
#include <curses.h>
#include <term.h>
// <term.h> names capabilities by macros; this one would hide TermCaps::bell.
#undef bell

#include <string>

#include "display/terminal/caps.h"

namespace plat::term {

namespace {

std::string Str(const char* capname) {
  char* s = tigetstr(const_cast<char*>(capname));
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  return s;
}

std::string Param1(const std::string& cap, int a) {
  if (cap.empty()) return {};
  const char* s = tiparm(cap.c_str(), a);
  return s ? s : "";
}

const char* const kKeyCaps[] = {
    "kcuu1", "kcud1", "kcub1", "kcuf1", "khome", "kend", "kpp",  "knp",  "kdch1", "kich1", "kLFT",
    "kRIT",  "kUP",   "kDN",   "kbs",   "kcbt",  "kent", "kf1",  "kf2",  "kf3",   "kf4",   "kf5",
    "kf6",   "kf7",   "kf8",   "kf9",   "kf10",  "kf11", "kf12", "kf13", "kf14",  "kf15",  "kf16",
    "kf17",  "kf18",  "kf19",  "kf20",  "kf21",  "kf22", "kf23", "kf24", "kHOM",  "kEND",
};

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
  caps.cursorTo = [cup](int row, int col) {
    const char* s = tiparm(cup.c_str(), row, col);
    return std::string(s ? s : "");
  };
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
  caps.reset = Str("sgr0");
  caps.bold = Str("bold");
  caps.underline = Str("smul");
  caps.reverse = Str("rev");
  caps.dim = Str("dim");
  caps.hideCursor = Str("civis");
  caps.showCursor = Str("cnorm");
  caps.enterAltScreen = Str("smcup");
  caps.exitAltScreen = Str("rmcup");
  caps.keypadOn = Str("smkx");
  caps.keypadOff = Str("rmkx");
  caps.clearScreen = Str("clear");
  caps.bell = Str("bel");
  if (caps.bell.empty()) caps.bell.assign(1, '\a');
  for (const char* name : kKeyCaps) {
    std::string seq = Str(name);
    if (!seq.empty()) caps.keys.emplace_back(name, std::move(seq));
  }
  return true;
}

void ReleaseTermCaps() {
  if (cur_term != nullptr) del_curterm(cur_term);
  cur_term = nullptr;
}

}  // namespace plat::term
