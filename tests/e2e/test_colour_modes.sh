# The colour mode follows the terminal: 256 colours where terminfo has them, the 8 basic colours
# on an 8-colour terminal ("screen"), attributes alone with NO_COLOR (test_ascii_mono.sh).
source "$(dirname "$0")/lib.sh" "$1"

tree=$(make_fixture)
for term in tmux-256color screen; do
  infocmp "$term" >/dev/null 2>&1 || { echo "SKIP: no terminfo entry for $term"; continue; }
  start_talvero TERM=$term -- "$tree"
  wait_title "$tree"
  wait_screen "alpha\.txt" || fail "no records on $term"
  styled=$(tm capture-pane -e -p -t "$E2E_PANE")
  if [ "$term" = screen ]; then
    printf '%s' "$styled" | grep -q $'\e\\[[0-9;]*\\(38\\|48\\);5;' && fail "256 colours used on an 8-colour terminal"
    printf '%s' "$styled" | grep -Eq $'\e\\[([0-9]+;)*(3|4)[0-7](;[0-9]+)*m' || fail "no basic colours on $term"
  else
    printf '%s' "$styled" | grep -q $'\e\\[[0-9;]*\\(38\\|48\\);5;' || fail "no 256 colours on $term"
  fi
  pass "colours on $term"
  keys C-w
  wait_exit
  [ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS on $term"
done
