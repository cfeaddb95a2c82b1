# The bottom row names the keys where the keys go and each hint is a click that gives its key:
# the container's hints, the window list opened and left by clicks on the row, the menu's hints
# while the context menu is open, and Ctrl+W Close clicked ends the program.
source "$(dirname "$0")/lib.sh" "$1"

tree=$(make_fixture)
start_talvero -- "$tree"
wait_title "$tree"
container_hints="^F1 Help  F2 Rename  Shift\+F10 Menu  Enter Open  F6 Next  F9 Windows  Ctrl\+W Close *$"
wait_row "$E2E_ROWS" "$container_hints" || fail "the bottom row does not show the container's keys"
pass "the bottom row shows the container's keys"

# A click on "F9 Windows" opens the window list; its keys show; "Esc Back" closes it again.
row_click() {
  text_pos "$1" || fail "no '$1' on the screen"
  [ "$TEXT_ROW" = "$E2E_ROWS" ] || fail "'$1' is not on the bottom row (row $TEXT_ROW)"
  raw_keys $'\e[<0;'"$((TEXT_COL + 1));$TEXT_ROW"'M'$'\e[<0;'"$((TEXT_COL + 1));$TEXT_ROW"'m'
}
row_click "F9 Windows"
wait_screen "Window list" || fail "a click on F9 Windows did not open the window list"
wait_row "$E2E_ROWS" "^Enter Switch  Delete Close window" || fail "no window list keys in the row"
row_click "Esc Back"
wait_screen_gone "Window list" || fail "a click on Esc Back did not close the window list"
wait_row "$E2E_ROWS" "$container_hints" || fail "the container's keys did not come back"
pass "clicks on the hint row open and close the window list"

# The context menu's keys while it is open (Shift+F10 clicked), Esc Close clicked closes it.
row_click "Shift+F10 Menu"
wait_screen "Sort" || fail "a click on Shift+F10 Menu did not open the context menu"
wait_row "$E2E_ROWS" "^Enter Choose  Esc Close  Down Next  Up Previous *$" || fail "no menu keys"
row_click "Esc Close"
wait_screen_gone "Sort" || fail "a click on Esc Close did not close the menu"
pass "the menu's keys show while it is open and are clicked"

row_click "Ctrl+W Close"
wait_exit
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS"
expect_terminal_restored
pass "a click on Ctrl+W Close ends the program"
