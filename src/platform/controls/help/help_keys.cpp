/*
 * Keeps the key and mouse actions as constant tables of string pairs and gives them out through
 * one function. Each array holds the rows of one heading; kGroups joins a heading with a view of
 * its rows, and KeyGroups returns a view of kGroups. Everything is constexpr with static storage,
 * so it is ready before any code runs and the views stay valid until the program ends. Readers
 * walk groups and rows in array order, so moving a row here moves it in the help window and in the
 * manual page.
 */
#include "controls/help/help_keys.h"

namespace plat::help {
namespace {

// Texts are ASCII: they reach the terminal, the manual page and standard output as they are.
constexpr KeyRow kDesktop[] = {
    {"F1 (or Esc 1)",
     "Help: every key and mouse action; arrows, Page Up, Page Down, Home, End and the wheel "
     "scroll it, Esc or F1 closes it"},
    {"Alt+F4, Ctrl+W",
     "Close the active window (the window decides, e.g. waits for its scan); again, seconds "
     "later, on a window that has not closed: the desktop offers to end the program at once"},
    {"Ctrl+Q",
     "Quit: close every window, each as Ctrl+W closes it (a window still reading says CLOSING "
     "and goes when its scan ends); again, seconds later, while one has not closed: the desktop "
     "offers to end the program at once"},
    {"Alt+Space (or Esc Space), F10 (or Esc 0)",
     "System menu: Restore, Move, Size, Minimize, Maximize, Close, Window list"},
    {"F6, Alt+Esc (or Esc Esc)", "Next window"},
    {"F9 (or Esc 9)",
     "Window list: arrows, Enter switches, Delete closes, Ctrl+Q closes all, Esc leaves"},
    {"Arrows, Enter, Esc",
     "While moving or sizing a window from the system menu: move/size, keep, go back"},
    {"Mouse on a window's title / border",
     "Drag to move / size; double click maximizes or restores; [-] [v] [^] [=] buttons"},
    {"Esc then a digit", "F1..F9, Esc 0 is F10 (for terminals that keep F-keys for themselves)"},
    {"Esc then a key",
     "That key with Alt (Esc F4 is Alt+F4, Esc Space is Alt+Space); Esc alone answers after 25 ms"},
    {"Shift+F10, Menu key",
     "Context menu of the cursored record (Shift+F10 arrives as kf22 in xterm and tmux, kf20 on "
     "the Linux console)"},
    {"Ctrl+Z", "Suspend to the shell (the terminal is restored); fg brings the desktop back"},
    {"Mouse",
     "Button 1 selects and drags, button 2 (the right one) opens context menus, double click, "
     "wheel scrolls 3 rows a notch"},
    {"Mouse on a scroll bar",
     "Where there is more than fits (a list, a details pane, the window list, a tall menu, the "
     "help): a click in the trough pages, the thumb drags, the arrows at its ends step"},
    {"Paste (bracketed)",
     "Pasted text goes to the edit field only, as one edit (line ends dropped, at most 4,096 "
     "characters); elsewhere it is ignored"},
};

// Adjacent literals are joined without anything between them, so each piece of a broken text
// carries its own blank at the end; without it two words would run together. A text must hold no
// line break: WrapText breaks at blanks only, and the manual page escapes just the first character
// of a text. A long key list wraps: the first one here is 52 cells, so in a column of 28 it
// becomes "Up, Down, Left, Right, Page" and "Up, Page Down, Home, End".
constexpr KeyRow kContainer[] = {
    {"Up, Down, Left, Right, Page Up, Page Down, Home, End",
     "Move the cursor (Left/Right move across columns in the icon and flowed views)"},
    {"Shift+arrows, Shift+click", "Extend the selection"},
    {"Space", "Select the cursored record; the others stay selected"},
    {"Ctrl+Space, Ctrl+click", "Toggle the selection of the cursored / clicked record"},
    {"Letters, digits, any printable character",
     "Find as you type: the cursor goes to the next record whose name begins with what was typed "
     "(case ignored, wrapping round); a pause of a second, a cursor key or a click starts a new "
     "search; Backspace takes the last character off; Space (and + and - in the tree) keep their "
     "meaning at the start of a search"},
    {"Ctrl+arrows",
     "Move the cursor without changing the selection (plain arrows take the selection along), so "
     "Space can add further records"},
    {"Right or +, Left or -",
     "Tree view: expand, collapse (Left on a collapsed child goes to its parent); a click on the "
     "marker toggles"},
    {"Enter, double click", "Open a directory record in a new window (that record alone)"},
    {"Right click, Shift+F10, Menu key",
     "The context menu: at the pointer over a record or empty space, or beside the cursored "
     "record from the keyboard"},
    {"F2, Alt+click",
     "Rename the record on disk: edit its name in place, Enter renames, Esc leaves it as it was"},
    {"Wheel", "Scroll"},
    {"Left, Right; Ctrl+Shift+Left, Ctrl+Shift+Right",
     "Details view: scroll the pane of the names sideways; the pane of size, date and time"},
    {"Shift+wheel, drag the split bar",
     "Details view: scroll the pane under the pointer sideways; make the panes wider or narrower "
     "(Esc puts the bar back)"},
};

// Three controls share this group, so most descriptions begin with the control they are about. The
// same key may stand in several rows (Enter is in two, Space has one of its own for the message
// box), so a row cannot be found by its key alone.
constexpr KeyRow kMenusAndFields[] = {
    {"Up, Down, Home, End", "Menu: move the highlight"},
    {"Enter, the underlined letter",
     "Menu: choose (on View or Sort: choose its default, marked with a check)"},
    {"Right, Left", "Menu: open, close a submenu"},
    {"Esc", "Close the menu, cancel the edit, or dismiss the message box"},
    {"Left, Right, Home, End, Backspace, Delete", "Edit field: move and delete"},
    {"Alt+Backspace (Ctrl+Z outside a terminal)",
     "Edit field: undo (the terminal keeps Ctrl+Z for suspending)"},
    {"Enter", "Edit field: keep the new text; message box: OK"},
    {"Space", "Message box: OK"},
    {"Ctrl+arrows, drag the title", "Move a message box"},
};

// Each span takes its length from the array, so a new row needs no count changed, but a new array
// is shown only once it is entered here. The spans point at the arrays above and copy nothing.
constexpr KeyGroup kGroups[] = {
    {"On the desktop and its windows", kDesktop},
    {"In a directory window (the container)", kContainer},
    {"In menus, the edit field and message boxes", kMenusAndFields},
};

}  // namespace

// Returns a view, not a copy, so calling it again costs nothing; LayOutHelp does so twice for one
// layout. The data never changes, so any thread may read it without a lock.
std::span<const KeyGroup> KeyGroups() { return kGroups; }

}  // namespace plat::help
