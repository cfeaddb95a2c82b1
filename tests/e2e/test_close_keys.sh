# Alt+F4 in both of its forms (Esc F4, and tmux's M-F4) and Ctrl+W close the window and end
# the program with status 0, leaving the terminal restored.
source "$(dirname "$0")/lib.sh" "$1"

tree=$(make_fixture)
for how in "Escape F4" "M-F4" "C-w"; do
  start_talvero -- "$tree"
  wait_title "$tree"
  keys $how
  wait_exit
  status=$EXIT_STATUS
  [ "$status" = 0 ] || fail "exit status $status after $how"
  expect_terminal_restored
  pass "$how closes the window and ends with status 0"
done
