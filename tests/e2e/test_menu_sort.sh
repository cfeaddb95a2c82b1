# Sorting chosen from the context menu. The directory lists its entries case-folded (alpha,
# Beta, gamma, Zeta); by Name compares bytes, capitals first (Beta, Zeta, alpha, gamma); the Sort
# item itself chooses by Directory Order, which gives the listing back.
source "$(dirname "$0")/lib.sh" "$1"

root="$E2E_TMP/sorted"
mkdir -p "$root"
for name in alpha Beta gamma Zeta; do echo "$name" >"$root/$name"; done
chmod -R a+rX "$root"
start_talvero -- "$root"
wait_title "$root"
wait_screen "Zeta" || fail "no records"

order() { rows_of alpha Beta gamma Zeta | tr '\n' ' '; }
ascending() { # true when the rows given are in increasing order
  local prev=0 r
  for r in "$@"; do
    [ "$r" != - ] && [ "$r" -gt "$prev" ] || return 1
    prev=$r
  done
}
listed() { set -- $(order); ascending "$1" "$2" "$3" "$4"; }  # alpha Beta gamma Zeta
by_name() { set -- $(order); ascending "$2" "$4" "$1" "$3"; } # Beta Zeta alpha gamma

listed || fail "the listing order is not alpha, Beta, gamma, Zeta"

# by Name: Down Down to Sort, Right into it, n.
click_text "gamma"
keys S-F10
wait_screen "Sort" || fail "no menu"
keys Down Down Right
wait_screen "by Name" || fail "the Sort submenu did not open"
keys n
wait_screen_gone "by Name" || fail "the menu did not end"
for i in $(seq 1 100); do by_name && break; sleep 0.05; done
by_name || fail "by Name did not give Beta, Zeta, alpha, gamma (rows: $(order))"
pass "by Name from the menu"

keys S-F10
wait_screen "Sort" || fail "no menu for the Sort cascade"
keys s
wait_screen_gone "Create New Window|View  " || fail "the menu did not end"
for i in $(seq 1 100); do listed && break; sleep 0.05; done
listed || fail "the Sort item did not give the listing order back (rows: $(order))"
pass "the Sort item chooses by Directory Order"

keys C-w
wait_exit
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS"
expect_terminal_restored
