# What the program writes to standard error while the desktop is up is held, and appears after
# the screen is given back, nothing lost: a refused rename (onto a name that exists) reports
# "DosMove of ... failed!" there.
source "$(dirname "$0")/lib.sh" "$1"

tree=$(make_fixture)
start_talvero -- "$tree"
wait_title "$tree"
wait_screen "alpha\.txt" || fail "no records"
# The records are ".", "..", alpha.txt, ...: go to alpha.txt and edit its name into beta.log.
keys Home
keys Down Down
keys F2
sleep 0.3
keys End
for i in $(seq 1 12); do keys BSpace; done
keys -l "beta.log"
keys Enter
wait_screen "failed" || fail "no report of the refused rename on the screen"
screen_text >"$E2E_TMP/during.txt"
[ -f "$tree/alpha.txt" ] && [ "$(cat "$tree/beta.log")" = two ] || fail "the refused rename lost a file"
keys Enter  # dismisses the message box
wait_screen_gone "failed" || fail "the message box stayed"
keys C-w
wait_exit
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS"
expect_terminal_restored
# (-J: the report has no line end of its own and may run on into the runner's next line)
tm capture-pane -p -J -t "$E2E_PANE" | grep -q "DosMove of .*alpha.txt.* to .*beta.log.* failed!" ||
  fail "the held report did not appear after exit"
pass "standard error held during the run and written after exit"
