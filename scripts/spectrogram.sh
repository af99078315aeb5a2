#!/usr/bin/env bash
# Draws the spectrogram of a rendered demo into build/ for a look. The README shows a copy
# committed in docs/, which only --update-docs rewrites (after the sound of the demo changed).
# Usage: scripts/spectrogram.sh [--update-docs] [DEMO_NAME]   (default: chord-keys-strums; run
#        scripts/main.sh first)
#   --update-docs  write docs/DEMO_NAME-spectrogram.png, the picture in the README, instead of
#                  build/spectrogram/DEMO_NAME-spectrogram.png
set -euo pipefail
cd "$(dirname "$0")/.."
folder=build/spectrogram
if [ "${1:-}" = --update-docs ]; then
    folder=docs
    shift
fi
name=${1:-chord-keys-strums}
[ -f "demo/$name.wav" ] || { echo "spectrogram: demo/$name.wav is missing; run scripts/main.sh first" >&2; exit 1; }
mkdir -p "$folder"
sox "demo/$name.wav" -n remix - rate 24k spectrogram -x 1200 -y 400 -z 90 -t "Kelmo Acoustic: demo/$name.wav" \
    -c "rendered by kelmo-render" -o "$folder/$name-spectrogram.png"
echo "Wrote $(pwd)/$folder/$name-spectrogram.png"
