#!/usr/bin/env bash
# Fuzzes each fuzzer of a build for a while, all at once, from the seed corpus in the tree (and
# with the words of tests/fuzz/NAME.dict, where there is one).
#
#   tests/fuzz/run.sh BUILD_DIR [SECONDS] [NAME...]     # SECONDS per fuzzer, 20 by default
#
# Each fuzzer works in a scratch directory of its own (the tree's corpus is only read). A
# fuzzer that finds a crash, a leak or an input that hangs for 30 s fails the run: its log and
# the input (crash-*, leak-*, timeout-*) are kept in BUILD_DIR/fuzz-findings/NAME/, and the
# input replays with `BUILD_DIR/tests/fuzz/fuzz_NAME FILE`. FUZZ_KEEP=DIR keeps the corpora the
# fuzzers grew in DIR/NAME/ (to fuzz on from there, or to pick new seeds from).
set -u

build=$(readlink -f "${1:?usage: $0 BUILD_DIR [SECONDS] [NAME...]}")
seconds=${2:-20}
shift $(($# < 2 ? $# : 2))
here=$(cd "$(dirname "$0")" && pwd)
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  names=()
  for dir in "$here"/corpus/*/; do names+=("$(basename "$dir")"); done
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/talvero-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

pids=()
for name in "${names[@]}"; do
  fuzzer="$build/tests/fuzz/fuzz_$name"
  [ -x "$fuzzer" ] || { echo "FAIL: $fuzzer is not built (cmake --build $build --target talvero_fuzzers)"; exit 1; }
  mkdir -p "$scratch/$name/corpus"
  dict=()
  [ -f "$here/$name.dict" ] && dict=(-dict="$here/$name.dict")
  (cd "$scratch/$name" &&
    "$fuzzer" "${dict[@]}" -max_total_time="$seconds" -timeout=30 -print_final_stats=1 \
      -artifact_prefix="$scratch/$name/" "$scratch/$name/corpus" "$here/corpus/$name" \
      >"$scratch/$name/log" 2>&1) &
  pids+=($!)
done

failed=0
for i in "${!names[@]}"; do
  name=${names[$i]}
  if wait "${pids[$i]}"; then
    echo "ok: $name ($(grep -o 'stat::number_of_executed_units: *[0-9]*' "$scratch/$name/log" | grep -o '[0-9]*$') runs)"
  else
    failed=1
    keep="$build/fuzz-findings/$name"
    mkdir -p "$keep"
    cp "$scratch/$name/log" "$keep/"
    cp "$scratch/$name"/crash-* "$scratch/$name"/leak-* "$scratch/$name"/timeout-* \
      "$scratch/$name"/oom-* "$keep/" 2>/dev/null
    echo "FAIL: $name; its log and input are in $keep/"
    grep -E -m 8 'check failed|ERROR|runtime error|SUMMARY' "$scratch/$name/log"
  fi
  if [ -n "${FUZZ_KEEP:-}" ]; then
    mkdir -p "$FUZZ_KEEP/$name"
    cp "$scratch/$name/corpus"/* "$FUZZ_KEEP/$name/" 2>/dev/null
  fi
done
exit $failed
