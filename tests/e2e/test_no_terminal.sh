# Without a controlling terminal, or with a TERM that names no usable terminal, the desktop
# cannot open: one plain line says why, WinInitialize fails and the program takes its start-up
# failure path (it reports "WinInitialize failed!" and, as always, ends with status 0), and
# nothing is left behind on the terminal.
source "$(dirname "$0")/lib.sh" "$1"

tree=$(make_fixture)
command -v setsid >/dev/null || { echo "SKIP: setsid is not installed"; exit 0; }
setsid -w "$TALVERO" "$tree" </dev/null >"$E2E_TMP/out" 2>"$E2E_TMP/err"
status=$?
[ "$status" = 0 ] || fail "exit status $status without a terminal"
head -1 "$E2E_TMP/err" | grep -q "controlling terminal" ||
  fail "the first line does not say why: $(cat "$E2E_TMP/err")"
grep -q "WinInitialize failed!" "$E2E_TMP/err" || fail "no start-up failure report"
[ ! -s "$E2E_TMP/out" ] || fail "wrote to standard output: $(od -c "$E2E_TMP/out" | head)"
pass "no controlling terminal: '$(head -1 "$E2E_TMP/err")'"

start_talvero TERM=no-such-terminal -- "$tree"
wait_exit
screen_text | grep -q "TERM" || fail "no reason mentioning TERM on the screen"
screen_text | grep -q "WinInitialize failed!" || fail "no start-up failure report"
expect_terminal_restored
pass "unknown TERM: the reason is shown and the terminal untouched"
