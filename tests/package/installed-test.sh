#!/usr/bin/env bash
# installed-test.sh install|deb BUILD FILE... — stargarden as a user gets it,
# away from the build tree:
#   install  `cmake --install BUILD` into a fresh prefix;
#   deb      the Debian package made by CPack from BUILD, which lintian accepts
#            with no error, unpacked into a fresh root (dpkg-deb -x), its
#            control fields checked.
# Either way the tree holds exactly FILE... (paths within the prefix, /usr for
# the package), and the command run from it with a bare environment (from an
# empty folder, no build folder on the path, no STARGARDEN_PLUGINS) tells its
# version, lists the six effects and their 2.1 forms in the installed plugin
# folders, renders the tunnel in both forms, and
# still honours --plugins and STARGARDEN_PLUGINS.
set -euo pipefail
mode=$1 build=$2
shift 2
tmp=$(realpath "$(mktemp -d)")
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

case $mode in
  install)
    root=$tmp/prefix prefix=""
    cmake --install "$build" --prefix "$root" >/dev/null ;;
  deb)
    root=$tmp/root prefix=usr/
    cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/cpack" >/dev/null
    deb=$(echo "$tmp"/cpack/stargarden_*.deb)
    lintian --fail-on error "$deb" || fail "lintian finds errors"
    dpkg-deb -x "$deb" "$root"
    [ "$(dpkg-deb -f "$deb" Package)" = stargarden ] || fail "package name"
    [ "$(dpkg-deb -f "$deb" Section)" = video ] || fail "section"
    dpkg-deb -f "$deb" Maintainer | grep -q '^[^<]\+ <[^@]\+@[^>]\+>$' || fail "maintainer"
    for library in libavcodec libavformat libglew libc6 libstdc++6 libegl1; do
      dpkg-deb -f "$deb" Depends | grep -q "$library" || fail "Depends has no $library: $(dpkg-deb -f "$deb" Depends)"
    done ;;
  *) fail "mode $mode" ;;
esac

expected=$(printf "$prefix%s\n" "$@" | sort)
found=$(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | sort)
[ "$found" = "$expected" ] || fail "installed files differ:
$(diff <(echo "$expected") <(echo "$found"))"

installed=$root/${prefix}bin/stargarden
plugins=$root/${prefix}lib/stargarden/plugins
mkdir "$tmp/work"
cd "$tmp/work"
# run [VARIABLE=value...]: the command with $arguments in a bare environment.
# A sanitized build's settings pass through (suppressions, the preloaded driver).
sanitizer=()
for name in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS LD_PRELOAD; do
  [ -n "${!name:-}" ] && sanitizer+=("$name=${!name}")
done
run() { env -i PATH=/usr/bin:/bin HOME="$tmp/work" "${sanitizer[@]}" "$@" "$installed" "${arguments[@]}"; }

arguments=(--version)
version=$(run)
[ "$(echo "$version" | head -1)" = "stargarden $STARGARDEN_VERSION" ] || fail "version: $version"
for part in "hosts FFGL 1.5" "libavcodec $(pkg-config --modversion libavcodec)" \
            "libavformat $(pkg-config --modversion libavformat)" "GLEW $(pkg-config --modversion glew)" "llvmpipe"; do
  echo "$version" | grep -qF "$part" || fail "--version says no \"$part\": $version"
done

arguments=(list)
listed=$(run)
[ "$(echo "$listed" | head -1)" = "Plugins in $plugins" ] || fail "list: $listed"
[ "$(echo "$listed" | grep -c ' available$')" = 12 ] || fail "list: $listed"  # the six and their 2.1 forms
echo "$listed" | grep -qxF "FFGL 2.1 forms in ${plugins}-ffgl2" || fail "list: no 2.1 forms: $listed"
[ "$(run STARGARDEN_PLUGINS="$tmp" | grep -c ' not built$')" = 6 ] || fail "STARGARDEN_PLUGINS not honoured"
arguments=(--plugins "$tmp" list)
[ "$(run | grep -c ' not built$')" = 6 ] || fail "--plugins not honoured"

for effect in tunnel tunnel2; do
  arguments=(render $effect -n 3 -s 64x36 -q -o out/$effect.mp4)
  [ "$(run | tail -1)" = "wrote out/$effect.mp4" ] || fail "render $effect"
  [ -s out/$effect.mp4 ] || fail "no out/$effect.mp4"
done
echo "ok: $mode"
