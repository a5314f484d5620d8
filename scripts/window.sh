#!/usr/bin/env bash
# Builds the interactive program zelkor_win32 (installing what is missing) in the
# release build and starts it with the given arguments (a model file, for one).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
ensure_packages
BUILD="$ROOT/build/release"
configure_build "$BUILD" -DCMAKE_BUILD_TYPE=Release -DZELKOR_TESTS=OFF
if ! grep -q '^ZELKOR_GUI:BOOL=ON' "$BUILD/CMakeCache.txt"; then
  cmake "$BUILD" -DZELKOR_GUI=ON >/dev/null
fi
cmake --build "$BUILD" --target zelkor_win32 -j "$(jobs)" >&2
exec "$BUILD/app/zelkor_win32" "$@"
