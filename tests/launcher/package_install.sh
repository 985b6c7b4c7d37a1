#!/usr/bin/env bash
# The Debian package end to end: built from this build tree (cpack), unpacked
# into a temporary root (dpkg -x), its program run from another directory
# with no --data finds the installed data set and plays scene 6 headless to
# its end; --version matches the package's version; lintian finds no error
# or warning; the manual page renders.
set -u
build="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_AUDIODRIVER=dummy
fail() { echo "FAIL: $*"; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(ls "$work"/pkg/mirelune_*_amd64.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "no mirelune_<version>_amd64.deb was made"
version=$(dpkg-deb -f "$deb" Version)
[ "$(basename "$deb")" = "mirelune_${version}_amd64.deb" ] || fail "package file name $(basename "$deb")"
dpkg-deb -f "$deb" Depends | grep -q "libsdl2-2.0-0" || fail "no library dependencies worked out: $(dpkg-deb -f "$deb" Depends)"

dpkg -x "$deb" "$work/root"
prog="$work/root/usr/bin/mirelune"
[ -x "$prog" ] || fail "no usr/bin/mirelune in the package"
for f in usr/share/mirelune/mirel.mrv usr/share/mirelune/mirel.cfg usr/share/mirelune/music.wma \
         usr/share/mirelune/mirel_lune.ogg usr/share/mirelune/res/skin.bmp \
         usr/share/applications/mirelune.desktop usr/share/icons/hicolor/48x48/apps/mirelune.png \
         usr/share/icons/hicolor/256x256/apps/mirelune.png usr/share/man/man6/mirelune.6.gz; do
  [ -s "$work/root/$f" ] || fail "$f is not in the package"
done
[ "$("$prog" --version)" = "mirelune $version" ] || fail "--version says '$("$prog" --version)', the package $version"

# From / with no data set of its own and none in the XDG folders: the one
# installed beside the program is found.
(cd / && HOME="$work" XDG_DATA_HOME="$work/none" XDG_DATA_DIRS="$work/none" \
   "$prog" --headless --fixed-fps 30 --size 320x240 --scene 6 --screenshot "6:7.9:$work/end.png") \
  >"$work/run.log" 2>&1 || { cat "$work/run.log"; fail "the installed program exited $?"; }
[ -s "$work/end.png" ] || fail "the installed program did not play scene 6 to its end"
echo "installed program: found its data, played scene 6 to the end"

MANWIDTH=80 man -l "$work/root/usr/share/man/man6/mirelune.6.gz" 2>/dev/null >"$work/man.txt"
grep -q "EXIT STATUS" "$work/man.txt" && grep -q -- "--supersample" "$work/man.txt" \
  || fail "the manual page does not render"

if command -v lintian >/dev/null; then
  lintian --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>&1
  grep -E '^(E|W): ' "$work/lintian.txt" && fail "lintian reports the lines above"
  echo "lintian: no errors or warnings"
else
  echo "lintian is not installed (scripts/setup.sh installs it): skipped"
  exit 77
fi
