#!/usr/bin/env bash
# Builds the benchmarks and runs them (all, or those named: scripts/bench.sh mesh_build).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
ensure_packages
BUILD="$ROOT/build/bench"
configure_build "$BUILD" -DCMAKE_BUILD_TYPE=Release -DZELKOR_TESTS=OFF -DZELKOR_BENCH=ON
# The interactive program's benchmarks come with it when GTK 3 is there; the
# start-up one needs a display (xvfb-run -a scripts/bench.sh app_shell).
if pkg-config --exists gtk+-3.0 && ! grep -q '^ZELKOR_GUI:BOOL=ON' "$BUILD/CMakeCache.txt"; then
  cmake "$BUILD" -DZELKOR_GUI=ON >/dev/null
fi
cmake --build "$BUILD" -j "$(jobs)"
names=("$@")
if ((${#names[@]} == 0)); then
  for b in "$BUILD"/bench/bench_*; do names+=("${b#"$BUILD"/bench/bench_}"); done
fi
for n in "${names[@]}"; do
  "$BUILD/bench/bench_$n" --benchmark_counters_tabular=true
done
