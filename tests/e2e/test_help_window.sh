# F1, and Esc 1 for terminals that keep F1, open the help window on top of the directory window;
# Esc closes it, F1 too; the directory window keeps the keys afterwards (Ctrl+W ends the program).
source "$(dirname "$0")/lib.sh" "$1"

tree=$(make_fixture)
for how in "F1" "Escape 1"; do
  start_talvero -- "$tree"
  wait_title "$tree"
  keys $how
  wait_screen "Help: keys and mouse" || fail "$how opened no help window"
  wait_screen "On the desktop and its windows" || fail "the help window shows no keys"
  keys End
  wait_screen "Move a message box" || fail "End did not scroll to the last key"
  keys Escape
  wait_screen_gone "Help: keys and mouse" || fail "Esc did not close the help window"
  keys F1
  wait_screen "Help: keys and mouse" || fail "F1 did not open the help window again"
  keys F1
  wait_screen_gone "Help: keys and mouse" || fail "F1 did not close the help window"
  keys C-w
  wait_exit
  [ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS"
  expect_terminal_restored
  pass "$how opens the help window, Esc and F1 close it"
done
