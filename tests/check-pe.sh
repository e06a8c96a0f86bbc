#!/bin/sh
# The Windows programs ($2 ...) are built hardened, as far as MinGW-w64 goes:
# their PE headers ask for address space randomisation, 64-bit included
# (dynamic base, high-entropy VA) and for no execution of data (NX), and
# their code has the stack protector. $1 is the MinGW objdump.
set -eu
objdump="$1"
shift
nm="$(dirname "$objdump")/$(basename "$objdump" | sed 's/objdump/nm/')"
status=0
for program in "$@"; do
    headers="$("$objdump" -p "$program")"
    for flag in HIGH_ENTROPY_VA DYNAMIC_BASE NX_COMPAT; do
        if ! echo "$headers" | grep -Eq "^[[:space:]]+(IMAGE_DLL_CHARACTERISTICS_)?$flag\$"; then
            echo "$(basename "$program"): no $flag"
            status=1
        fi
    done
    if ! "$nm" "$program" | grep -q '__stack_chk_fail'; then
        echo "$(basename "$program"): no stack protector"
        status=1
    fi
done
[ "$status" -eq 0 ] && echo "pe ok: $*"
exit "$status"
