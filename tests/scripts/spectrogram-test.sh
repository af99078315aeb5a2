#!/usr/bin/env bash
# Runs scripts/spectrogram.sh in a scratch copy of the tree on a one-second tone: by default it
# draws into build/ and leaves the committed picture in docs/ alone; --update-docs rewrites that one.
# Usage: spectrogram-test.sh SOURCE_DIR
set -euo pipefail
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/scripts" "$tree/demo" "$tree/docs"
cp "$1/scripts/spectrogram.sh" "$tree/scripts/"
sox -n -r 48000 -c 2 -b 24 "$tree/demo/tone.wav" synth 1 sine 440 gain -12
echo committed > "$tree/docs/tone-spectrogram.png"
cp "$tree/docs/tone-spectrogram.png" "$tree/committed"
is_png() { [ -f "$1" ] && [ "$(head -c 4 "$1" | tail -c 3)" = PNG ]; }

failed=0
bash "$tree/scripts/spectrogram.sh" tone >/dev/null
cmp -s "$tree/docs/tone-spectrogram.png" "$tree/committed" || { echo "the default run rewrote docs/"; failed=1; }
is_png "$tree/build/spectrogram/tone-spectrogram.png" ||
    { echo "the default run drew no build/spectrogram/tone-spectrogram.png"; failed=1; }
bash "$tree/scripts/spectrogram.sh" --update-docs tone >/dev/null
is_png "$tree/docs/tone-spectrogram.png" || { echo "--update-docs left docs/ alone"; failed=1; }
exit $failed
