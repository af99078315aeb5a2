#!/usr/bin/env bash
# scripts/gui-display.sh: without $DISPLAY, start leaves an Xvfb running that accepts connections
# on the display it wrote, not on :0 (where every JUCE process without $DISPLAY would connect and
# break when it stops), and stop ends it and removes the state; with $DISPLAY set, start starts
# nothing. Usage: gui-display-test.sh SOURCE_DIR
set -euo pipefail
script=$1/scripts/gui-display.sh
work=$(mktemp -d)
state=$work/state
cleanup() {
    bash "$script" stop "$state" || true
    rm -rf "$work"
}
trap cleanup EXIT
failed=0

DISPLAY= bash "$script" start "$state" >/dev/null
read -r display pid < "$state"
[ "$(cat "/proc/$pid/comm" 2>/dev/null)" = Xvfb ] || { echo "no Xvfb runs as pid $pid"; failed=1; }
[ -S "/tmp/.X11-unix/X${display#:}" ] || { echo "nothing listens on display $display"; failed=1; }
[ "$display" != :0 ] || { echo "Xvfb took :0"; failed=1; }
bash "$script" stop "$state"
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && { echo "Xvfb $pid still runs after stop"; failed=1; }
[ -e "$state" ] && { echo "stop left $state behind"; failed=1; }

DISPLAY=:77 bash "$script" start "$state" >/dev/null
[ -e "$state" ] && { echo "start with DISPLAY set wrote $(cat "$state")"; failed=1; }
exit $failed
