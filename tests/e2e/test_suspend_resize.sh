# Ctrl+Z gives the terminal back to the shell and stops the program; fg brings the desktop back
# whole. Resizing the terminal resizes the desktop.
source "$(dirname "$0")/lib.sh" "$1"

tree=$(make_fixture)
E2E_JOB_CONTROL=1 start_talvero -- "$tree"
wait_title "$tree"
keys C-z
wait_screen "TALVERO-STOPPED=148" || fail "Ctrl+Z did not stop the program"
[ "$(pane_flag alternate_on)" = 0 ] || fail "the alternate screen is still on while stopped"
[ "$(pane_flag mouse_any_flag)" = 0 ] || fail "mouse reporting is still on while stopped"
for i in $(seq 1 100); do [ -s "$E2E_TMP/stty-stopped.txt" ] && break; sleep 0.05; done
grep -Eq "(^| )icanon( |$)" "$E2E_TMP/stty-stopped.txt" || fail "the shell got a raw terminal"
pass "Ctrl+Z restores the terminal and stops"

touch "$E2E_TMP/go"
wait_title "$tree"
[ "$(pane_flag alternate_on)" = 1 ] || fail "fg did not bring back the alternate screen"
[ "$(pane_flag mouse_any_flag)" = 1 ] || fail "fg did not turn mouse reporting on again"
wait_screen "alpha\.txt" || fail "fg did not redraw the records"
pass "fg brings the desktop back"

tm resize-window -t e2e -x 100 -y 30
# The desktop is composed again at the new size: the title on top, nothing wider than the pane.
resized=0
for i in $(seq 1 200); do
  if screen_text | head -1 | grep -q "TALVERO \[" && ! screen_text | grep -Eq "^.{101}"; then
    resized=1
    break
  fi
  sleep 0.05
done
[ "$resized" = 1 ] || fail "the desktop did not follow the new size"
[ "$(screen_text | wc -l)" -le 30 ] || fail "more rows than the new size"
tm resize-window -t e2e -x 120 -y 40
wait_screen "alpha\.txt" || fail "no records after growing again"
pass "the desktop follows the terminal's size"

keys C-w
wait_exit
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS"
expect_terminal_restored
