#!/bin/sh
# Runs a command ($@) on the X server of $DISPLAY under a real window
# manager, openbox, which places new windows itself, as desktops do.
set -eu
openbox --sm-disable >/dev/null 2>&1 &
manager=$!
trap 'kill "$manager" 2>/dev/null || true' EXIT
# Until openbox has taken the screen.
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
"$@"
