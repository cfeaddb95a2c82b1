# What the program writes to standard error while the desktop is up is held, and appears after
# the screen is given back, nothing lost: a directory too deep for the search pattern is reported
# (its path on standard error, "1 path too long" in the box at the end of the scan). Held in a
# temporary file, and, where none can be made (TMPDIR is not a directory), in memory: never over
# the desktop.
source "$(dirname "$0")/lib.sh" "$1"

tree=$(make_fixture)
# 21 levels of 200 characters: the deepest path is longer than the longest the scan reads.
long=$(printf 'd%.0s' $(seq 1 200))
deep=$long
for _ in $(seq 2 21); do deep="$deep/$long"; done
mkdir -p "$tree/$deep"
run() {
  start_talvero "$@" -- "$tree"
  wait_screen "path too long" || fail "no report of the directory too deep to read"
  screen_text | grep -q "ProcessDirectory 1 path too long" || fail "the report is not on the screen"
  keys Enter  # dismisses the message box
  wait_screen_gone "path too long" || fail "the message box stayed"
  wait_title "$tree"
  keys C-w
  wait_exit
  [ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS"
  expect_terminal_restored
  # (-J: the report has no line end of its own and may run on into the runner's next line)
  # The path reads as the desktop draws it: no drive, "/" between its parts.
  tm capture-pane -p -J -S - -t "$E2E_PANE" | tr -d '\n' |
    grep -q "ProcessDirectory path too long, not read: $tree/$long/$long" ||
    fail "the held report did not appear after exit, its path as the host writes it"
}

run
pass "standard error held during the run and written after exit"
run TMPDIR=/dev/null
pass "without a temporary file, standard error held in memory and written after exit"
