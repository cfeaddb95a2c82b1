# Helpers for the end-to-end tests: each test runs the built talvero in a tmux pane of a fixed
# size on its own tmux server (own socket) and its own temporary directory, acts as the user
# with send-keys and reads the screen with capture-pane. Everything is removed at exit.
#
#   source "$(dirname "$0")/lib.sh" "$1"     # $1: the talvero binary
set -u

TALVERO=$(readlink -f "${1:?usage: $0 path/to/talvero}")
[ -x "$TALVERO" ] || { echo "FAIL: $TALVERO is not an executable"; exit 1; }
command -v tmux >/dev/null || { echo "FAIL: tmux is not installed"; exit 1; }

E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/talvero-e2e.XXXXXX")
chmod 755 "$E2E_TMP"
# Each session gets a tmux server of its own on a socket of its own (new_tmux_server), so that
# a server still shutting down never meets the next one on its socket.
E2E_SERVERS=0
E2E_SOCKET="$E2E_TMP/tmux.0.sock"
E2E_COLS=120
E2E_ROWS=40
E2E_PANE="e2e:0.0"

tm() { tmux -S "$E2E_SOCKET" -f /dev/null "$@"; }

e2e_cleanup() {
  local sock
  for sock in "$E2E_TMP"/tmux.*.sock; do
    [ -S "$sock" ] && tmux -S "$sock" -f /dev/null kill-server >/dev/null 2>&1
  done
  chmod -R u+rwx "$E2E_TMP" 2>/dev/null
  rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT
# Every wait below is bounded, and CTest limits the whole test.

fail() {
  echo "FAIL: $*"
  echo "---- screen ----"
  screen_text
  echo "----------------"
  exit 1
}

pass() {
  echo "PASS: $*"
}

# Ends the current tmux server (if any) and moves on to a fresh socket for the next session.
new_tmux_server() {
  tm kill-server >/dev/null 2>&1
  E2E_SERVERS=$((E2E_SERVERS + 1))
  E2E_SOCKET="$E2E_TMP/tmux.$E2E_SERVERS.sock"
}

# Starts session "e2e" running COMMAND on a fresh server and waits until the server answers.
new_tmux_session() {
  new_tmux_server
  tm new-session -d -s e2e -x "$E2E_COLS" -y "$E2E_ROWS" "$@" || fail "tmux could not start"
  local i
  for i in $(seq 1 200); do tm has-session -t e2e 2>/dev/null && return 0; sleep 0.05; done
  fail "tmux did not answer"
}

# A small tree to browse: a few files, a subdirectory with its own files.
make_fixture() {
  local root="$E2E_TMP/tree"
  mkdir -p "$root/docs/deep" "$root/src"
  echo one >"$root/alpha.txt"
  echo two >"$root/beta.log"
  echo three >"$root/docs/readme.md"
  echo four >"$root/docs/deep/notes.txt"
  echo five >"$root/src/main.c"
  chmod -R a+rX "$root"
  echo "$root"
}

# Starts talvero with the given arguments in a fresh pane. Extra environment settings come
# first as NAME=VALUE words before "--". When the program ends, the pane prints its exit
# status and the terminal settings, then waits (so the pane can still be read).
start_talvero() {
  local envs=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do envs+=("$1"); shift; done
  [ "${1:-}" = "--" ] && shift
  local runner="$E2E_TMP/run.sh"
  {
    echo '#!/usr/bin/env bash'
    echo "cd '$E2E_TMP'"
    # With job control the program runs as a job of its own that Ctrl+Z can stop; the runner
    # then says so and waits for the file "go" before bringing it back with fg.
    [ "${E2E_JOB_CONTROL:-0}" = 1 ] && echo 'set -m'
    [ "${E2E_DEAD_PIPE:-0}" = 1 ] && echo 'exec 5> >(exec true); wait $!'
    printf 'bash -c '\''echo $$ >"%s/pid"; exec env "$@"'\'' talvero ' "$E2E_TMP"
    printf '%q ' "${envs[@]}" "$TALVERO" "$@"
    # E2E_REDIRECT=1: standard output and standard error go to files, as in `talvero >out 2>err`.
    [ "${E2E_REDIRECT:-0}" = 1 ] && printf '>%q 2>%q' "$E2E_TMP/stdout" "$E2E_TMP/stderr"
    # E2E_DEAD_PIPE=1: standard output and error go to a pipe whose reader has already ended,
    # as in `talvero DIR 2>&1 | true` once `true` is done.
    [ "${E2E_DEAD_PIPE:-0}" = 1 ] && printf '>&5 2>&5'
    echo
    if [ "${E2E_JOB_CONTROL:-0}" = 1 ]; then
      echo 'echo "TALVERO-STOPPED=$?"'
      echo "stty -a >'$E2E_TMP/stty-stopped.txt' 2>&1"
      echo "while [ ! -e '$E2E_TMP/go' ]; do sleep 0.05; done"
      echo 'fg >/dev/null'
    fi
    echo 'status=$?'
    echo "stty -a >'$E2E_TMP/stty.txt' 2>&1"
    echo 'echo "TALVERO-EXIT=$status"'
    echo 'exec sleep 1000'
  } >"$runner"
  chmod 755 "$runner"
  rm -f "$E2E_TMP/pid"
  new_tmux_session -e LANG=C.UTF-8 -e LC_ALL= -e NO_COLOR= "$runner"
  # A window that is wide enough for the tests, whatever tmux thinks of the client.
  tm set-option -t e2e status off >/dev/null
  local i
  for i in $(seq 1 200); do [ -s "$E2E_TMP/pid" ] && break; sleep 0.05; done
}

talvero_pid() { cat "$E2E_TMP/pid" 2>/dev/null; }

screen_text() { tm capture-pane -p -t "$E2E_PANE" 2>/dev/null; }

keys() { tm send-keys -t "$E2E_PANE" "$@"; }

# Sends bytes as they are (for sequences tmux has no key name for).
raw_keys() { tm send-keys -t "$E2E_PANE" -H $(printf '%s' "$1" | od -An -tx1); }

# Waits until the screen matches the extended regular expression (hang guard: 10 s).
wait_screen() {
  local pattern=$1 limit=${2:-200} i
  for i in $(seq 1 "$limit"); do
    screen_text | grep -Eq -- "$pattern" && return 0
    sleep 0.05
  done
  return 1
}

# Waits until screen row N (1 = top) matches.
wait_row() {
  local n=$1 pattern=$2 i
  for i in $(seq 1 200); do
    screen_text | sed -n "${n}p" | grep -Eq -- "$pattern" && return 0
    sleep 0.05
  done
  return 1
}

# Waits until the screen no longer matches.
wait_screen_gone() {
  local pattern=$1 limit=${2:-200} i
  for i in $(seq 1 "$limit"); do
    screen_text | grep -Eq -- "$pattern" || return 0
    sleep 0.05
  done
  return 1
}

# Waits until the fill ended: the title shows the directory in brackets.
wait_title() {
  local dir=$1
  wait_screen "TALVERO \[.*$(basename "$dir")\]" || fail "no title 'TALVERO [...$(basename "$dir")]'"
}

# Waits for the program to end; its exit status goes to EXIT_STATUS.
wait_exit() {
  wait_screen "TALVERO-EXIT=[0-9]+" 200 || fail "the program did not end"
  EXIT_STATUS=$(screen_text | sed -n 's/.*TALVERO-EXIT=\([0-9]*\).*/\1/p' | head -1)
}

pane_flag() { tm display-message -p -t "$E2E_PANE" "#{$1}"; }

# Waits until the terminal's cursor is shown, or hidden with "0": the desktop shows it only
# while an edit field has the focus, so keys sent after this reach the field, not the window
# that had them before the field opened.
wait_cursor() {
  local want=${1:-1} i
  for i in $(seq 1 200); do
    [ "$(pane_flag cursor_flag)" = "$want" ] && return 0
    sleep 0.05
  done
  return 1
}

# After the program ended: no alternate screen, no mouse reporting, a sane tty.
expect_terminal_restored() {
  [ "$(pane_flag alternate_on)" = 0 ] || fail "the alternate screen was left on"
  [ "$(pane_flag mouse_any_flag)" = 0 ] || fail "mouse reporting was left on"
  [ "$(pane_flag mouse_sgr_flag)" = 0 ] || fail "SGR mouse reporting was left on"
  [ -s "$E2E_TMP/stty.txt" ] || fail "no stty output"
  for want in icanon echo icrnl opost isig; do
    grep -Eq "(^| )$want( |$)" "$E2E_TMP/stty.txt" || fail "stty after exit lacks '$want'"
  done
  for bad in -icanon -echo -icrnl -opost -isig; do
    ! grep -Eq "(^| )$bad( |$)" "$E2E_TMP/stty.txt" || fail "stty after exit shows '$bad'"
  done
  ! screen_text | grep -q "Tree/icon view" || fail "the desktop is still on the screen"
}

# Where TEXT first stands on the screen: TEXT_ROW and TEXT_COL, 1-based as the terminal counts
# cells (box-drawing characters count one each). Returns 1 when it is not shown.
text_pos() {
  local text=$1 line
  line=$(screen_text | grep -n -m1 -F -- "$text") || return 1
  TEXT_ROW=${line%%:*}
  line=${line#*:}
  local before=${line%%"$text"*}
  TEXT_COL=$(($(printf '%s' "$before" | LC_ALL=C.UTF-8 wc -m) + 1))
}

# A click (press and release) with the left or the right button on TEXT: on its first cell, or
# on its last with "last".
click_text() {
  local text=$1 code=0
  [ "${2:-left}" = right ] && code=2
  text_pos "$text" || fail "no '$text' on the screen to click"
  local col=$TEXT_COL
  [ "${3:-first}" = last ] && col=$((col + $(printf '%s' "$text" | LC_ALL=C.UTF-8 wc -m) - 1))
  raw_keys $'\e[<'"$code;$col;$TEXT_ROW"'M'$'\e[<'"$code;$col;$TEXT_ROW"'m'
}

# The screen rows (1 = top) on which each of the given texts first stands, in order.
rows_of() {
  local text
  for text in "$@"; do
    text_pos "$text" || { echo "-"; continue; }
    echo "$TEXT_ROW"
  done
}
