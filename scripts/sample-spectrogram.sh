#!/usr/bin/env bash
# Draws a spectrogram of a few generated notes of each guitar: the nylon guitar in the upper
# half, the steel guitar in the lower, the same five notes on both (low E open, E3 on the D
# string, G open, high E open, high E at the twelfth fret), middle layer, 2.5 s each.
#
#   scripts/sample-spectrogram.sh [SAMPLES_DIR] [OUTPUT_PNG]
#
# SAMPLES_DIR defaults to Samples/ at the repository root (made by kelmo-samples), OUTPUT_PNG to
# docs/sample-spectrogram.png. Needs sox.
set -euo pipefail
cd "$(dirname "$0")/.."
samples=${1:-Samples}
output=${2:-docs/sample-spectrogram.png}

command -v sox >/dev/null || { echo "sample-spectrogram: sox is not installed (scripts/deps.sh)" >&2; exit 1; }
for guitar in nylon steel; do
    [ -d "$samples/meta-$guitar-guitar" ] || {
        echo "sample-spectrogram: no $samples/meta-$guitar-guitar; run kelmo-samples first" >&2
        exit 1
    }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One guitar's notes, each cut to the same length, one after the other.
sequence() {
    local folder=$1 prefix=$2 layer=$3 parts=()
    local i=0
    for note in StringLowE_@_E2 StringD_@_E3 StringG_@_G3 StringHighE_@_E4 StringHighE_@_E5; do
        local file="$folder/${prefix}_${note/@/$layer}_01.wav"
        [ -f "$file" ] || { echo "sample-spectrogram: missing $file" >&2; exit 1; }
        # Shorter recordings are padded with silence to the common length.
        local length
        length=$(soxi -D "$file")
        sox "$file" "$work/$prefix-$i.wav" trim 0 2.5 pad 0 "$(awk -v l="$length" 'BEGIN { print (l < 2.5) ? 2.5 - l : 0 }')"
        parts+=("$work/$prefix-$i.wav")
        i=$((i + 1))
    done
    sox "${parts[@]}" "$work/$prefix.wav"
}
sequence "$samples/meta-nylon-guitar" INSGuitarNylon Vel02Pick
sequence "$samples/meta-steel-guitar" INSGuitarSteel Vel02

mkdir -p "$(dirname "$output")"
sox -M "$work/INSGuitarNylon.wav" "$work/INSGuitarSteel.wav" -n rate 24k \
    spectrogram -x 1250 -y 257 -z 100 -t "Kelmo Acoustic generated samples: nylon (top), steel (bottom)" \
    -c "E2, E3 on the D string, G3, E4, E5 (12th fret); middle layer" -o "$output"
echo "Wrote $output"
