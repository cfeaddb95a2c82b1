# Keys typed ahead while the program is stopped (SIGSTOP, then SIGCONT): the program reads them
# all at once, and each still does what it does typed slowly. F2, a new name and Enter rename;
# two Ctrl+W with three windows close two, each the window active by then.
source "$(dirname "$0")/lib.sh" "$1"

tree=$(make_fixture)
start_talvero -- "$tree"
wait_title "$tree"
wait_screen "src" || fail "no records"
pid=$(talvero_pid)
[ -n "$pid" ] || fail "no process id"

# Typed while stopped: keys the terminal holds until the program reads again.
typed_while_stopped() {
  kill -STOP "$pid"
  keys "$@"
  kill -CONT "$pid"
}

# The cursor starts on "."; alpha.txt is two records further down.
typed_while_stopped Down Down F2 End BSpace BSpace BSpace m d Enter
for i in $(seq 1 100); do [ -e "$tree/alpha.md" ] && break; sleep 0.05; done
[ -e "$tree/alpha.md" ] || fail "alpha.txt was not renamed to alpha.md"
[ ! -e "$tree/alpha.txt" ] || fail "alpha.txt is still on disk"
wait_cursor 0 || fail "the edit did not end"
wait_screen 'alpha\.md' || fail "the window does not show alpha.md"
pass "F2, a name and Enter typed ahead rename"

# Two more windows: docs from the first (four records down from "."), deep from docs.
keys Home Down Down Down Down Enter
wait_screen "TALVERO \[.*docs\]" || fail "no window on docs"
wait_screen "readme\.md" || fail "docs shows no records"
keys Down Down Enter
wait_screen "TALVERO \[.*deep\]" || fail "no window on deep"
wait_screen "notes\.txt" || fail "deep shows no records"
typed_while_stopped C-w C-w
wait_screen_gone "TALVERO \[.*docs\]" || fail "the window on docs is still open"
wait_screen_gone "TALVERO \[.*deep\]" || fail "the window on deep is still open"
screen_text | grep -Eq "TALVERO \[.*tree\]" || fail "the first window closed too"
pass "two Ctrl+W typed ahead close two windows"

keys C-w
wait_exit
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS"
