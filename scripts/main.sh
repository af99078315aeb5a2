#!/usr/bin/env bash
# The main job on a fresh Debian 12 machine: install the build dependencies, build everything,
# synthesize the sample set once (reused afterwards), install VST3, LV2 and the standalone app
# for this user with their samples, and render the demo songs into demo/*.wav.
# A re-run only checks that everything is in place.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
started=$SECONDS

echo "== Build dependencies"
bash scripts/deps.sh
echo "== Build"
bash scripts/build.sh
echo "Built into $root/build"

echo "== Sample set"
source scripts/sample-set.sh
# The embedded pitch offsets belong to one version of the synthesizer: a set made by another
# version would play out of tune, so the set remembers which offsets it was made for.
made_for=$(sha256sum Resources/tuning.json | cut -d' ' -f1)
stamp="$root/Samples/.made-for-tuning"
if is_full_sample_set "$root/Samples" && [ "$(cat "$stamp" 2>/dev/null)" = "$made_for" ]; then
    echo "  $root/Samples (present: 348 nylon and 375 steel recordings)"
else
    # A missing, cut-short, quick or outdated set is written again in full.
    build/tools/samples/kelmo-samples --jobs "${KELMO_JOBS:-$(nproc)}" "$root/Samples"
    is_full_sample_set "$root/Samples" ||
        { echo "main: $root/Samples still holds other files than the 723 recordings; move them away and run again" >&2; exit 1; }
    echo "$made_for" > "$stamp"
fi

echo "== Install"
bash scripts/install.sh "$root/Samples"

echo "== Demos"
bash scripts/demos.sh "$root/Samples"

echo "Done in $((SECONDS - started)) s. Open Kelmo Acoustic in your DAW (VST3 or LV2), or run kelmo-acoustic."
