#!/usr/bin/env bash
# The instrument's Ardour session round trip, headless, in both formats: for each of LV2 and VST3,
# a session with the instrument on a MIDI track is created on Ardour's Dummy backend, nine
# parameters (three continuous, three choices, three switches) are set, the session is saved,
# and a new Ardour opens it again (scripts/ardour-roundtrip.lua); a third one exports it twice,
# and the two bounces must be identical to the bit. Ardour runs with a home folder of its own, in
# which the built bundles are installed, the Dummy backend is shown and an export format of
# 32-bit float WAV without dither is defined (a dithered export differs every time by itself). The instrument plays the quick sample set of the build.
#   scripts/ardour-roundtrip.sh [build folder]      (default: build)
# Needs Debian's ardour (ardour7-lua) and sox; no display.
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
mkdir -p "$home/.config/ardour7/export"
format_id=6b1f3f7e-2c4a-4f59-9d55-0c2f1a8e7a11
preset_id=9a0c5e52-41d7-4b8e-8f0b-3f7a52d6c0e3
sed -e "s/name=\"BWAV 32float Export\" id=\"[^\"]*\"/name=\"Repeatable float\" id=\"$format_id\"/" \
    -e 's/name="BWF"/name="WAV"/' -e 's/"broadcast-info" value="true"/"broadcast-info" value="false"/' \
    "/usr/share/ardour7/export/BWAV 32float Export.format" > "$home/.config/ardour7/export/Repeatable float.format"
cat > "$home/.config/ardour7/export/Repeatable float.preset" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="$preset_id" name="Repeatable float">
  <ExportFormat id="$format_id"/>
</ExportPreset>
XML
samples=$build/test-samples
[ -d "$samples/meta-nylon-guitar" ] || { echo "ardour-roundtrip: no quick sample set in $samples; run the tests first" >&2; exit 1; }
ln -s "$artefacts/LV2/Kelmo Acoustic.lv2" "$home/.lv2/"
ln -s "$artefacts/VST3/Kelmo Acoustic.vst3" "$home/.vst3/"
# A headless Ardour does not scan for VST3 plug-ins itself; its scanner fills the cache it reads.
HOME=$home LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q "$home/.vst3/Kelmo Acoustic.vst3"

status=0
run() {
    # Ardour's own chatter (buffers, threads) is left out; the script's lines and failures stay.
    local code=0
    HOME=$home KELMO_ACOUSTIC_SAMPLES=$samples timeout 300 ardour7-lua "$root/scripts/ardour-roundtrip.lua" "$@" \
        > "$work/out" 2>&1 || code=$?
    grep -E "^(LV2|VST3|FAIL|Error)" "$work/out" || true
    return $code
}
for format in LV2 VST3; do
    run "$format" "$work/$format" save || status=1
    run "$format" "$work/$format" open || status=1
    # Ardour 7.3's headless session now and then corrupts its heap around a Lua export and
    # aborts (with no plug-in at all as well), before or after writing the files: the bounce is
    # tried again, up to three times, until both exports were written in full.
    one=$work/$format/bounce-1.wav two=$work/$format/bounce-2.wav
    for attempt in 1 2 3; do
        rm -f "$one" "$two"
        run "$format" "$work/$format" bounce "$preset_id" || true
        [ "$(soxi -s "$one" 2>/dev/null)" = 192000 ] && [ "$(soxi -s "$two" 2>/dev/null)" = 192000 ] && break
        echo "$format bounce: Ardour stopped before both exports were written (attempt $attempt)"
    done
    peak=$( { sox "$one" -n stat 2>&1 || true; } | awk '/^Maximum amplitude/ { print $3 }')
    # The audio itself is compared: a float WAV's header carries the time it was written.
    if [ -s "$one" ] && [ -s "$two" ] && cmp -s <(sox "$one" -t raw -) <(sox "$two" -t raw -) &&
        awk -v p="${peak:-0}" 'BEGIN { exit !(p > 0.01) }'; then
        echo "$format bounce: the two exports of the session hold the same audio to the bit" \
            "($(soxi -s "$one") frames each, peak $peak)"
    else
        echo "FAIL: $format bounce: the two exports are missing, silent (peak ${peak:-none}) or differ"
        status=1
    fi
done
exit $status
