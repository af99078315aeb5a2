#!/usr/bin/env bash
# Measures what the instrument's window costs in the standalone application: the CPU time of its
# message thread, where the editor's timers poll and paint, as a share of one core over a stretch
# of seconds, first with the window idle, then with auto-pick playing 1/16 notes. Runs on an Xvfb
# of its own and plays through a JACK server on its dummy driver, which keeps real time without a
# sound card. The whole process's share is printed beside it (the audio thread's rendering), and
# how often the message thread woke (its context switches a second), which a loaded machine
# changes far less than the shares.
#
# Usage: scripts/editor-cpu.sh [BUILD_DIR] [SAMPLES_DIR] [SECONDS]
#   BUILD_DIR    the build tree with the standalone application (default: build)
#   SAMPLES_DIR  a Samples folder (default: the quick set the tests make, BUILD_DIR/test-samples)
#   SECONDS      length of each measurement (default: 30)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
samples=${2:-$build/test-samples}
seconds=${3:-30}
app="$build/kelmo_core_artefacts/Release/Standalone/Kelmo Acoustic"

for tool in Xvfb jackd xdotool; do
    command -v "$tool" > /dev/null || { echo "editor-cpu: $tool is missing (scripts/deps.sh installs it)" >&2; exit 2; }
done
[ -x "$app" ] || { echo "editor-cpu: no standalone application at $app (build first)" >&2; exit 2; }
[ -d "$samples/meta-nylon-guitar" ] || { echo "editor-cpu: no Samples folder at $samples" >&2; exit 2; }
samples=$(cd "$samples" && pwd)

work=$(mktemp -d)
app_pid="" jack_pid=""
# A killed process's wait returns its signal, which must not end the cleanup half done.
stop() {
    if [ -n "$1" ] && kill "$1" 2> /dev/null; then
        wait "$1" 2> /dev/null || true
    fi
}
cleanup() {
    stop "$app_pid"
    stop "$jack_pid"
    bash scripts/gui-display.sh stop "$work/display" > /dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

# A display, a home and a JACK server of this run's own, so nothing of the user's is touched.
bash scripts/gui-display.sh start "$work/display" > /dev/null
DISPLAY=$(awk '{print $1}' "$work/display")
export DISPLAY
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$XDG_CONFIG_HOME"
export JACK_DEFAULT_SERVER="kelmo-editor-cpu-$$" JACK_NO_AUDIO_RESERVATION=1
jackd --no-realtime -d dummy -r 48000 -p 512 > "$work/jack.log" 2>&1 &
jack_pid=$!
sleep 2
kill -0 "$jack_pid" 2> /dev/null || { echo "editor-cpu: jackd did not start:" >&2; cat "$work/jack.log" >&2; exit 1; }

# The standalone application reads its audio device from its settings file: JACK's system ports.
cat > "$XDG_CONFIG_HOME/Kelmo Acoustic.settings" << 'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName=""
                 audioDeviceRate="48000.0" audioDeviceBufferSize="512"/>
  </VALUE>
</PROPERTIES>
EOF

KELMO_ACOUSTIC_SAMPLES="$samples" "$app" > "$work/app.log" 2>&1 &
app_pid=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --name "^Kelmo Acoustic$" | head -n 1)
[ -n "$window" ] || { echo "editor-cpu: the window did not appear" >&2; exit 1; }
sleep 5 # the recordings load and the first paints settle

hz=$(getconf CLK_TCK)
# utime + stime of a /proc stat line, in clock ticks; the name field may hold spaces.
ticks() { sed 's/^.*) //' "$1" | awk '{ print $12 + $13 }'; }
# Context switches of the message thread, voluntary and not: each is a wakeup.
switches() { awk '/ctxt_switches/ { n += $2 } END { print n }' "/proc/$app_pid/task/$app_pid/status"; }
measure() {
    local thread0 process0 switches0 thread1 process1 switches1 start end
    thread0=$(ticks "/proc/$app_pid/task/$app_pid/stat")
    process0=$(ticks "/proc/$app_pid/stat")
    switches0=$(switches)
    start=$(date +%s.%N)
    sleep "$seconds"
    thread1=$(ticks "/proc/$app_pid/task/$app_pid/stat")
    process1=$(ticks "/proc/$app_pid/stat")
    switches1=$(switches)
    end=$(date +%s.%N)
    awk -v what="$1" -v t="$((thread1 - thread0))" -v p="$((process1 - process0))" -v hz="$hz" \
        -v w="$((switches1 - switches0))" -v s="$start" -v e="$end" 'BEGIN {
            printf "%-28s editor (message thread) %5.2f %% of a core, %4.0f wakeups/s, whole process %6.2f %% (%.1f s)\n",
                what, 100 * t / hz / (e - s), w / (e - s), 100 * p / hz / (e - s), e - s }'
}

measure "idle:"

# Auto pick on, then the picking rate one step on from 1/8 to 1/16: a click opens the rate's
# list and gives the box the keyboard focus, Escape closes the list, Down selects the next rate.
# Positions are the controls' places on the editor's 1320 x 850 canvas, shown at its design size
# inside the window's frame (a border on three sides and the title bar on top).
geometry=$(xdotool getwindowgeometry "$window" | awk '/Geometry/ { print $2 }')
width=${geometry%x*} height=${geometry#*x}
left=$(((width - 1320) / 2))
top=$((height - 850 - left))
[ "$left" -ge 0 ] && [ "$top" -ge 0 ] || { echo "editor-cpu: the window ($geometry) is smaller than the editor" >&2; exit 1; }
click() { xdotool mousemove --window "$window" $((left + $1)) $((top + $2)) click 1; }
click 605 447
sleep 0.5
click 876 447
sleep 0.5
xdotool key Escape
sleep 0.3
xdotool key Down
xdotool mousemove 0 0 # off the window, so no control stays under the pointer
sleep 2
measure "auto-pick playing 1/16:"
