#!/usr/bin/env bash
# Builds the benchmarks and runs them (all, or those named: scripts/bench.sh mesh_build).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
ensure_packages
BUILD="$ROOT/build/bench"
configure_build "$BUILD" -DCMAKE_BUILD_TYPE=Release -DZELKOR_TESTS=OFF -DZELKOR_BENCH=ON
cmake --build "$BUILD" -j "$(jobs)"
names=("$@")
if ((${#names[@]} == 0)); then
  for b in "$BUILD"/bench/bench_*; do names+=("${b#"$BUILD"/bench/bench_}"); done
fi
for n in "${names[@]}"; do
  "$BUILD/bench/bench_$n" --benchmark_counters_tabular=true
done
