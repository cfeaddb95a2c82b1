# A held report naming a hostile directory (a title sequence, a switch to the alternate screen, a
# byte that is not UTF-8) is written out after exit in visible form: the pane's title and screen
# stay as the program left them. Redirected to a file, the same report keeps its bytes exactly.
source "$(dirname "$0")/lib.sh" "$1"

tree=$(make_fixture)
evil="evil"$'\e'"]2;PWNED"$'\a'$'\e'"[?1049h"$'\xff'"x"
# 21 levels of 200 characters: the deepest path is longer than the longest the scan reads.
long=$(printf 'd%.0s' $(seq 1 200))
deep=$long
for _ in $(seq 2 21); do deep="$deep/$long"; done
mkdir -p "$tree/$evil/$deep"
run() {
  start_talvero -- "$tree/$evil"
  wait_screen "path too long" || fail "no report of the directory too deep to read"
  keys Enter
  wait_screen_gone "path too long" || fail "the message box stayed"
  keys C-w
  wait_exit
  [ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS"
  expect_terminal_restored
}

run
tm display-message -p -t "$E2E_PANE" '#{pane_title}' | grep -q PWNED &&
  fail "the report's title sequence reached the terminal"
tm capture-pane -p -J -S - -t "$E2E_PANE" | tr -d '\n' |
  grep -qF 'evil^[]2;PWNED^G^[[?1049h\xFFx/'"$long" ||
  fail "the held report is not shown in visible form"
pass "a held report naming a hostile directory is written out visible"

E2E_REDIRECT=1 run
grep -qF "evil"$'\e'"]2;PWNED"$'\a'$'\e'"[?1049h"$'\xff'"x\\$long" "$E2E_TMP/stderr" ||
  fail "the report in the file is not the program's bytes: $(od -c "$E2E_TMP/stderr" | head)"
pass "the same report redirected to a file keeps its bytes"
