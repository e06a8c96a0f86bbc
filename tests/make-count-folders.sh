#!/bin/sh
# Makes the folders of empty .3dz files that the count tests read, from the
# Linux side, into $1/32767 and $1/32768: under Wine, making them through
# Windows' calls takes minutes. A folder already whole is kept. Also
# $1/device-names: files named as Windows names its devices (CON.3dz,
# aux.3dz ...), as a Linux disk or a Samba share can hold them, which Windows'
# own calls could not make by those names. And $1/links/link, a link to a
# folder, which Windows' calls cannot make. And $1/folder-names: folders
# named as Windows' plain paths do not name them (aux, a name ending in a dot
# or a space), each with two files and a subfolder.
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
mkdir -p "$root/device-names"
for name in CON aux nul com1 lpt1 prn; do
    printf '\177AHDR-%s' "$name" > "$root/device-names/$name.3dz"
done
mkdir -p "$root/links/target"
ln -sfn target "$root/links/link"
for name in aux dot. 'space '; do
    mkdir -p "$root/folder-names/$name/sub"
    printf '\177AONE' > "$root/folder-names/$name/one.3dz"
    printf '\177ATWO' > "$root/folder-names/$name/two.3dz"
done
