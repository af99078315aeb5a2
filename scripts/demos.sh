#!/usr/bin/env bash
# Renders each demo song in demo/ through a factory sound that suits it, into demo/*.wav.
# The songs (demo/*.mid) are committed; tools/demo-midi wrote them. A demo is rendered again only
# when the renderer, the song, its settings or the Samples folder changed since its WAV was made
# (a stamp per demo under build/demo-stamps), so a re-run changes nothing.
#
# Usage: scripts/demos.sh [--measure] [SAMPLES_DIR]   (default: Samples/ of the source tree)
#   --measure  render every demo again into a temporary folder under /usr/bin/time and print the
#              CPU seconds (user + system) spent per minute of rendered audio; demo/ is untouched
set -euo pipefail
cd "$(dirname "$0")/.."
measure=false
if [ "${1:-}" = --measure ]; then
    measure=true
    shift
fi
samples=${1:-$(pwd)/Samples}
render=build/tools/render/kelmo-render
stamps=build/demo-stamps
mkdir -p "$stamps"

# name | options (the tail is long enough for the last chord, the reverb and the echoes to fade)
demos=(
    "chord-keys-strums|--sound|Folk Strummer|--mode|chord-keys|--chord-quality|Major|--stroke|down|--tail|5"
    "fingerstyle-notes|--sound|Concert Nylon|--mode|notes|--tail|5"
    "auto-pick-arpeggio|--sound|Dreamscape|--mode|chord-keys|--chord-quality|sus2|--auto-pick|on|--set|pattern=Up and down|--set|division=1/16|--tail|11"
)

if $measure; then
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    total_cpu=0 total_audio=0
    for line in "${demos[@]}"; do
        IFS='|' read -r -a fields <<< "$line"
        name=${fields[0]}
        /usr/bin/time -f '%U %S' -o "$scratch/time" "$render" "demo/$name.mid" -o "$scratch/$name.wav" \
            --quiet --samples "$samples" "${fields[@]:1}" >/dev/null
        cpu=$(awk '{ print $1 + $2 }' "$scratch/time")
        audio=$(soxi -D "$scratch/$name.wav")
        total_cpu=$(awk -v a="$total_cpu" -v b="$cpu" 'BEGIN { print a + b }')
        total_audio=$(awk -v a="$total_audio" -v b="$audio" 'BEGIN { print a + b }')
        awk -v n="$name" -v c="$cpu" -v a="$audio" \
            'BEGIN { printf "  %-20s %6.1f s audio  %6.2f s CPU  %5.2f s CPU per minute\n", n, a, c, 60 * c / a }'
    done
    awk -v c="$total_cpu" -v a="$total_audio" \
        'BEGIN { printf "  %-20s %6.1f s audio  %6.2f s CPU  %5.2f s CPU per minute (sample loading included)\n", "all", a, c, 60 * c / a }'
    exit 0
fi

# What the renders depend on besides the renderer and the song: the recordings, by name, size and
# time of writing (a regenerated set renders the demos again).
samples_stamp=$(find "$samples/" -name '*.wav' -printf '%P %s %T@\n' | sort | sha256sum | cut -d' ' -f1)

for line in "${demos[@]}"; do
    IFS='|' read -r -a fields <<< "$line"
    name=${fields[0]}
    options=("${fields[@]:1}")
    wav=demo/$name.wav
    stamp=$(cat "$render" "demo/$name.mid" | sha256sum | cut -d' ' -f1)-$(printf '%s\n' "${options[@]}" "$samples" "$samples_stamp" | sha256sum | cut -d' ' -f1)
    if [ -f "$wav" ] && [ "$(cat "$stamps/$name" 2>/dev/null)" = "$stamp" ]; then
        echo "  $(pwd)/$wav (unchanged)"
        continue
    fi
    printf '  '
    "$render" "demo/$name.mid" -o "$wav" --force --samples "$samples" "${options[@]}"
    echo "$stamp" > "$stamps/$name"
done
