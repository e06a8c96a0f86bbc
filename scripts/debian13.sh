# Needs root (chroot), through sudo when the script runs as another user.
# A Debian 13 system made with debootstrap and kept in the cache, in which
# the Windows build (Qt 6.8 and MinGW-w64 from Debian 13, Wine 10) and the
# Linux suite on Qt 6.8 run. Each run enters it in a mount namespace of its
# own: the checkout at the same path as outside, the build folders of the
# Linux presets put over by the system's own for that checkout (so that they
# never mix with the Debian 12 builds), a fresh /tmp. What is installed or
# built in there (packages, Qt for Windows) stays for the next run.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

debian13_root="${XDG_CACHE_HOME:-$HOME/.cache}/orvanel/debian-13"

as_root=()
[ "$(id -u)" -ne 0 ] && as_root=(sudo)

need_debian13_root() {
    [ -f "$debian13_root/.complete" ] && return 0
    need_packages debootstrap debian-archive-keyring
    "${as_root[@]}" rm -rf "$debian13_root"
    "${as_root[@]}" debootstrap --variant=minbase \
        --keyring=/usr/share/keyrings/debian-archive-keyring.gpg \
        trixie "$debian13_root" http://deb.debian.org/debian >/dev/null
    "${as_root[@]}" touch "$debian13_root/.complete"
}

# Runs a command in the Debian 13 system, from the checkout.
in_debian13() {
    need_debian13_root
    "${as_root[@]}" cp /etc/resolv.conf "$debian13_root/etc/resolv.conf"
    "${as_root[@]}" unshare --mount --propagation private -- bash -euo pipefail -c '
        root="$1" top="$2"
        shift 2
        # Its own mount point, so that a script in there can make a mount
        # namespace of its own again.
        mount --bind "$root" "$root"
        mount --rbind /dev "$root/dev"
        mount -t proc proc "$root/proc"
        mount --rbind /sys "$root/sys"
        mount -t tmpfs tmpfs "$root/tmp"
        mkdir -p "$root$top"
        mount --bind "$top" "$root$top"
        # What the run makes in the checkout belongs to root while it runs
        # (Wine takes no prefix that another user owns), and goes back to the
        # owner of the checkout at the end, so that a later build as that
        # user (scripts/test after sudo scripts/test-windows) can write there.
        owner="$(stat -c %u:%g "$top")"
        hand_back() {
            find "$top" \( -path "$top/build" -o -path "$top/build-sanitize" -o -path "$top/.git" \) \
                -prune -o -user 0 -print0 | xargs -0r chown -h "$owner"
        }
        if [ "$owner" != 0:0 ]; then
            [ ! -d "$top/build-windows" ] || chown -Rh 0:0 "$top/build-windows"
            trap hand_back EXIT
        fi
        # One set a checkout: a build folder knows the source it was made for.
        builds="$root/root/builds/$(printf %s "$top" | sha256sum | cut -c1-16)"
        for build in build build-sanitize; do
            mkdir -p "$top/$build" "$builds/$build"
            chown "$owner" "$top/$build"
            mount --bind "$builds/$build" "$root$top/$build"
        done
        # What a release build takes from its caller: the time its files
        # carry, and the time zone and locale that must not change them.
        keep=()
        for name in SOURCE_DATE_EPOCH TZ LC_ALL; do
            [ -n "${!name:-}" ] && keep+=("$name=${!name}")
        done
        chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 \
            PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
            "${keep[@]}" ORVANEL_IN_DEBIAN13=1 bash -c "cd \"\$0\" && exec \"\$@\"" "$top" "$@"
    ' in-debian13 "$debian13_root" "$top" "$@"
}

in_debian13_already() {
    [ "${ORVANEL_IN_DEBIAN13:-}" = 1 ]
}
