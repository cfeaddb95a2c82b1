# The mouse as the terminal reports it (SGR reports, written into the pane as a terminal would):
# dragging the title bar moves the window, a double click on it maximizes the window, one notch
# of the wheel scrolls the records three rows.
source "$(dirname "$0")/lib.sh" "$1"

tree=$(make_fixture)
for i in $(seq -w 1 60); do : >"$tree/f$i"; done  # more records than the window shows
start_talvero -- "$tree"
wait_title "$tree"
[ "$(pane_flag mouse_sgr_flag)" = 1 ] || fail "SGR mouse reporting is off"
[ "$(pane_flag mouse_button_flag)" = 1 ] || fail "drag (button-motion) reporting is off"
row0=$(screen_text | grep -n "TALVERO \[" | head -1 | cut -d: -f1)
col0=$(screen_text | sed -n "${row0}p" | sed 's/TALVERO.*//' | wc -m)

# Press on the title and move 2 rows down and 3 columns right with the button held: the window
# following shows that the press took hold. Then on to 4 rows and 6 columns, and release there.
x=$((col0 + 8)) y=$row0
raw_keys $'\e[<0;'"$x;$y"'M'$'\e[<32;'"$((x + 3));$((y + 2))"'M'
wait_row $((row0 + 2)) "^ {3,}.*TALVERO \[" || fail "the press on the title did not start a move"
raw_keys $'\e[<32;'"$((x + 6));$((y + 4))"'M'
wait_row $((row0 + 4)) "^ {6,}.*TALVERO \[" || fail "dragging the title did not move the window"
raw_keys $'\e[<0;'"$((x + 6));$((y + 4))"'m'
row1=$(screen_text | grep -n "TALVERO \[" | head -1 | cut -d: -f1)
[ "$row1" = $((row0 + 4)) ] || fail "the title moved to row $row1, want $((row0 + 4))"
pass "dragging the title bar moves the window"

# Two quick clicks on the title: a double click maximizes (the frame fills the screen).
x=$((x + 6)) y=$row1
raw_keys $'\e[<0;'"$x;$y"'M'$'\e[<0;'"$x;$y"'m'$'\e[<0;'"$x;$y"'M'$'\e[<0;'"$x;$y"'m'
wait_screen "^\S.*TALVERO \[" || fail "a double click on the title did not maximize the window"
# The bottom row is the hint row's: the maximized frame ends right above it.
wait_row $((E2E_ROWS - 1)) "^└" || fail "the maximized frame does not reach the hint row"
pass "a double click on the title maximizes"

# The maximized window's records start on row 4 (title bar, container title, separator): ".",
# "..", "alpha.txt", "beta.log", ... One notch down shows "beta.log" there, one up "." again.
wait_row 4 "■ \.  " || fail "the first record is not on row 4"
raw_keys $'\e[<65;10;8M'
wait_row 4 "beta\.log" || fail "one notch of the wheel did not scroll three rows"
raw_keys $'\e[<64;10;8M'
wait_row 4 "■ \.  " || fail "one notch up did not scroll back"
pass "one notch of the wheel scrolls three rows"

keys C-w
wait_exit
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS"
expect_terminal_restored
