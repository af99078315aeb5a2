#!/usr/bin/env bash
# The X display the tests that open windows run on, as a ctest fixture:
#   gui-display.sh start STATE   with $DISPLAY empty, starts Xvfb on a free display number and
#                                writes "DISPLAY PID" to STATE; with $DISPLAY set, uses that display
#                                and writes nothing (STATE is removed)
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
        number_file=$(mktemp)
        log=$state.log
        # -displayfd: Xvfb takes the first free display number itself and writes it once it
        # accepts connections, so two runs at once cannot race for a number. setsid and the
        # redirections detach it from ctest, which would otherwise wait for its output to end.
        setsid Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp \
            3>"$number_file" </dev/null >"$log" 2>&1 &
        pid=$!
        for _ in $(seq 300); do
            [ -s "$number_file" ] && break
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        number=$(tr -dc 0-9 < "$number_file")
        rm -f "$number_file"
        if [ -z "$number" ]; then
            echo "Xvfb did not start:" >&2
            cat "$log" >&2
            kill "$pid" 2>/dev/null || true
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
