#!/bin/sh
# The program ($1), started with no folder on the X server of $DISPLAY, opens
# in the folder it was started in, unless the system chose that one: from the
# root (where a desktop launcher may start it) or from the program's own
# folder it opens in the home folder. Read from the running program's current
# folder once its window is up.
set -eu
program="$(realpath "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/home" "$work/chosen"
home="$(realpath "$work/home")"

# Each wait below gives up after this many seconds: a loaded machine, and a
# sanitized program, can take many times as long as a quiet one.
patience=60
now() { date +%s; }

# A program that cannot connect to the X server gives up at once, so it is
# started only once the server answers.
give_up=$(($(now) + patience))
until xwininfo -root >/dev/null 2>&1; do
    if [ "$(now)" -ge "$give_up" ]; then
        echo "the X server of $DISPLAY did not answer within $patience s" >&2
        exit 1
    fi
    sleep 0.1
done

# The folder the program is in when its window is shown, started in $1.
opens_in() {
    (cd "$1" && HOME="$home" exec "$program" -platform xcb) >"$work/log" 2>&1 &
    pid=$!
    shown=0
    give_up=$(($(now) + patience))
    # Until the window is up, the program has ended, or patience runs out.
    while kill -0 "$pid" 2>/dev/null && [ "$(now)" -lt "$give_up" ]; do
        if xwininfo -root -tree 2>/dev/null | grep -q '"Orvanel"'; then
            shown=1
            break
        fi
        sleep 0.1
    done
    folder="$(readlink "/proc/$pid/cwd" || true)"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    if [ "$shown" -ne 1 ]; then
        echo "started in $1, the program showed no window:" >&2
        cat "$work/log" >&2
        return 1
    fi
    echo "$folder"
}

failed=0
expect() {
    got="$(opens_in "$1")" || {
        failed=1
        return
    }
    if [ "$got" != "$2" ]; then
        echo "started in $1 with no folder, it opened in $got, not $2"
        failed=1
    fi
}
expect / "$home"
expect "$(dirname "$program")" "$home"
expect "$work/chosen" "$(realpath "$work/chosen")"
exit "$failed"
