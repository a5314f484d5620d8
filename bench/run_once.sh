#!/usr/bin/env bash
# Runs each benchmark of one program once (one round), at the first size of each family (the
# smallest, as the benchmarks list their sizes), so that a crash, a failed assertion, a
# benchmark's own error or an unclean exit shows in the test run. Times are not judged.
# Usage: run_once.sh PROGRAM
set -uo pipefail
program="$1"
# A benchmark's fixed round count becomes one and its scene small (bench/support/once.h).
export ZELKOR_BENCH_ONCE=1
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
# The program lists its benchmarks and runs the first name of every family (the part before
# the first "/") itself, in one process (bench/support/main.cpp).
"$program" --zelkor_first_of_each_family >"$out" 2>&1
code=$?
cat "$out"
if [ "$code" -ne 0 ]; then
  echo "$program ended with status $code" >&2
  exit 1
fi
if grep -q "ERROR OCCURRED" "$out"; then
  echo "$program: a benchmark reported an error" >&2
  exit 1
fi
