#!/usr/bin/env bash
# Builds zelkor_cli (installing what is missing) and runs it with the given arguments.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
ensure_packages
BUILD="$ROOT/build/release"
configure_build "$BUILD" -DCMAKE_BUILD_TYPE=Release -DZELKOR_TESTS=OFF
cmake --build "$BUILD" --target zelkor_cli -j "$(jobs)" >&2
exec "$BUILD/zelkor_cli" "$@"
