# Paths read as on the host: a window opened on a subdirectory is titled with "/" between the
# parts (the program's own "\" is drawn as "/"), and a backslash inside a file name shows as "\".
# The keys start from the first record: five Downs from "." reach "docs".
source "$(dirname "$0")/lib.sh" "$1"

tree=$(make_fixture)
: >"$tree/back\\slash"
start_talvero -- "$tree"
wait_title "$tree"
wait_screen '□ back\\slash ' || fail "the name with a backslash is not shown as it is"

# ".", "..", "alpha.txt", "back\slash", "beta.log", "docs"
for i in 1 2 3 4 5; do keys Down; done
keys Enter
wait_screen "TALVERO \[.*/$(basename "$tree")/docs\]" || fail "no window titled '.../docs' with a slash"
screen_text | grep -q "$(basename "$tree")\\\\docs" && fail "a title still shows the program's backslash"
pass "titles read with slashes, a backslash inside a name as itself"

keys C-w
wait_screen_gone "/docs\]" || fail "Ctrl+W did not close the second window"
keys C-w
wait_exit
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS"
expect_terminal_restored
