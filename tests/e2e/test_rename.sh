# Renaming in place as a user does it: F2 on the cursored record, the name edited, Enter; F2
# and Esc (nothing renamed); an Alt+click on another name, the name edited, Enter. The entries
# are renamed on disk and the window shows the new names.
source "$(dirname "$0")/lib.sh" "$1"

tree=$(make_fixture)
start_talvero -- "$tree"
wait_title "$tree"

# The cursor starts on "."; alpha.txt is two records further down.
keys Down Down F2
wait_cursor || fail "F2 opened no edit field"
keys End BSpace BSpace BSpace
keys -l "md"
wait_screen 'alpha\.md' || fail "the edit field does not show the typed name"
keys Enter
for i in $(seq 1 100); do [ -e "$tree/alpha.md" ] && break; sleep 0.05; done
[ -e "$tree/alpha.md" ] || fail "alpha.txt was not renamed to alpha.md on disk"
[ ! -e "$tree/alpha.txt" ] || fail "alpha.txt is still on disk"
wait_screen 'alpha\.md' || fail "the window does not show alpha.md"
screen_text | grep -q 'alpha\.txt' && fail "the window still shows alpha.txt"
pass "F2, the edited name and Enter rename the file on disk and in the window"

# F2 again on alpha.md: Esc renames nothing.
keys F2
wait_cursor || fail "F2 opened no edit field on alpha.md"
keys Home
keys -l "new-"
wait_screen 'new-alpha\.md' || fail "F2 did not start an edit of alpha.md"
keys Escape
wait_screen_gone 'new-alpha\.md' || fail "Esc did not end the edit"
wait_cursor 0 || fail "the cursor stayed after Esc"
[ -e "$tree/alpha.md" ] || fail "Esc renamed alpha.md"
pass "Esc renames nothing"

# Alt+click on beta.log (an SGR mouse report with the Alt bit), the name edited, Enter.
row=$(screen_text | grep -n 'beta\.log' | head -1 | cut -d: -f1)
[ -n "$row" ] || fail "beta.log is not shown"
col=$(screen_text | sed -n "${row}p" | sed 's/beta\.log.*//' | wc -m)
raw_keys $'\e[<8;'"$col;$row"'M'$'\e[<8;'"$col;$row"'m'
wait_cursor || fail "Alt+click opened no edit field"
keys Home
keys -l "new-"
wait_screen 'new-beta\.log' || fail "Alt+click did not start an edit of beta.log"
keys Enter
for i in $(seq 1 100); do [ -e "$tree/new-beta.log" ] && break; sleep 0.05; done
[ -e "$tree/new-beta.log" ] || fail "beta.log was not renamed to new-beta.log on disk"
[ ! -e "$tree/beta.log" ] || fail "beta.log is still on disk"
wait_screen 'new-beta\.log' || fail "the window does not show new-beta.log"
pass "Alt+click, the edited name and Enter rename the file"

keys C-w
wait_exit
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS"
expect_terminal_restored
