#!/bin/sh
# No binary of ours may search for libraries in an empty or relative folder:
# the loader reads those as the current folder, and the program starts in the
# folder it examines. Checks every executable of the build in $1 and of an
# install of it, then starts the built program in a folder that holds a
# planted copy ($2) under the names of the libraries it loads, and fails if
# the copy was loaded.
set -eu
build="$(cd "$1" && pwd)"
planted="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The user's list of what `cmake --install` put where, which the uninstall
# of docs/packaging.md reads: this install must not take its place.
manifest="$build/install_manifest.txt"
listed="$(cat "$manifest" 2>/dev/null || echo none)"
cmake --install "$build" --component orvanel --prefix "$work/prefix" >/dev/null
[ "$(cat "$manifest" 2>/dev/null || echo none)" = "$listed" ] ||
    { echo "the test's install rewrote $manifest"; exit 1; }
failed=0
checked=0
for binary in $(find "$build" "$work/prefix" -type f -perm -u+x ! -name '*.so*' ! -name '*.sh'); do
    head -c 4 "$binary" | grep -q 'ELF' || continue
    checked=$((checked + 1))
    paths="$(readelf -d "$binary" | sed -n 's/.*(\(RPATH\|RUNPATH\)).*\[\(.*\)\]$/\2/p')"
    [ -n "$paths" ] || continue
    # Each entry must be absolute or begin with $ORIGIN; an empty one is the
    # current folder.
    if printf '%s\n' "$paths" | tr ':' '\n' | grep -qvE '^(/|\$ORIGIN(/|$))' ||
        printf '%s' "$paths" | grep -qE '(^|:)(:|$)'; then
        echo "$binary searches an empty or relative folder: [$paths]"
        failed=1
    fi
done
[ "$checked" -gt 0 ] || { echo "no binary found in $build"; exit 1; }

# The names the program asks the loader for, each planted.
mkdir "$work/folder"
for name in $(readelf -d "$build/orvanel" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'); do
    case "$name" in
    libc.so.* | libm.so.* | ld-linux*) ;; # the loader itself needs these to run the check
    *) cp "$planted" "$work/folder/$name" ;;
    esac
done
# A planted copy that the loader took either runs (the mark) or, lacking
# the real library's symbols, stops the program before main.
status=0
(cd "$work/folder" && timeout 60 "$build/orvanel" --version >"$work/log" 2>&1) || status=$?
if [ -e "$work/folder/planted-library-loaded" ] || [ "$status" -ne 0 ]; then
    echo "orvanel took a library planted in the folder it started in (status $status):"
    cat "$work/log"
    failed=1
fi
[ "$failed" -eq 0 ] && echo "runpath ok: $checked binaries"
exit "$failed"
