/*
 * Turns a style, a caption, a text and a screen size into a finished box layout measured in cells.
 * LayOutMessageBox drives the work: the buttons and caption set the least width, the text is
 * wrapped within the limits, cut to the screen's height, and the button row is centred under it.
 * Widths come from TextCells rather than byte counts, and nothing is kept between calls.
 */
#include "controls/msgbox/msgbox_layout.h"

#include <algorithm>

#include "display/surface.h"
#include "display/utf8.h"

namespace plat {

namespace {

constexpr int kMaxTextCols = 60;
constexpr int kButtonGap = 2;

int ButtonCells(const MsgBoxButton& b) { return TextCells(b.label) + 4; }  // "[ OK ]"

// The longest prefix of `word`, in whole units, that fits `width` cells (at least one unit).
size_t FittingPrefix(std::string_view word, int width) {
  // The first unit is taken even when it is wider than `width`, so the splitting loop in WrapText
  // always moves forward.
  size_t end = utf8::Next(word, 0);
  while (end < word.size()) {
    const size_t next = utf8::Next(word, end);
    if (TextCells(word.substr(0, next)) > width) break;
    end = next;
  }
  return end;
}

}  // namespace

std::vector<MsgBoxButton> ButtonsForStyle(ULONG style) {
  const MsgBoxButton ok{"OK", MBID_OK, U'o'};
  const MsgBoxButton cancel{"Cancel", MBID_CANCEL, U'c'};
  const MsgBoxButton retry{"Retry", MBID_RETRY, U'r'};
  const MsgBoxButton abort{"Abort", MBID_ABORT, U'a'};
  const MsgBoxButton ignore{"Ignore", MBID_IGNORE, U'i'};
  const MsgBoxButton yes{"Yes", MBID_YES, U'y'};
  const MsgBoxButton no{"No", MBID_NO, U'n'};
  const MsgBoxButton enter{"Enter", MBID_ENTER, U'e'};
  switch (style & 0x000F) {
    case MB_OKCANCEL:
      return {ok, cancel};
    case MB_RETRYCANCEL:
      return {retry, cancel};
    case MB_ABORTRETRYIGNORE:
      return {abort, retry, ignore};
    case MB_YESNO:
      return {yes, no};
    case MB_YESNOCANCEL:
      return {yes, no, cancel};
    case MB_CANCEL:
      return {cancel};
    case MB_ENTER:
      return {enter};
    case MB_ENTERCANCEL:
      return {enter, cancel};
    // An unlisted style still gets one button, so the list is never empty and callers may divide
    // by its size.
    default:
      return {ok};
  }
}

int DefaultButton(ULONG style, size_t count) {
  int index = 0;
  if (style & MB_DEFBUTTON3) {
    index = 2;
  } else if (style & MB_DEFBUTTON2) {
    index = 1;
  }
  // With two buttons, MB_DEFBUTTON3 gives min(2, 1) = 1, the last button.
  return std::min(index, static_cast<int>(count) - 1);
}

int EscapeButton(const std::vector<MsgBoxButton>& buttons) {
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (buttons[i].id == MBID_CANCEL) return static_cast<int>(i);
  }
  return buttons.size() == 1 ? 0 : -1;
}

std::vector<std::string> WrapText(std::string_view text, int width) {
  width = std::max(width, 1);
  std::vector<std::string> lines;
  std::string line;
  size_t pos = 0;
  while (pos < text.size()) {
    if (text[pos] == ' ') {
      ++pos;
      continue;
    }
    size_t end = text.find(' ', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view word = text.substr(pos, end - pos);
    pos = end;
    const std::string joined = line.empty() ? std::string(word) : line + " " + std::string(word);
    if (TextCells(joined) <= width) {
      line = joined;
      continue;
    }
    // The word does not fit behind the current line, so that line is finished; at width 10, "alpha
    // beta gamma" becomes "alpha beta" and "gamma".
    if (!line.empty()) lines.push_back(std::move(line));
    line.clear();
    while (TextCells(word) > width) {
      const size_t cut = FittingPrefix(word, width);
      lines.emplace_back(word.substr(0, cut));
      word.remove_prefix(cut);
    }
    // The rest of a split word opens the next line and later words may join it: at width 4,
    // "abcdefghij" leaves "ij" here.
    line = std::string(word);
  }
  // Empty text still yields one empty line, which the layout relies on when it takes the last
  // line.
  if (!line.empty() || lines.empty()) lines.push_back(std::move(line));
  return lines;
}

MsgBoxLayout LayOutMessageBox(std::string_view caption, std::string_view text, ULONG style,
                              int screenCols, int screenRows) {
  MsgBoxLayout l;
  l.buttons = ButtonsForStyle(style);
  // Starting one gap below zero cancels the gap added after the last button: OK and Cancel give -2
  // + 8 + 12 = 18.
  int buttonsCells = -kButtonGap;
  for (const MsgBoxButton& b : l.buttons) buttonsCells += ButtonCells(b) + kButtonGap;

  const int maxCols = std::max(std::min(kMaxTextCols, screenCols - 6), 10);
  // Capped at maxCols because std::clamp below needs its lower bound not to exceed the upper.
  const int minCols = std::min(std::max({buttonsCells, TextCells(caption) + 2, 16}), maxCols);
  l.textCols = std::clamp(TextCells(text), minCols, maxCols);
  l.lines = WrapText(text, l.textCols);
  int widest = 0;
  for (const std::string& line : l.lines) widest = std::max(widest, TextCells(line));
  // Wrapping at spaces may leave every line short of the limit, so the box shrinks to the widest
  // one.
  l.textCols = std::max(minCols, widest);

  // Title, blank, text, blank, buttons, bottom border.
  const int maxLines = std::max(screenRows - 7, 1);
  // On 25 rows up to 18 lines stay, making a box of 23 rows.
  if (static_cast<int>(l.lines.size()) > maxLines) {
    l.lines.resize(static_cast<size_t>(maxLines));
    std::string& last = l.lines.back();  // the cut is shown
    while (!last.empty() && TextCells(last + "...") > l.textCols) {
      last.erase(utf8::Prev(last, last.size()));
    }
    last += "...";
  }
  l.cols = l.textCols + 4;
  l.rows = static_cast<int>(l.lines.size()) + 5;
  l.buttonsRow = l.rows - 2;
  // For OK and Cancel in a 22-cell box, the buttons start at columns 2 and 10.
  int col = (l.cols - buttonsCells) / 2;
  for (const MsgBoxButton& b : l.buttons) {
    l.buttonCols.push_back(col);
    l.buttonWidths.push_back(ButtonCells(b));
    col += ButtonCells(b) + kButtonGap;
  }
  return l;
}

}  // namespace plat
