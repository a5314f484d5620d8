#!/usr/bin/env bash
# Builds the interactive program zelkor_win32 (installing what is missing) in the
# release build and starts it with the given arguments (a model file, for one).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
ensure_packages
BUILD="$ROOT/build/release"
configure_release "$BUILD"
if ! grep -q '^ZELKOR_GUI:BOOL=ON' "$BUILD/CMakeCache.txt"; then
  cmake "$BUILD" -DZELKOR_GUI=ON >/dev/null
fi
# Both programs, as run.sh builds them, so that the build stays one that installs whole.
# shellcheck disable=SC2046 # one program name a line
cmake --build "$BUILD" --target $(release_programs "$BUILD") -j "$(jobs)" >&2
exec "$BUILD/app/zelkor_win32" "$@"
