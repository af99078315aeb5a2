#!/usr/bin/env bash
# The instrument's Ardour session round trip, headless, in both formats: for each of LV2 and VST3,
# a session with the instrument on a MIDI track is created on Ardour's Dummy backend, nine
# parameters (three continuous, three choices, three switches) are set, the session is saved,
# and a new Ardour opens it again (scripts/ardour-roundtrip.lua). Ardour runs with a home folder
# of its own, in which the built bundles are installed and the Dummy backend is shown.
#   scripts/ardour-roundtrip.sh [build folder]      (default: build)
# Needs Debian's ardour (ardour7-lua); no display.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
artefacts=$build/kelmo_core_artefacts/Release
command -v ardour7-lua >/dev/null || { echo "ardour-roundtrip: ardour7-lua not found (Debian package ardour)" >&2; exit 1; }
for bundle in "$artefacts/LV2/Kelmo Acoustic.lv2" "$artefacts/VST3/Kelmo Acoustic.vst3"; do
    [ -e "$bundle" ] || { echo "ardour-roundtrip: $bundle is missing; build first" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
home=$work/home
mkdir -p "$home/.config/ardour7" "$home/.lv2" "$home/.vst3"
cat > "$home/.config/ardour7/config" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="use-vst3" value="1"/>
  </Config>
</Ardour>
XML
ln -s "$artefacts/LV2/Kelmo Acoustic.lv2" "$home/.lv2/"
ln -s "$artefacts/VST3/Kelmo Acoustic.vst3" "$home/.vst3/"
# A headless Ardour does not scan for VST3 plug-ins itself; its scanner fills the cache it reads.
HOME=$home LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q "$home/.vst3/Kelmo Acoustic.vst3"

status=0
for format in LV2 VST3; do
    for stage in save open; do
        # Ardour's own chatter (buffers, threads) is left out; the script's lines and failures stay.
        if ! HOME=$home timeout 300 ardour7-lua "$root/scripts/ardour-roundtrip.lua" "$format" "$work/$format" "$stage" \
            > "$work/out" 2>&1; then
            status=1
        fi
        grep -E "^(LV2|VST3|FAIL|Error)" "$work/out" || true
    done
done
exit $status
