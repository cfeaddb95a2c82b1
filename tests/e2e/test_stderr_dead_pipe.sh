# Standard error to a pipe nobody reads (`talvero DIR 2>&1 | true`): the report of a directory too
# deep to read fails to be written, and the program goes on (a SIGPIPE would kill it with the
# terminal raw).
source "$(dirname "$0")/lib.sh" "$1"

tree=$(make_fixture)
# 21 levels of 200 characters: the deepest path is longer than the longest the scan reads.
long=$(printf 'd%.0s' $(seq 1 200))
deep=$long
for _ in $(seq 2 21); do deep="$deep/$long"; done
mkdir -p "$tree/$deep"
E2E_DEAD_PIPE=1 start_talvero -- "$tree"
wait_screen "path too long" || fail "no report of the directory too deep to read"
keys Enter
wait_screen_gone "path too long" || fail "the message box stayed"
wait_title "$tree"
keys C-w
wait_exit
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS (141: killed by SIGPIPE)"
expect_terminal_restored
pass "a report to a pipe nobody reads fails and the program goes on"
