# With standard output and standard error redirected to files the desktop still opens on the
# controlling terminal, and nothing of the screen goes to standard output.
source "$(dirname "$0")/lib.sh" "$1"

tree=$(make_fixture)
E2E_REDIRECT=1 start_talvero -- "$tree"
wait_title "$tree"
wait_screen "alpha\.txt" || fail "no records"
keys C-w
wait_exit
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS"
expect_terminal_restored
[ -e "$E2E_TMP/stdout" ] || fail "the redirection did not happen"
[ ! -s "$E2E_TMP/stdout" ] || fail "the screen went to standard output: $(head -c 200 "$E2E_TMP/stdout" | od -c | head -3)"
pass "the desktop opens on the terminal with standard output and error redirected"
