#!/bin/sh
# Zelkor @VERSION@ installer: this shell header, then a gzip-compressed tar of the
# installed tree (bin/, share/) whose SHA-256 the header carries. Made by
# scripts/package.sh; runs under any POSIX shell with coreutils, tar, gzip and flock.
#
#   zelkor-@VERSION@-setup.run [--silent] [--no-restart] [--current-user | --all-users] [--log=FILE]
#
# --current-user (the default for a user other than root) installs into
# $XDG_DATA_HOME/zelkor with links in ~/.local/bin and the desktop entry, icons
# and file type in the user's own folders; --all-users (the default for root)
# into /opt/zelkor with links in /usr/local/bin and the rest under
# /usr/local/share (below $DESTDIR when it is set). --silent writes nothing to
# the terminal; --log=FILE appends every step to FILE; without --no-restart the
# installed window program is started afterwards (for the current user only).
#
# The release is unpacked beside the installed one and switched in by renaming
# the link "current" over the old one, so the installation is the old release
# or the new one, never a mix. One installer runs at a time per target: a second
# one waits for the first. Exit status: 0 installed, 1 failed (the earlier
# installation, if any, left as it was).
VERSION='@VERSION@'
PAYLOAD_SHA256='@PAYLOAD_SHA256@'
PAYLOAD_OFFSET=@PAYLOAD_OFFSET@
LOCK_WAIT_SECONDS=600

set -u
umask 022
LC_ALL=C
export LC_ALL
self=$0
silent=0
restart=1
scope=
log=
nl='
'
# What the run has made so far, for the clean-up of a failure: the work folder, the
# new release, the temporaries (one a line) and whether "current" was switched.
work=
release=
temps=
switched=0
old_target=

# Runs COMMAND with each line of LIST as its last argument (paths may hold blanks).
each_line() { # LIST COMMAND...
  each_list=$1
  shift
  each_ifs=$IFS
  IFS=$nl
  set -f
  for each_item in $each_list; do
    IFS=$each_ifs
    "$@" "$each_item"
    IFS=$nl
  done
  set +f
  IFS=$each_ifs
}

say() {
  if [ -n "$log" ]; then
    printf '%s %s\n' "$(date '+%Y-%m-%d %H:%M:%S')" "$*" >>"$log" 2>/dev/null || true
  fi
  if [ "$silent" = 0 ]; then printf 'zelkor installer: %s\n' "$*" >&2; fi
}

usage() {
  printf '%s\n' "Usage: $self [--silent] [--no-restart] [--current-user | --all-users] [--log=FILE]" \
    "Installs Zelkor $VERSION for the current user (\$XDG_DATA_HOME/zelkor, links in ~/.local/bin)" \
    "or for all users (/opt/zelkor, links in /usr/local/bin; run it as root)."
}

# Undoes what this run did and ends with status 1.
fail() {
  say "failed: $*"
  if [ "$switched" = 1 ]; then
    if [ -n "$old_target" ]; then
      ln -s "$old_target" "$base/.current.undo-$$" 2>/dev/null &&
        mv -f -T "$base/.current.undo-$$" "$base/current" 2>/dev/null
    else
      rm -f "$base/current"
    fi
  fi
  each_line "$temps" rm -f
  if [ -n "$release" ]; then rm -rf "$release"; fi
  if [ -n "$work" ]; then rm -rf "$work"; fi
  say "the earlier installation was kept"
  exit 1
}

trap 'fail "interrupted"' HUP INT TERM

for arg in "$@"; do
  case $arg in
    --silent) silent=1 ;;
    --no-restart) restart=0 ;;
    --current-user | --all-users)
      want=user
      [ "$arg" = --all-users ] && want=all
      if [ -n "$scope" ] && [ "$scope" != "$want" ]; then
        usage >&2
        say "failed: --current-user and --all-users exclude each other"
        exit 1
      fi
      scope=$want
      ;;
    --log=*) log=${arg#--log=} ;;
    -h | --help) usage; exit 0 ;;
    *)
      usage >&2
      say "failed: unknown argument $arg"
      exit 1
      ;;
  esac
done

if [ -n "$log" ] && ! (: >>"$log") 2>/dev/null; then
  log_refused=$log
  log=
  say "cannot write the log $log_refused; going on without it"
fi
if [ -z "$scope" ]; then
  if [ "$(id -u)" = 0 ]; then scope=all; else scope=user; fi
fi

# Where the release goes: BASE holds the releases and "current"; LINK_BASE is the
# same folder as the installed programs will see it (without DESTDIR).
if [ "$scope" = user ]; then
  case ${HOME:-} in /*) ;; *) fail "HOME is not set to an absolute path" ;; esac
  data=${XDG_DATA_HOME:-}
  case $data in /*) ;; *) data=$HOME/.local/share ;; esac
  base=$data/zelkor
  link_base=$base
  bindir=$HOME/.local/bin
  share=$data
else
  root=${DESTDIR:-}
  base=$root/opt/zelkor
  link_base=/opt/zelkor
  bindir=$root/usr/local/bin
  share=$root/usr/local/share
fi
case $base$bindir$share in *"$nl"*) fail "the installation folders' names hold a line break" ;; esac
say "installing Zelkor $VERSION into $base"

if [ ! -d "$base" ]; then
  if [ "$scope" = user ]; then
    mkdir -p -m 0700 "$base" 2>/dev/null || fail "cannot create $base"
  else
    mkdir -p "$base" 2>/dev/null || fail "cannot create $base"
  fi
fi
if [ -L "$base/current" ] || [ ! -e "$base/current" ]; then :; else
  fail "$base/current is not a link made by this installer"
fi

# One installer at a time: the second waits for the lock of the first. The lock's
# descriptor must not be the one this script is read from (started as /dev/fd/N).
command -v flock >/dev/null 2>&1 || fail "flock is missing"
lock_fd=9
[ "$self" = /dev/fd/9 ] && lock_fd=8
if ! (: >>"$base/.install.lock") 2>/dev/null || ! eval "command exec $lock_fd>>\"\$base/.install.lock\""; then
  fail "cannot write to $base"
fi
if ! flock -n "$lock_fd"; then
  say "another installer is running; waiting for it"
  flock -w "$LOCK_WAIT_SECONDS" "$lock_fd" || fail "another installer kept $base locked for $LOCK_WAIT_SECONDS s"
fi

# What an earlier run left when it was killed where it could not clean up (kill -9, a
# power cut): its temporaries beside the targets (".NAME.new-PID", ".current.undo-PID"),
# whose PID runs no more, and its work folders, which only a run holding the lock uses.
remove_leftovers() { # FOLDER NAME
  for left in "$1/.$2.new-"* "$1/.$2.undo-"*; do
    [ -e "$left" ] || [ -L "$left" ] || continue
    pid=${left##*-}
    case $pid in '' | *[!0-9]*) continue ;; esac
    [ "$pid" = "$$" ] && continue
    [ -d "/proc/$pid" ] && continue
    rm -f "$left" && say "removed $left, left by an earlier run"
  done
}
remove_leftovers "$base" current
for p in zelkor_cli zelkor_win32; do remove_leftovers "$bindir" "$p"; done
remove_leftovers "$share/mime/packages" zelkor.xml
for size in 48x48 128x128 256x256; do remove_leftovers "$share/icons/hicolor/$size/apps" zelkor.png; done
remove_leftovers "$share/applications" zelkor.desktop
for old in "$base"/.install.*; do
  [ -d "$old" ] && [ ! -L "$old" ] || continue
  rm -rf "$old" && say "removed $old, left by an earlier run"
done

# The payload: copied out once, checked, and unpacked from that very copy.
work=$(mktemp -d "$base/.install.XXXXXX" 2>/dev/null) || { work=; fail "cannot write to $base"; }
tail -c +$((PAYLOAD_OFFSET + 1)) "$self" >"$work/payload.tar.gz" 2>/dev/null || fail "cannot read $self"
actual=$(sha256sum "$work/payload.tar.gz" | cut -d ' ' -f 1)
[ "$actual" = "$PAYLOAD_SHA256" ] || fail "the installer is damaged (its contents do not match their SHA-256)"
mkdir "$work/tree" && tar -xzf "$work/payload.tar.gz" -C "$work/tree" --no-same-owner 2>/dev/null ||
  fail "cannot unpack into $base (full disk?)"
[ -x "$work/tree/bin/zelkor_cli" ] || fail "the installer holds no programs"
printf '%s\n' "$VERSION" >"$work/tree/.zelkor-release" || fail "cannot write to $base"

name=$VERSION
if [ -e "$base/$name" ] || [ -L "$base/$name" ]; then name=$VERSION-$(date +%Y%m%d%H%M%S)-$$; fi
mv -T "$work/tree" "$base/$name" || fail "cannot write to $base"
release=$base/$name
rm -rf "$work"
work=

# Quotes PATH for the Exec line of a desktop entry: the argument quoting of desktop
# entries, and then the escapes of their string values.
desktop_exec_path() {
  case $1 in
    *[!A-Za-z0-9/._+-]*)
      printf '%s' "$1" | sed -e 's/[\\"`$]/\\&/g' -e 's/\\/\\\\/g' -e 's/%/%%/g' -e 's/^/"/' -e 's/$/"/'
      ;;
    *) printf '%s' "$1" ;;
  esac
}
# Everything that goes outside BASE is written beside its final name first; TARGETS
# lists the final names, one a line.
targets=
temp_of() { printf '%s/.%s.new-%s' "$(dirname "$1")" "$(basename "$1")" "$$"; }
# Makes TARGET's folder and notes TARGET and its temporary (in T).
stage_target() {
  mkdir -p "$(dirname "$1")" 2>/dev/null || fail "cannot create $(dirname "$1")"
  t=$(temp_of "$1")
  temps=$temps$t$nl
  targets=$targets$1$nl
  rm -f "$t"
}
stage_file() { # SOURCE TARGET: copies SOURCE to a temporary beside TARGET
  stage_target "$2"
  cp "$1" "$t" 2>/dev/null || fail "cannot write $(dirname "$2")"
}
stage_link() { # TARGET_TEXT LINK
  stage_target "$2"
  ln -s "$1" "$t" 2>/dev/null || fail "cannot write $(dirname "$2")"
}

programs=zelkor_cli
[ -x "$release/bin/zelkor_win32" ] && programs="$programs zelkor_win32"
for p in $programs; do
  stage_link "$link_base/current/bin/$p" "$bindir/$p"
done
mime=$release/share/mime/packages/zelkor.xml
if [ -f "$mime" ]; then stage_file "$mime" "$share/mime/packages/zelkor.xml"; fi
for size in 48x48 128x128 256x256; do
  icon=$release/share/icons/hicolor/$size/apps/zelkor.png
  if [ -f "$icon" ]; then stage_file "$icon" "$share/icons/hicolor/$size/apps/zelkor.png"; fi
done
entry=$release/share/applications/zelkor.desktop
if [ -f "$entry" ]; then
  exec_path=$(desktop_exec_path "$link_base/current/bin/zelkor_win32" | sed -e 's/[\\&|]/\\&/g')
  stage_target "$share/applications/zelkor.desktop"
  sed -e "s|^Exec=.*|Exec=$exec_path %f|" "$entry" >"$t" 2>/dev/null || fail "cannot write $share/applications"
fi

# The switch: "current" is renamed over the old link in one step.
if [ -L "$base/current" ]; then old_target=$(readlink "$base/current"); fi
rm -f "$base/.current.new-$$"
ln -s "$name" "$base/.current.new-$$" || fail "cannot write to $base"
temps=$temps$base/.current.new-$$$nl
mv -f -T "$base/.current.new-$$" "$base/current" || fail "cannot switch $base/current"
switched=1
put_in_place() { mv -f -T "$(temp_of "$1")" "$1" || fail "cannot replace $1"; }
each_line "$targets" put_in_place
switched=0
temps=
release=
trap - HUP INT TERM

# Earlier releases go: only folders this installer made (they carry its mark).
for old in "$base"/* "$base"/.install.*; do
  [ -d "$old" ] && [ ! -L "$old" ] || continue
  [ "$old" = "$base/$name" ] && continue
  case $old in "$base"/.install.*) ;; *) [ -f "$old/.zelkor-release" ] || continue ;; esac
  rm -rf "$old" || say "could not remove the earlier release $old"
done

# The desktop's databases, when their tools are installed.
if [ -d "$share/mime/packages" ] && command -v update-mime-database >/dev/null 2>&1; then
  update-mime-database "$share/mime" >/dev/null 2>&1 || say "update-mime-database $share/mime failed"
fi
if [ -d "$share/applications" ] && command -v update-desktop-database >/dev/null 2>&1; then
  update-desktop-database "$share/applications" >/dev/null 2>&1 ||
    say "update-desktop-database $share/applications failed"
fi
if [ -f "$share/icons/hicolor/index.theme" ] && command -v gtk-update-icon-cache >/dev/null 2>&1; then
  gtk-update-icon-cache -q "$share/icons/hicolor" >/dev/null 2>&1 || true
fi
say "installed Zelkor $VERSION in $base/$name"

if [ "$restart" = 1 ] && [ "$scope" = user ] && [ -x "$base/current/bin/zelkor_win32" ] &&
  [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  say "starting $base/current/bin/zelkor_win32"
  (cd "$HOME" && eval "exec $lock_fd>&-" && exec "$base/current/bin/zelkor_win32" </dev/null >/dev/null 2>&1) &
fi
exit 0
