# Names that look alike on other programs' screens are told apart here, and each leads to its own
# entry: a backslash and the private-use character that stands for one, names that differ only in
# an unassigned code point or a noncharacter, and a 255-byte name with backslashes, which is
# listed abbreviated rather than left out. The keys start from the first record: ".", "..",
# then the names in order.
source "$(dirname "$0")/lib.sh" "$1"

tree="$E2E_TMP/names"
standin=$'\xee\x81\x9c'
mkdir -p "$tree/x\\y/only-backslash" "$tree/x${standin}y/only-stand-in" \
  "$tree/dup" "$tree/dup"$'\xcd\xb8' "$tree/dup"$'\xf0\x9f\xbf\xbd'
long="z$(printf 'z%.0s' $(seq 1 126))\\$(printf 'q%.0s' $(seq 1 127))"
: >"$tree/$long"
chmod -R a+rX "$tree"

start_talvero -- "$tree"
wait_title "$tree"
wait_screen '■ x\\y ' || fail "the name with a backslash is not shown as it is"
wait_screen '■ x<U\+E05C>y ' || fail "the name with the stand-in itself does not show it"
wait_screen '■ dup<U\+0378> ' || fail "an unassigned code point is not shown"
wait_screen '■ dup<U\+1FFFD> ' || fail "a noncharacter is not shown"
wait_screen '[□?] z{20}' || fail "the long name with a backslash is left out"
pass "look-alike names are shown distinctly, the long one too"

# ".", "..", "dup", "dup<U+0378>", "dup<U+1FFFD>", "x\y", "x<U+E05C>y"
for i in 1 2 3 4 5; do keys Down; done
keys Enter
wait_screen '■ only-backslash' || fail "x\\y does not show its own contents"
screen_text | grep -q 'only-stand-in' && fail "x\\y shows the other directory's contents"
keys C-w
wait_screen_gone 'only-backslash' || fail "Ctrl+W did not close x\\y's window"
keys Down Enter
wait_screen '■ only-stand-in' || fail "x<U+E05C>y does not show its own contents"
pass "each look-alike directory opens on its own contents"

keys C-w
wait_screen_gone 'only-stand-in' || fail "Ctrl+W did not close the second window"
keys C-w
wait_exit
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS"
expect_terminal_restored
