# Find as you type in a real terminal: letters typed in a directory window move the cursor to the
# record whose name begins with them (case ignored), so Enter opens a window on it; Enter ends
# that search, so the next letter starts a new one. Ctrl+Q then closes every window and the
# program ends with status 0.
source "$(dirname "$0")/lib.sh" "$1"

tree=$(make_fixture)
start_talvero -- "$tree"
wait_title "$tree"
wait_screen "src" || fail "no records"

keys D o Enter
wait_screen "TALVERO \[.*docs\]" || fail "D o and Enter opened no window on docs"
wait_screen "readme\.md" || fail "docs shows no records"
pass "D o finds docs"

keys d e Enter
wait_screen "TALVERO \[.*deep\]" || fail "d e and Enter in docs opened no window on deep"
wait_screen "notes\.txt" || fail "deep shows no records"
pass "d e finds deep"

keys C-q
wait_exit
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS after Ctrl+Q"
expect_terminal_restored
pass "Ctrl+Q closes all three windows and ends the program with status 0"
