#!/usr/bin/env bash
# Draws the spectrogram of a rendered demo into docs/ for the README.
# Usage: scripts/spectrogram.sh [DEMO_NAME]   (default: chord-keys-strums; run scripts/demos.sh first)
set -euo pipefail
cd "$(dirname "$0")/.."
name=${1:-chord-keys-strums}
[ -f "demo/$name.wav" ] || { echo "spectrogram: demo/$name.wav is missing; run scripts/main.sh first" >&2; exit 1; }
mkdir -p docs
sox "demo/$name.wav" -n remix - rate 24k spectrogram -x 1200 -y 400 -z 90 -t "Kelmo Acoustic: demo/$name.wav" \
    -c "rendered by kelmo-render" -o "docs/$name-spectrogram.png"
echo "Wrote $(pwd)/docs/$name-spectrogram.png"
