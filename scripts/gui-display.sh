#!/usr/bin/env bash
# The X display the tests that open windows run on, as a ctest fixture:
#   gui-display.sh start STATE   with $DISPLAY empty, starts Xvfb on a free display number (never
#                                :0, see below) and writes "DISPLAY PID" to STATE; with $DISPLAY
#                                set, uses that display and writes nothing (STATE is removed)
#   gui-display.sh stop STATE    stops the Xvfb that start wrote to STATE, if any
# The tests read STATE when their own $DISPLAY is empty (tests/support/gui/TestDisplay.cpp).
set -euo pipefail
action=${1:-}
state=${2:-}
[ -n "$state" ] || { echo "usage: $0 start|stop STATE" >&2; exit 2; }

stop() {
    [ -f "$state" ] || return 0
    local display pid
    read -r display pid < "$state" || true
    rm -f "$state" "$state.log"
    [ -n "${pid:-}" ] || return 0
    # Only an Xvfb this script started is stopped, never a process that reused its number.
    [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = Xvfb ] || return 0
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
}

case "$action" in
    start)
        stop # one left behind by an interrupted run
        if [ -n "${DISPLAY:-}" ]; then
            echo "GUI tests use DISPLAY=$DISPLAY"
            exit 0
        fi
        command -v Xvfb >/dev/null || { echo "Xvfb is missing (scripts/deps.sh installs it)" >&2; exit 1; }
        log=$state.log
        number_file=$(mktemp)
        number=
        # Numbers from 90 up: JUCE connects to :0 when $DISPLAY is empty, so an Xvfb there would
        # be taken by every other test process, and would break them when it stops. Xvfb refuses a
        # number in use and exits, then the next is tried; -displayfd says when it accepts
        # connections. setsid and the redirections detach it from ctest, which would otherwise
        # wait for its output to end. The screen holds, where the tests place it, a window around the
        # largest editor a host may ask for (2000 x 1190): its pixels can be read back only on screen.
        for candidate in $(seq 90 189); do
            [ -e "/tmp/.X$candidate-lock" ] && continue
            : > "$number_file"
            setsid Xvfb ":$candidate" -displayfd 3 -screen 0 2240x1400x24 -nolisten tcp \
                3>"$number_file" </dev/null >"$log" 2>&1 &
            pid=$!
            for _ in $(seq 300); do
                [ -s "$number_file" ] && break
                kill -0 "$pid" 2>/dev/null || break
                sleep 0.1
            done
            if [ -s "$number_file" ] && kill -0 "$pid" 2>/dev/null; then
                number=$candidate
                break
            fi
            kill "$pid" 2>/dev/null || true
        done
        rm -f "$number_file"
        if [ -z "$number" ]; then
            echo "Xvfb did not start:" >&2
            cat "$log" >&2
            exit 1
        fi
        echo ":$number $pid" > "$state"
        echo "GUI tests use Xvfb on DISPLAY=:$number (pid $pid)"
        ;;
    stop) stop ;;
    *)
        echo "usage: $0 start|stop STATE" >&2
        exit 2
        ;;
esac
