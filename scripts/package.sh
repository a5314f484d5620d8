#!/usr/bin/env bash
# Makes the installer zelkor-VERSION-setup.run (the one the update service runs):
# builds the release of that version (installing what is missing), installs it
# into a staging folder and puts the installer's shell header (scripts/installer.sh)
# in front of a gzip-compressed tar of that folder.
#
#   bash scripts/package.sh VERSION [--out DIR] [--stage DIR]
#
# --out DIR     where the installer is written (default: build/package)
# --stage DIR   packages this installed tree (bin/, share/) as it is, without building
#
# The release build takes ZELKOR_RELEASE_PUBLIC_KEY_HEX, ZELKOR_UPDATE_ANNOUNCEMENT_URL
# and ZELKOR_ERROR_REPORT_BASE_URL from the environment when they are set.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

usage() { echo "usage: bash scripts/package.sh VERSION [--out DIR] [--stage DIR]" >&2; exit 2; }
[ $# -ge 1 ] || usage
version="$1"; shift
out="$ROOT/build/package"
stage=""
while [ $# -gt 0 ]; do
  case "$1" in
    --out) [ $# -ge 2 ] || usage; out="$2"; shift 2 ;;
    --out=*) out="${1#--out=}"; shift ;;
    --stage) [ $# -ge 2 ] || usage; stage="$2"; shift 2 ;;
    --stage=*) stage="${1#--stage=}"; shift ;;
    *) usage ;;
  esac
done
# The version the programs announce and compare (major.minor[.patch][-label]); it
# also names the installer file, so it keeps to letters, digits, dots and dashes.
if ! [[ "$version" =~ ^[vV]?[0-9]{1,9}\.[0-9]{1,9}(\.[0-9]{1,9})?(-[0-9A-Za-z.-]*)?$ ]]; then
  echo "package.sh: \"$version\" is not a version (major.minor.patch, e.g. 0.2.13)" >&2
  exit 2
fi

if [ -z "$stage" ]; then
  ensure_packages
  BUILD="$ROOT/build/release"
  configure_release "$BUILD"
  settings=(-DZELKOR_GUI=ON -DZELKOR_VERSION="$version")
  for name in ZELKOR_RELEASE_PUBLIC_KEY_HEX ZELKOR_UPDATE_ANNOUNCEMENT_URL ZELKOR_ERROR_REPORT_BASE_URL; do
    if [ -n "${!name:-}" ]; then settings+=(-D"$name=${!name}"); fi
  done
  cmake "$BUILD" "${settings[@]}" >/dev/null
  cmake --build "$BUILD" --target zelkor_cli zelkor_win32 -j "$(jobs)" >&2
  stage="$BUILD/package-stage"
  rm -rf "$stage"
  cmake --install "$BUILD" --prefix "$stage" >/dev/null
fi
[ -x "$stage/bin/zelkor_cli" ] || { echo "package.sh: $stage holds no bin/zelkor_cli" >&2; exit 1; }

mkdir -p "$out"
work="$(mktemp -d "$out/.package.XXXXXX")"
trap 'rm -rf "$work"' EXIT
# Owned by root in the archive (an all-users install keeps that), in name order
# and without time stamps in the compressed stream, so equal trees give equal bytes.
tar -C "$stage" --sort=name --owner=0 --group=0 --numeric-owner -cf - . | gzip -n -6 >"$work/payload.tar.gz"
sha="$(sha256sum "$work/payload.tar.gz" | cut -d ' ' -f 1)"
sed -e "s/@VERSION@/$version/g" -e "s/@PAYLOAD_SHA256@/$sha/" "$ROOT/scripts/installer.sh" >"$work/header"
# The offset field is as wide as its placeholder, so filling it keeps the header's length.
offset="$(wc -c <"$work/header")"
field="$(printf '%-16s' "$offset")"
sed -i -e "s/@PAYLOAD_OFFSET@/$field/" "$work/header"
[ "$(wc -c <"$work/header")" = "$offset" ] || { echo "package.sh: the header changed length" >&2; exit 1; }
installer="$out/zelkor-$version-setup.run"
cat "$work/header" "$work/payload.tar.gz" >"$work/setup.run"
chmod 0755 "$work/setup.run"
mv -f "$work/setup.run" "$installer"
echo "$installer"
