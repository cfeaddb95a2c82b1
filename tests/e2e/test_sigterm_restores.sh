# SIGTERM while the desktop is up: the program dies by it, and the terminal is restored (no
# alternate screen, no mouse reporting, a cooked tty).
source "$(dirname "$0")/lib.sh" "$1"

tree=$(make_fixture)
start_talvero -- "$tree"
wait_title "$tree"
pid=$(talvero_pid)
[ -n "$pid" ] || fail "no pid"
kill -TERM "$pid"
wait_exit
status=$EXIT_STATUS
[ "$status" = 143 ] || fail "exit status $status after SIGTERM (want 143)"
expect_terminal_restored
pass "SIGTERM restores the terminal"
