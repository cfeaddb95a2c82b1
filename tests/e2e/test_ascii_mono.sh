# In a locale that is not UTF-8 and with NO_COLOR set, the desktop still shows everything: ASCII
# stand-ins for line drawing and icons, attributes instead of colours.
source "$(dirname "$0")/lib.sh" "$1"

tree=$(make_fixture)
touch "$tree/caf"$'\xc3\xa9'".txt"
start_talvero LANG=C LC_ALL=C NO_COLOR=1 -- "$tree"
wait_title "$tree"
wait_screen "alpha\.txt" || fail "no records"
screen=$(tm capture-pane -e -p -t "$E2E_PANE")
printf '%s' "$screen" | LC_ALL=C grep -q $'[\x80-\xff]' && fail "non-ASCII bytes on an ASCII terminal"
printf '%s' "$screen" | grep -Eq $'\e\\[[0-9;]*(3[0-7]|4[0-7]|38;5;[0-9]+|48;5;[0-9]+)m' &&
  fail "colours used although NO_COLOR is set"
screen_text | grep -Eq '^\+-+|^\|' || fail "no ASCII frame border"
wait_screen 'caf.*\.txt' || fail "the name with a non-ASCII letter is not shown"
pass "ASCII stand-ins and monochrome attributes"
keys C-w
wait_exit
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS"
