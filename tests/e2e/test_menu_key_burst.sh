# Two menu keys typed ahead, sent to the terminal in one write: whichever menu is open at the end
# (the second key's, or the first key's when the second reached that menu), one Esc ends it and
# the keyboard works on (F9 opens the window list, Ctrl+W closes).
source "$(dirname "$0")/lib.sh" "$1"

tree=$(make_fixture)
start_talvero -- "$tree"
wait_title "$tree"
wait_screen "src" || fail "no records"

# "Window list" is an item of the system menu, "Sort" one of the context menu.
menus="Window list|Sort"
for pair in "F10 F10" "M-Space M-Space" "F10 M-Space" "S-F10 S-F10" "F10 S-F10" "S-F10 F10"; do
  keys $pair
  wait_screen "$menus" || fail "no menu after $pair"
  keys Escape
  wait_screen_gone "$menus" || fail "Esc did not end the menu after $pair"
  keys F9
  wait_screen "Window list" || fail "F9 was lost after $pair and Esc"
  keys Escape
  wait_screen_gone "Window list" || fail "Esc did not close the window list after $pair"
  pass "$pair, Esc: the keyboard still works"
done

keys C-w
wait_exit
status=$EXIT_STATUS
[ "$status" = 0 ] || fail "exit status $status"
