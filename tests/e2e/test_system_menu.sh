# The system menu opens from the keyboard (Esc Space, and Alt+Space as tmux sends it) and Esc
# closes it again.
source "$(dirname "$0")/lib.sh" "$1"

tree=$(make_fixture)
start_talvero -- "$tree"
wait_title "$tree"

for how in "Escape Space" "M-Space"; do
  keys $how
  wait_screen "Close" || fail "no system menu after $how"
  wait_screen "Window list" || fail "the system menu lacks its items after $how"
  keys Escape
  wait_screen_gone "Window list" || fail "Esc did not close the system menu opened by $how"
  pass "system menu by $how, closed by Esc"
done

keys C-w
wait_exit
status=$EXIT_STATUS
[ "$status" = 0 ] || fail "exit status $status"
