#!/usr/bin/env bash
# Draws the first 60 ms of one bass and one treble note of each guitar, middle layer, one above
# the other: nylon low E open, nylon high E open, steel low E open, steel high E open.
#
#   scripts/sample-attacks.sh [SAMPLES_DIR] [OUTPUT_PNG]
#
# SAMPLES_DIR defaults to Samples/ at the repository root (made by kelmo-samples), OUTPUT_PNG to
# docs/sample-attacks.png. Needs build/tools/attack-picture/kelmo-attack-picture.
set -euo pipefail
cd "$(dirname "$0")/.."
samples=${1:-Samples}
output=${2:-docs/sample-attacks.png}
tool=build/tools/attack-picture/kelmo-attack-picture
[ -x "$tool" ] || { echo "sample-attacks: build $tool first" >&2; exit 1; }
files=(
    "$samples/meta-nylon-guitar/INSGuitarNylon_StringLowE_Vel02Pick_E2_01.wav"
    "$samples/meta-nylon-guitar/INSGuitarNylon_StringHighE_Vel02Pick_E4_01.wav"
    "$samples/meta-steel-guitar/INSGuitarSteel_StringLowE_Vel02_E2_01.wav"
    "$samples/meta-steel-guitar/INSGuitarSteel_StringHighE_Vel02_E4_01.wav"
)
for file in "${files[@]}"; do
    [ -f "$file" ] || { echo "sample-attacks: missing $file; run kelmo-samples first" >&2; exit 1; }
done
mkdir -p "$(dirname "$output")"
"$tool" "$output" "${files[@]}"
