#!/bin/sh
# Makes the Debian package of the build in $1 and checks what it installs:
# the program, its desktop entry, metainfo and icons, and the Qt it needs.
set -eu
build="$1"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
# Making the package leaves the user's list of what `cmake --install` put
# where as it was: the uninstall of docs/packaging.md reads it.
manifest="$build/install_manifest.txt"
listed="$(cat "$manifest" 2>/dev/null || echo none)"
cpack --config "$build/CPackConfig.cmake" -B "$out" >/dev/null
[ "$(cat "$manifest" 2>/dev/null || echo none)" = "$listed" ] ||
    { echo "making the package rewrote $manifest"; exit 1; }
deb="$(ls "$out"/*.deb)"
contents="$(dpkg-deb -c "$deb")"
for path in ./usr/bin/orvanel ./usr/bin/orvanel-list ./usr/share/man/man1/orvanel-list.1.gz \
    ./usr/share/doc/orvanel/copyright \
    ./usr/share/doc/orvanel/changelog.Debian.gz \
    ./usr/share/man/man1/orvanel.1.gz \
    ./usr/share/applications/org.orvanel.Orvanel.desktop \
    ./usr/share/metainfo/org.orvanel.Orvanel.metainfo.xml \
    ./usr/share/icons/hicolor/scalable/apps/org.orvanel.Orvanel.svg \
    ./usr/share/icons/hicolor/48x48/apps/org.orvanel.Orvanel.png \
    ./usr/share/icons/hicolor/256x256/apps/org.orvanel.Orvanel.png; do
    echo "$contents" | grep -q " $path\$" || { echo "missing $path in $deb"; exit 1; }
done
depends="$(dpkg-deb -f "$deb" Depends)"
echo "$depends" | grep -q libqt6widgets6 || { echo "Depends lacks Qt Widgets: $depends"; exit 1; }
# Unpacked, the program finds every library it needs and starts (it runs
# until it is stopped), and its desktop entry and metainfo are valid.
dpkg-deb -x "$deb" "$out/root"
program="$out/root/usr/bin/orvanel"
# Linked against the system's Qt, it needs no library search path at all.
if readelf -d "$program" | grep -qE '\((RPATH|RUNPATH)\)'; then
    readelf -d "$program" | grep -E '\((RPATH|RUNPATH)\)'
    exit 1
fi
if ldd "$program" | grep -q "not found"; then
    ldd "$program"
    exit 1
fi
status=0
(cd "$out" && QT_QPA_PLATFORM=offscreen timeout 3 "$program") || status=$?
[ "$status" -eq 124 ] || { echo "orvanel ended with $status before it was stopped"; exit 1; }
# Stripped, and it answers --version without a display.
if readelf -S "$program" | grep -q '\.symtab'; then
    echo "$program is not stripped"
    exit 1
fi
version="$("$program" --version)"
echo "$version" | grep -qx "Orvanel [0-9.]*" || { echo "orvanel --version said: $version"; exit 1; }
"$out/root/usr/bin/orvanel-list" --version | grep -qx "orvanel-list [0-9.]*" ||
    { echo "orvanel-list --version did not answer"; exit 1; }
grep -q "^License: Expat" "$out/root/usr/share/doc/orvanel/copyright" ||
    { echo "the copyright file names no licence"; exit 1; }
# Lintian: no error, and no warning that is not answered in the overrides.
lintian --fail-on error,warning "$deb"
# Built with Debian's hardening flags: every program's compile line has
# them, and lintian shows no hardening tag, informational ones included. A
# sanitizer build has the sanitizers' checks instead, and is not shipped.
if grep -q '^ORVANEL_SANITIZE:BOOL=ON' "$build/CMakeCache.txt"; then
    hardened=no
else
    hardened=yes
fi
for flag in -D_FORTIFY_SOURCE=2 -fstack-protector-strong -fstack-clash-protection -fcf-protection; do
    [ "$hardened" = no ] || grep -q -- "$flag" "$build/compile_commands.json" ||
        { echo "the build lacks $flag"; exit 1; }
done
hardening=""
[ "$hardened" = no ] || hardening="$(lintian --display-info "$deb" | grep -E ': hardening-' || true)"
if [ -n "$hardening" ]; then
    echo "$hardening"
    exit 1
fi
desktop-file-validate "$out/root/usr/share/applications/org.orvanel.Orvanel.desktop"
appstreamcli validate --no-net "$out/root/usr/share/metainfo/org.orvanel.Orvanel.metainfo.xml" >/dev/null
echo "deb ok: $(basename "$deb") ($depends)"
