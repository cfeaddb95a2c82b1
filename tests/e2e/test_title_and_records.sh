# The desktop opens on the fixture tree: the title once the fill ends, the records, and Ctrl+W
# ends the program with status 0 and the terminal as it was.
source "$(dirname "$0")/lib.sh" "$1"

tree=$(make_fixture)
start_talvero -- "$tree"
wait_title "$tree"
[ "$(pane_flag alternate_on)" = 1 ] || fail "the desktop is not on the alternate screen"
[ "$(pane_flag mouse_any_flag)" = 1 ] || fail "mouse reporting is off"
for name in alpha.txt beta.log docs src; do
  wait_screen "$name" || fail "record $name not shown"
done
screen_text | head -1 | grep -q "TALVERO" || fail "the title bar is not on the top row"
pass "title and records"

keys C-w
wait_exit
status=$EXIT_STATUS
[ "$status" = 0 ] || fail "exit status $status after Ctrl+W"
expect_terminal_restored
pass "Ctrl+W ends the program with status 0 and the terminal restored"
