# The context menu as a user works it: a right click over a directory and over a file, Shift+F10
# on the cursored record, a view chosen from the menu, a new window from it, and Other Window.
source "$(dirname "$0")/lib.sh" "$1"

tree=$(make_fixture)
start_talvero -- "$tree"
wait_title "$tree"
wait_screen "src" || fail "no records"

# A right click over a directory: the menu with Create New Window at the pointer, the record in
# brackets (the menu's corner covers the rest of it).
click_text "docs" right last
wait_screen "Create New Window" || fail "no menu with Create New Window after a right click on docs"
screen_text | grep -q "View" || fail "the menu lacks View"
screen_text | grep -q "Sort" || fail "the menu lacks Sort"
wait_screen "\[doc┌" || fail "docs is not shown with source emphasis"
! screen_text | grep -q "Other Window" || fail "Other Window is offered with no other window open"
! screen_text | grep -q "Arrange" || fail "Arrange is offered in the tree view"
keys Escape
wait_screen_gone "Create New Window" || fail "Esc did not close the menu"
wait_screen_gone "\[docs" || fail "the emphasis stayed after the menu ended"
pass "right click over a directory"

# Over a file: no Create New Window.
click_text "beta.log" right last
wait_screen "\[beta.lo┌" || fail "no menu over beta.log"
! screen_text | grep -q "Create New Window" || fail "Create New Window offered over a file"
keys Escape
wait_screen_gone "\[beta.lo" || fail "Esc did not close the menu over beta.log"
pass "right click over a file"

# Shift+F10 on the cursored record (a click puts the cursor on src), then Details from the
# View submenu by keys: Down to View, Right into it, d.
click_text "src"
keys S-F10
wait_screen "\[src\]" || fail "Shift+F10 opened no menu on the cursored record"
wait_screen "Create New Window" || fail "the keyboard menu over src lacks Create New Window"
keys Down Right
wait_screen "Details" || fail "the View submenu did not open"
keys d
wait_screen "Detail view - " || fail "Details chosen from the menu did not switch the view"
wait_screen "File Name" || fail "the details view shows no column headings"
pass "Shift+F10, and a view switch chosen from the menu"

# The View item itself chooses its default, the icon view.
keys S-F10
wait_screen "\[src\]" || fail "no menu in the details view"
keys v
wait_screen "Icon view - " || fail "choosing View did not give the icon view"
keys S-F10
wait_screen "Arrange" || fail "the icon view's menu lacks Arrange"
keys Escape
wait_screen_gone "Arrange" || fail "Esc did not close the menu in the icon view"
pass "the View cascade's default, and Arrange in the icon view"

# Create New Window over src, then the first window again through Other Window.
keys S-F10
wait_screen "Create New Window" || fail "no menu for Create New Window"
keys c
wait_screen "TALVERO \[.*src\]" || fail "Create New Window opened no window on src"
wait_screen "Tree/icon view - .*src" || fail "the new window is not in the tree/icon view"
click_text "main.c" right
wait_screen "Other Window" || fail "no Other Window with two windows open"
keys o
wait_screen "│ *$tree *│" || fail "Other Window does not list the first window's directory"
keys Enter
wait_row 1 "TALVERO \[$tree\]" || fail "Other Window did not bring the first window forward"
pass "Create New Window and Other Window"

keys C-w
wait_screen_gone "TALVERO \[$tree\]" || fail "Ctrl+W did not close the first window"
keys C-w
wait_exit
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS"
expect_terminal_restored
