# A file name holding an escape sequence shows a placeholder; none of its bytes reach the
# terminal (the pane's colours and title stay as they were).
source "$(dirname "$0")/lib.sh" "$1"

tree=$(make_fixture)
touch "$tree/日本語.txt" "$tree/evil"$'\e'"]2;PWNED"$'\a'"x" "$tree/red"$'\e'"[41mzone"
start_talvero -- "$tree"
wait_title "$tree"
wait_screen 'evil\^\[' || fail "no placeholder for the escape character in 'evil...'"
wait_screen 'red\^\[\[41mzone' || fail "no placeholder for the escape character in 'red...'"
tm display-message -p -t "$E2E_PANE" '#{pane_title}' | grep -q PWNED &&
  fail "the name's escape sequence reached the terminal (pane title changed)"
# The screen with its attributes: no red background from the name anywhere.
tm capture-pane -e -p -t "$E2E_PANE" | grep -F "zone" | grep -q $'\e\\[41m' &&
  fail "the name's colour sequence reached the terminal"
wait_screen '日本語\.txt' || fail "the UTF-8 name with wide characters is not shown as it is"
pass "escape characters in names show as placeholders; UTF-8 names as they are"
keys C-w
wait_exit
status=$EXIT_STATUS
[ "$status" = 0 ] || fail "exit status $status"
