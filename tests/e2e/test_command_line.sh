# The desktop's own words on the command line: --help prints the usage with the keys and exits
# 0, --version prints the project's version; "--" opens a directory whose name begins with "-";
# any other word is the program's argument as it was (a directory that is not there is
# reported as before).
source "$(dirname "$0")/lib.sh" "$1"

version=$(sed -n 's/^project(talvero VERSION \([0-9.]*\) .*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")
[ -n "$version" ] || fail "no version in CMakeLists.txt"

out=$("$TALVERO" --help </dev/null 2>"$E2E_TMP/err") || fail "--help exited with $?"
[ -s "$E2E_TMP/err" ] && fail "--help wrote to standard error: $(cat "$E2E_TMP/err")"
grep -q "^Usage: talvero \[DIRECTORY\]$" <<<"$out" || fail "--help printed no usage: $out"
grep -q "F1 (or Esc 1)" <<<"$out" || fail "--help printed no keys"
grep -q "man talvero" <<<"$out" || fail "--help does not say where the docs are"
pass "--help prints the usage and the keys"

out=$("$TALVERO" --version </dev/null) || fail "--version exited with $?"
[ "$out" = "talvero $version" ] || fail "--version printed '$out', not 'talvero $version'"
pass "--version prints $version"

tree=$(make_fixture)
mkdir "$tree/-dashed"
touch "$tree/-dashed/inside.txt"
start_talvero -- -- "$tree/-dashed"
wait_title "$tree/-dashed"
wait_screen "inside\.txt" || fail "the window on -dashed shows no inside.txt"
keys C-w
wait_exit
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS"
pass "-- opens a directory whose name begins with -"

# Without "--" any other word reaches the program as it is: here a directory of that name in
# the current directory.
mkdir -- "$E2E_TMP/--helpme"
touch -- "$E2E_TMP/--helpme/found.txt"
start_talvero -- --helpme
wait_screen "TALVERO \\[.*--helpme\\]" || fail "no window on --helpme"
wait_screen "found\.txt" || fail "the window on --helpme shows no found.txt"
keys C-w
wait_exit
pass "another word goes to the program unchanged"
