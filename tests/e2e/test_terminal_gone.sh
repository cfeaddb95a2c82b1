# The terminal goes away while SIGHUP is ignored (nohup, trap '' HUP): nothing but the lost
# terminal can end the program then. It closes its windows as Alt+F4 would and ends, instead of
# living on without a terminal. Both a filled window and one still filling.
source "$(dirname "$0")/lib.sh" "$1"

tree=$(make_fixture)
for i in $(seq 1 300); do mkdir -p "$tree/wide/d$i"; done  # a fill of about 1.5 s

# Starts the program in a pane whose shell ignores SIGHUP; the program inherits that.
start_ignoring_hup() {
  local runner="$E2E_TMP/run-nohup.sh"
  {
    echo '#!/usr/bin/env bash'
    echo "cd '$E2E_TMP'"
    echo "trap '' HUP"
    echo "echo \$\$ >'$E2E_TMP/pid'"
    printf 'exec %q %q\n' "$TALVERO" "$1"
  } >"$runner"
  chmod 755 "$runner"
  rm -f "$E2E_TMP/pid"
  new_tmux_session -e LANG=C.UTF-8 "$runner"
  local i
  for i in $(seq 1 200); do [ -s "$E2E_TMP/pid" ] && break; sleep 0.05; done
}

for what in filled filling; do
  if [ "$what" = filled ]; then
    start_ignoring_hup "$tree"
    wait_title "$tree"
  else
    start_ignoring_hup "$tree/wide"
    wait_screen "Processing" || fail "no fill to be seen"
  fi
  pid=$(talvero_pid)
  [ -n "$pid" ] || fail "no pid"
  ignored=$(sed -n 's/^SigIgn:[[:space:]]*//p' "/proc/$pid/status")
  (((0x$ignored & 1) == 1)) || fail "SIGHUP is not ignored ($ignored): the test proves nothing"
  tm kill-server  # closes the pane: the terminal's other side is gone
  gone=0
  for i in $(seq 1 200); do
    kill -0 "$pid" 2>/dev/null || { gone=1; break; }
    sleep 0.05
  done
  [ "$gone" = 1 ] || { kill -KILL "$pid"; echo "FAIL: $what: still running 10 s after its terminal went away"; exit 1; }
done
pass "a lost terminal ends the program, SIGHUP ignored, filled or filling"
