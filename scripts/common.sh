# Shared by the set-up commands: installs missing Debian packages and
# configures a build folder. Sourced, not run.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

ZELKOR_PACKAGES=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
  libtbb-dev libssl-dev libcurl4-openssl-dev libstb-dev zlib1g-dev locales-all
  libcgal-dev libgmp-dev
  libgtk-3-dev libepoxy-dev libegl-dev xvfb xauth libgl1-mesa-dri fonts-dejavu-core fonts-liberation2
  assimp-utils admesh blender python3-numpy python3-ezdxf jq strace python3-pil libembree-dev
  openssl python3-cryptography glslang-tools unzip pngcheck python3-shapely python3-scipy imagemagick
  netpbm fonttools libfreetype-dev libfontconfig-dev xdotool libxfixes-dev shared-mime-info
  desktop-file-utils libglib2.0-bin)

ensure_packages() {
  local missing=()
  for p in "${ZELKOR_PACKAGES[@]}" "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}" >&2
    local sudo=""
    [ "$(id -u)" = 0 ] || sudo="sudo"
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# configure_build DIR [cmake args...]: configures once, then builds incrementally.
configure_build() {
  local dir="$1"; shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null
  fi
}

# ensure_npm_peers: node and npm (Debian's packages when either is missing),
# then the npm peers of the tests exactly as tests/package-lock.json pins them.
ensure_npm_peers() {
  if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
    ensure_packages nodejs npm
  fi
  local lock="$ROOT/tests/package-lock.json"
  local installed="$ROOT/tests/node_modules/.package-lock.json"
  if [ ! -f "$installed" ] || [ "$lock" -nt "$installed" ]; then
    (cd "$ROOT/tests" && npm ci --no-audit --no-fund --loglevel=error)
  fi
}

# with_window_when_gtk DIR: turns the window program on in the build DIR when GTK 3 is
# there (the packages above install it); zelkor_cli never needs it.
with_window_when_gtk() {
  if pkg-config --exists gtk+-3.0 && ! grep -q '^ZELKOR_GUI:BOOL=ON' "$1/CMakeCache.txt"; then
    cmake "$1" -DZELKOR_GUI=ON >/dev/null
  fi
}

# configure_release DIR [cmake args...]: the release build that run.sh, window.sh and
# package.sh share, with the window program when GTK 3 is there, so that one
# cmake --install of it puts both programs, the desktop entry and the icons in place.
configure_release() {
  local dir="$1"; shift
  configure_build "$dir" -DCMAKE_BUILD_TYPE=Release -DZELKOR_TESTS=OFF "$@"
  with_window_when_gtk "$dir"
}

# release_programs DIR: the programs the build DIR makes and installs, one a line.
release_programs() {
  echo zelkor_cli
  if grep -q '^ZELKOR_GUI:BOOL=ON' "$1/CMakeCache.txt"; then echo zelkor_win32; fi
}

jobs() { nproc 2>/dev/null || echo 2; }
# jobs_within_memory KB: one job per KB of the memory available now, at least one and at most
# one per core. A sanitizer build's test process (and the program it starts) takes gigabytes.
jobs_within_memory() {
  local avail n
  avail="$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo 2>/dev/null)"
  n=$(( ${avail:-0} / $1 ))
  [ "$n" -ge 1 ] || n=1
  [ "$n" -le "$(jobs)" ] || n="$(jobs)"
  echo "$n"
}
