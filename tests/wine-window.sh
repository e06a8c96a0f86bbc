#!/bin/sh
# Runs a windowed test under Wine. The headless tests' Wine server must be gone
# first (it outlives its last program by a few seconds): a server started
# without a display cannot make windows, so this run starts its own.
wineserver -w
exec "$@"
