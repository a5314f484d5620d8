#!/usr/bin/env bash
# Builds the release (installing what is missing): zelkor_cli, and zelkor_win32 when GTK 3
# is there, so that cmake --install build/release installs both. Then runs zelkor_cli with
# the given arguments.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
ensure_packages
BUILD="$ROOT/build/release"
configure_release "$BUILD"
# shellcheck disable=SC2046 # one program name a line
cmake --build "$BUILD" --target $(release_programs "$BUILD") -j "$(jobs)" >&2
exec "$BUILD/zelkor_cli" "$@"
