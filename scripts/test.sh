#!/usr/bin/env bash
# Builds and runs every test. Usage: scripts/test.sh [--sanitize=address|thread] [ctest args...]
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
sanitize=""
args=()
for a in "$@"; do
  case "$a" in
    --sanitize=*) sanitize="${a#--sanitize=}" ;;
    *) args+=("$a") ;;
  esac
done
case "$sanitize" in
  "") BUILD="$ROOT/build/test" ;;
  address|thread) BUILD="$ROOT/build/$sanitize" ;;
  *) echo "unknown sanitizer '$sanitize' (address or thread)" >&2; exit 2 ;;
esac
ensure_packages
ensure_npm_peers
# Tests keep assertions on: -O2 without NDEBUG. The Release test build links its 150-odd
# programs with gold, binutils' faster linker (set when the build folder is made).
link=()
if [ -z "$sanitize" ]; then link=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=gold); fi
configure_build "$BUILD" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-O2 \
  -DCMAKE_C_FLAGS_RELEASE=-O2 -DZELKOR_SANITIZE="$sanitize" "${link[@]}"
# The test build trusts the test release key kept under tests/data (a real
# build names its own key, or none: then nothing verifies).
test_key="$(cat "$ROOT/tests/data/update/test_release_key.public")"
if ! grep -q "^ZELKOR_RELEASE_PUBLIC_KEY_HEX:STRING=$test_key\$" "$BUILD/CMakeCache.txt"; then
  cmake "$BUILD" -DZELKOR_RELEASE_PUBLIC_KEY_HEX="$test_key" >/dev/null
fi
# The interactive program is built and tested too when GTK 3 is there (the
# packages above install it); zelkor_cli never needs it.
with_window_when_gtk "$BUILD"
# The Release test build compiles the benchmarks too and runs each once (label "bench"), so
# a change that breaks one, or makes one crash, shows at once.
if [ -z "$sanitize" ] && ! grep -q '^ZELKOR_BENCH:BOOL=ON' "$BUILD/CMakeCache.txt"; then
  cmake "$BUILD" -DZELKOR_BENCH=ON >/dev/null
fi
cmake --build "$BUILD" -j "$(jobs)"
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1 second_deadlock_stack=1 suppressions=$ROOT/scripts/tsan.supp}"
# The thread build runs the parallel loops on std::thread workers, as many as
# ZELKOR_PARALLEL_THREADS says: the whole suite on 2, and then the programs of
# the parallel paths again on 4 and 8 (below).
if [ "$sanitize" = thread ]; then export ZELKOR_PARALLEL_THREADS=2; fi
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1 halt_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$ROOT/scripts/lsan.supp print_suppressions=0}"
# In the address build a report ends a process with 66, as the thread sanitizer's does, for
# every program a test starts however it starts it (a shell line, the MCP server's console
# children): the address and undefined-behaviour runtimes would end it with 1, the console
# program's own failure status, which a test expecting a refusal would take for one. The
# tests' helpers fail a test whose program ends with 66. The caller's own options come first.
if [ "$sanitize" = address ]; then
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}exitcode=66"
  UBSAN_OPTIONS="$UBSAN_OPTIONS:exitcode=66"
fi
# Window tests need a display: a private Xvfb on a free display number, which
# xvfb-run stops when the tests end. The server keeps running between clients (-noreset):
# tests that use the display take turns, and a reset between two of them refuses the next.
# The build has finished before the tests start, and the tests hold the folder's link lock
# alone while they run (see cmake/ZelkorTargets.cmake): no program is relinked under them.
# Under a sanitizer a test takes about 2.5 GB with the program it starts: the tests run at
# once are as many as the memory available when they start bears (one per core at most).
# The Release build runs the window walks, which mostly wait for the window program, beside
# the other tests: one test per core of the others ("cpu") and, besides, one walk per core
# ("waiting"; see cmake/ZelkorTargets.cmake).
if [ -n "$sanitize" ]; then
  ctest_jobs="$(jobs_within_memory 2621440)"
  echo "Tests under the $sanitize sanitizer: $ctest_jobs at once"
  parallel=(-j "$ctest_jobs")
else
  printf '{"version":{"major":1,"minor":0},"local":[{"cpu":[{"id":"0","slots":%d}],"waiting":[{"id":"0","slots":%d}]}]}\n' \
    "$(jobs)" "$(jobs)" >"$BUILD/test_resources.json"
  parallel=(-j "$(( 2 * $(jobs) ))" --resource-spec-file "$BUILD/test_resources.json")
fi
(cd "$BUILD" && flock "$BUILD/.binaries.lock" xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" \
  ctest --output-on-failure "${parallel[@]}" --timeout 600 "${args[@]}")

# The programs whose tests run the parallel loops (core, generators, exchange, the CPU
# renderer, tools), each on 4 and then on 8 workers; skipped when ctest was given a
# selection. A failing program prints its output and fails the run. A whole program under
# the sanitizer can take 4 GB, so at most four run at once, and fewer when the memory
# available does not bear four.
if [ "$sanitize" = thread ] && [ ${#args[@]} -eq 0 ]; then
  programs=()
  for p in "$BUILD"/tests/test_core_* "$BUILD"/tests/test_generators "$BUILD"/tests/test_exchange \
      "$BUILD"/tests/test_render_cpu "$BUILD"/tests/test_render_chunks "$BUILD"/tests/test_tools; do
    case "$p" in *_peers | *_alloc) continue ;; esac
    [ -x "$p" ] && programs+=("$p")
  done
  failed=0
  for workers in 4 8; do
    at_once="$(jobs_within_memory 4194304)"
    [ "$at_once" -le 4 ] || at_once=4
    echo "Parallel paths on $workers threads: ${#programs[@]} programs, $at_once at once"
    printf '%s\n' "${programs[@]}" | ZELKOR_PARALLEL_THREADS=$workers \
      ZELKOR_ASSETS_DIR="$ROOT/assets" xargs -P "$at_once" -I{} sh -c \
      'out="$(mktemp)"; if "$1" --gtest_brief=1 >"$out" 2>&1; then rm -f "$out"; else cat "$out"; rm -f "$out"; echo "FAILED: $1 on $ZELKOR_PARALLEL_THREADS threads"; exit 1; fi' sh {} \
      || failed=1
  done
  [ "$failed" = 0 ] || exit 1
fi

# The address build also fuzzes the native model reader, the OBJ, glTF, DXF, DWG, SKP, STL,
# PLY and FBX readers, the COLLADA importer, the picture loaders, the MCP server's line reader
# and the update announcement verifier, each for a bounded time (ZELKOR_FUZZ_SECONDS, default
# 60; 0 skips it). New inputs go to a scratch folder, never into the checked-in seed corpus.
# The targets run side by side, at most four at once (one process each, up to 2 GB; the
# picture loaders up to 4 GB: a picture within their limit of 2^28 pixels takes over 3 GB
# under the sanitizer while it decodes, a 45-byte GIF claiming 16384 x 16384 among them); every
# target runs and prints its count of runs, and a failing one (a crash, a leak, an input that
# runs over a minute or over the memory limit) prints its output, leaves its input as
# build/fuzz/TARGET-KIND-HASH and fails the run.
if [ "$sanitize" = address ] && [ "${ZELKOR_FUZZ_SECONDS:-60}" != 0 ]; then
  ensure_packages clang libclang-rt-14-dev
  FUZZ="$ROOT/build/fuzz"
  if [ ! -f "$FUZZ/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$ROOT/tests/fuzz" -B "$FUZZ" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  fi
  cmake --build "$FUZZ" --target native_reader_fuzz obj_reader_fuzz gltf_reader_fuzz dxf_reader_fuzz \
    dwg_reader_fuzz dae_reader_fuzz skp_reader_fuzz skp_entities_fuzz update_manifest_fuzz \
    stl_reader_fuzz ply_reader_fuzz fbx_reader_fuzz picture_loader_fuzz mcp_line_fuzz \
    -j "$(jobs)"
  scratch="$(mktemp -d)"
  trap 'rm -rf "$scratch"' EXIT
  printf '%s\n' native_reader_fuzz:corpus obj_reader_fuzz:corpus_obj gltf_reader_fuzz:corpus_gltf \
      dxf_reader_fuzz:corpus_dxf dwg_reader_fuzz:corpus_dwg dae_reader_fuzz:corpus_dae \
      skp_reader_fuzz:corpus_skp skp_entities_fuzz:corpus_skp_entities update_manifest_fuzz:corpus_update \
      stl_reader_fuzz:corpus_stl ply_reader_fuzz:corpus_ply fbx_reader_fuzz:corpus_fbx \
      picture_loader_fuzz:corpus_picture mcp_line_fuzz:corpus_mcp |
    FUZZ="$FUZZ" ROOT="$ROOT" SCRATCH="$scratch" FUZZ_SECONDS="${ZELKOR_FUZZ_SECONDS:-60}" \
      xargs -P "$(( $(jobs) < 4 ? $(jobs) : 4 ))" -I{} sh -c \
      't="${1%%:*}"; mkdir -p "$SCRATCH/$t"; limit=2048; [ "$t" != picture_loader_fuzz ] || limit=4096
      if "$FUZZ/$t" -max_total_time="$FUZZ_SECONDS" -max_len=4096 -rss_limit_mb="$limit" -timeout=60 -print_final_stats=1 \
          -artifact_prefix="$FUZZ/$t-" "$SCRATCH/$t" "$ROOT/tests/fuzz/${1#*:}" >"$SCRATCH/$t.log" 2>&1; then
        echo "$t: $(sed -n "s/^stat::number_of_executed_units: *//p" "$SCRATCH/$t.log") runs, no finding"
      else cat "$SCRATCH/$t.log"; echo "FAILED: $t"; exit 1; fi' sh {}
fi
