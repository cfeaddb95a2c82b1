# README's two commands, taken from README.md itself, on a fresh clone of this checkout's HEAD
# (what is not committed is not in the clone): the run command and the test command in both
# orders, several times, on the one clone. The test command must run tests and pass; after the
# run command, a test source edited to fail must make it fail, and the source put back must make
# it pass again (a stale test binary would do neither). CI runs the same test command.
#
# The clone's test command builds and runs one small test suite (TALVERO_TEST_SUITES in its
# environment, which also keeps this test out of the clone's run); CMAKE_ARGS goes through as it
# is (CI's warnings as errors). The run command runs in a tmux pane (helpers of tests/e2e/lib.sh,
# with bash as the pane's program) until the program shows its window on ~, which is then closed
# with Ctrl+W.
#
#   bash test_readme_commands.sh SOURCE_DIR
src=$(readlink -f "${1:?usage: $0 SOURCE_DIR}")
source "$src/tests/e2e/lib.sh" "$(command -v bash)"

suite=terminal
clone="$E2E_TMP/clone"

git clone -q "$src" "$clone" && git -C "$clone" checkout -q --detach "$(git -C "$src" rev-parse HEAD)" ||
  fail "cannot clone $src"
[ -z "$(git -C "$src" status --porcelain --untracked-files=no)" ] ||
  echo "note: the checkout has uncommitted changes; the clone has HEAD only"

# The first indented line below README's heading $1: the command as a reader copies it.
readme_command() {
  awk -v heading="$1" '
    $0 == heading { inside = 1; next }
    inside && /^## / { exit }
    inside && /^    [^ ]/ { sub(/^    /, ""); print; exit }' "$clone/README.md"
}

run_cmd=$(readme_command "## Build and run")
test_cmd=$(readme_command "## Build and run every test")
[ -n "$run_cmd" ] || fail "README.md has no command under '## Build and run'"
[ -n "$test_cmd" ] || fail "README.md has no command under '## Build and run every test'"
grep -qxF -- "$test_cmd" "$clone/.ci/run" || fail ".ci/run does not run README's test command: $test_cmd"
echo "run command:  $run_cmd"
echo "test command: $test_cmd"
echo "CMAKE_ARGS:   ${CMAKE_ARGS:-}"

tree=$(make_fixture)

# README's run command in a pane, with HOME on the fixture tree: it builds, then the program
# must show its window on ~; Ctrl+W ends it.
readme_run() {
  local what=$1 i
  tm kill-server >/dev/null 2>&1
  start_talvero HOME="$tree" -- -c "cd $(printf %q "$clone") && $run_cmd"
  for i in $(seq 1 1200); do  # the build comes first (hang guard: 10 minutes)
    screen_text | grep -Eq "TALVERO \[.*$(basename "$tree")\]|TALVERO-EXIT=" && break
    sleep 0.5
  done
  ! screen_text | grep -q "TALVERO-EXIT=" || fail "$what: the run command ended without the program"
  wait_title "$tree"
  keys C-w
  wait_exit
  [ "$EXIT_STATUS" = 0 ] || fail "$what: the run command ended with status $EXIT_STATUS"
  expect_terminal_restored
  pass "$what: the run command built and ran the program (${SECONDS}s)"
}

# README's test command in the clone; its output goes to $E2E_TMP/$1.log, its status to STATUS.
readme_test() {
  LOG="$E2E_TMP/$1.log"
  (cd "$clone" && TALVERO_TEST_SUITES=$suite bash -c "$test_cmd") >"$LOG" 2>&1
  STATUS=$?
}

log_fail() {
  echo "---- $LOG (end) ----"
  tail -40 "$LOG"
  fail "$@"
}

# The test command passes, and it ran tests: "No tests were found" is never a pass.
expect_tests_pass() {
  local what=$1 count
  readme_test "$what"
  [ "$STATUS" = 0 ] || log_fail "$what: the test command failed with status $STATUS"
  count=$(sed -n 's/.* tests failed out of \([0-9]*\).*/\1/p' "$LOG" | tail -1)
  [ "${count:-0}" -gt 0 ] || log_fail "$what: the test command ran no test"
  pass "$what: the test command ran $count tests, all passed (${SECONDS}s)"
}

probe_source=$(ls "$clone/tests/$suite/"*_test.cpp | head -1)
[ -n "$probe_source" ] || fail "no test source in tests/$suite"
probe=ReadmeProbe.EditedSourceIsBuilt

readme_run "fresh clone"
expect_tests_pass "run, then test"
readme_run "test, then run"

printf '\nTEST(ReadmeProbe, EditedSourceIsBuilt) { FAIL() << "built from the edited source"; }\n' \
  >>"$probe_source"
readme_test "edited"
[ "$STATUS" != 0 ] || log_fail "edited: a test made to fail passed: the test binaries are stale"
grep -q "$probe" "$LOG" || log_fail "edited: the test command did not run the edited test source"
pass "edited: the test command built the edited source, ran it and failed (${SECONDS}s)"

git -C "$clone" checkout -q -- "$probe_source"
expect_tests_pass "put back"
! grep -q "$probe" "$LOG" || log_fail "put back: the test command still ran the removed test"
pass "put back: the edited test is gone from the test binaries"
