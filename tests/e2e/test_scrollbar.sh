# The container's scroll bar as the terminal reports the mouse: dragging the thumb to the bottom
# of the bar shows the last records, a click in the trough above it pages back up.
source "$(dirname "$0")/lib.sh" "$1"

tree=$(make_fixture)
for i in $(seq -w 1 60); do : >"$tree/f$i"; done  # more records than the window shows
start_talvero -- "$tree"
wait_title "$tree"
wait_screen "f01" || fail "the records are not shown"
wait_screen "▲" || fail "no scroll bar beside more records than fit"
text_pos "▲" || fail "no up arrow"
col=$TEXT_COL top=$TEXT_ROW
text_pos "▼" || fail "no down arrow"
[ "$TEXT_COL" = "$col" ] || fail "the arrows are not in one column ($col, $TEXT_COL)"
bottom=$TEXT_ROW
[ "$(screen_text | sed -n "$((top + 1))p" | cut -c1- | grep -c "█")" = 1 ] ||
  fail "the thumb is not at the top of the bar"
! screen_text | grep -q "f60" || fail "the last record shows before any scrolling"

# Press on the thumb, move to the last cell of the trough with the button held, release.
raw_keys $'\e[<0;'"$col;$((top + 1))"'M'$'\e[<32;'"$col;$((top + 5))"'M'
wait_screen "f[0-5][0-9]" || fail "the view went empty"
raw_keys $'\e[<32;'"$col;$((bottom - 1))"'M'$'\e[<0;'"$col;$((bottom - 1))"'m'
wait_screen "f60" || fail "dragging the thumb to the bottom did not show the last record"
! screen_text | grep -q "alpha\.txt" || fail "the first records still show after the drag"
pass "dragging the thumb scrolls to the end"

# A click in the trough just below the up arrow pages back towards the top.
raw_keys $'\e[<0;'"$col;$((top + 1))"'M'$'\e[<0;'"$col;$((top + 1))"'m'
wait_screen_gone "f60" || fail "a click in the trough did not page back"
pass "a click in the trough pages"

keys C-w
wait_exit
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS"
expect_terminal_restored
