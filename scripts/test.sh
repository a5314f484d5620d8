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
# Tests keep assertions on: -O2 without NDEBUG.
configure_build "$BUILD" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-O2 \
  -DCMAKE_C_FLAGS_RELEASE=-O2 -DZELKOR_SANITIZE="$sanitize"
cmake --build "$BUILD" -j "$(jobs)"
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1 second_deadlock_stack=1 suppressions=$ROOT/scripts/tsan.supp}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1 halt_on_error=1}"
cd "$BUILD"
ctest --output-on-failure -j "$(jobs)" --timeout 600 "${args[@]}"
