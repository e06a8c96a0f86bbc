#!/bin/sh
# Makes the folders of empty .3dz files that the count tests read, from the
# Linux side, into $1/32767 and $1/32768: under Wine, making them through
# Windows' calls takes minutes. A folder already whole is kept.
set -eu
root="$1"
for count in 32767 32768; do
    dir="$root/$count"
    if [ "$(find "$dir" -mindepth 1 -maxdepth 1 2>/dev/null | wc -l)" -ne "$count" ]; then
        rm -rf "$dir"
        mkdir -p "$dir"
        (cd "$dir" && seq 0 $((count - 1)) | sed 's/.*/f&.3dz/' | xargs touch)
    fi
done
