#!/usr/bin/env bash
# Runs each benchmark of one program once (one round), at the first size of each family (the
# smallest, as the benchmarks list their sizes), so that a crash, a failed assertion, a
# benchmark's own error or an unclean exit shows in the test run. Times are not judged.
# Usage: run_once.sh PROGRAM
set -uo pipefail
program="$1"
# A benchmark's fixed round count becomes one (bench/support/once.h); it shows in the names
# listed below too.
export ZELKOR_BENCH_ONCE=1
if ! names="$("$program" --benchmark_list_tests=true)"; then
  echo "$program could not list its benchmarks" >&2
  exit 1
fi
# The first name of every family (the part before the first "/"), regex-quoted.
filter="$(printf '%s\n' "$names" | awk -F/ 'NF && !seen[$1]++' |
  sed 's/[][\\.^$*+?(){}|]/\\&/g' | paste -sd '|')"
if [ -z "$filter" ]; then
  echo "$program lists no benchmarks" >&2
  exit 1
fi
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
"$program" --benchmark_min_time=0 --benchmark_filter="^($filter)\$" >"$out" 2>&1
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
