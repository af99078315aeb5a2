#!/usr/bin/env bash
# Installs the built VST3, LV2 and standalone Kelmo Acoustic for the current user, with the
# sample set where every plug-in format and the standalone application find it:
#
#   ~/.vst3/Kelmo Acoustic.vst3                      VST3 (searched by every Linux VST3 host)
#   ~/.lv2/Kelmo Acoustic.lv2                        LV2
#   ~/.local/bin/kelmo-acoustic                      standalone application, with a menu entry
#   ~/.local/bin/kelmo-render                        the offline MIDI-to-WAV renderer
#   ~/.local/share/Kelmo Audio/Kelmo Acoustic/Samples   the 723 recordings
#   ~/.config/Kelmo Audio/Kelmo Acoustic/samples.path   names that folder for the instrument
#
# The path file is the instrument's own remembered "Locate samples" choice, read by the plug-in
# in any host run by this user, so "Locate samples" and the KELMO_ACOUSTIC_SAMPLES variable keep
# working afterwards. A path file that already names a complete Samples folder is left alone.
#
# Usage: scripts/install.sh [SAMPLES_DIR]   (default: Samples/ of the source tree)
# Only what differs from the installed copy is replaced, so a repeated install changes nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
samples=${1:-$root/Samples}
artefacts=$root/build/kelmo_core_artefacts/Release
renderer=$root/build/tools/render/kelmo-render
data_home=${XDG_DATA_HOME:-$HOME/.local/share}
# The instrument keeps its settings under ~/.config whatever XDG_CONFIG_HOME says.
config_home=$HOME/.config
vendor_dir="Kelmo Audio/Kelmo Acoustic"

source scripts/sample-set.sh

# Replaces DEST with a copy of SOURCE unless they are already identical; the new copy is put
# together beside DEST and moved into place, so a host never sees half a bundle.
sync_copy() {
    local source=$1 dest=$2 link=${3:-}
    if [ -e "$dest" ] && diff -rq "$source" "$dest" >/dev/null 2>&1; then
        return 1
    fi
    mkdir -p "$(dirname "$dest")"
    rm -rf "$dest.installing"
    # Recordings are hard-linked where the file system allows it: 458 MB need not exist twice.
    if [ -n "$link" ] && cp -al "$source" "$dest.installing" 2>/dev/null; then :; else
        rm -rf "$dest.installing"
        cp -a "$source" "$dest.installing"
    fi
    rm -rf "$dest"
    mv "$dest.installing" "$dest"
}

for format in "VST3/Kelmo Acoustic.vst3" "LV2/Kelmo Acoustic.lv2" "Standalone/Kelmo Acoustic"; do
    [ -e "$artefacts/$format" ] || { echo "install: $artefacts/$format is missing; run scripts/build.sh first" >&2; exit 1; }
done
[ -x "$renderer" ] || { echo "install: $renderer is missing; run scripts/build.sh first" >&2; exit 1; }
is_full_sample_set "$samples" || { echo "install: $samples is not a complete Samples folder (348 nylon and 375 steel full-length recordings)" >&2; exit 1; }

report() { printf '  %-11s %s%s\n' "$1" "$2" "$3"; }
changed() { if "$@"; then echo " (installed)"; else echo " (unchanged)"; fi; }

echo "Installing Kelmo Acoustic for $(id -un):"
report VST3 "$HOME/.vst3/Kelmo Acoustic.vst3" "$(changed sync_copy "$artefacts/VST3/Kelmo Acoustic.vst3" "$HOME/.vst3/Kelmo Acoustic.vst3")"
report LV2 "$HOME/.lv2/Kelmo Acoustic.lv2" "$(changed sync_copy "$artefacts/LV2/Kelmo Acoustic.lv2" "$HOME/.lv2/Kelmo Acoustic.lv2")"
report Standalone "$HOME/.local/bin/kelmo-acoustic" "$(changed sync_copy "$artefacts/Standalone/Kelmo Acoustic" "$HOME/.local/bin/kelmo-acoustic")"
report Renderer "$HOME/.local/bin/kelmo-render" "$(changed sync_copy "$renderer" "$HOME/.local/bin/kelmo-render")"

installed_samples="$data_home/$vendor_dir/Samples"
report Samples "$installed_samples" "$(changed sync_copy "$samples" "$installed_samples" link)"

desktop="$data_home/applications/kelmo-acoustic.desktop"
entry="[Desktop Entry]
Type=Application
Name=Kelmo Acoustic
Comment=Sample-based acoustic guitar, nylon and steel
Exec=\"$HOME/.local/bin/kelmo-acoustic\"
Categories=AudioVideo;Audio;Music;
Terminal=false"
if [ "$(cat "$desktop" 2>/dev/null)" != "$entry" ]; then
    mkdir -p "$(dirname "$desktop")"
    printf '%s\n' "$entry" > "$desktop"
fi

path_file="$config_home/$vendor_dir/samples.path"
current=$( [ -f "$path_file" ] && tr -d '\r\n' < "$path_file" || true)
if [ -n "$current" ] && [ "$current" != "$installed_samples" ] && is_full_sample_set "$current"; then
    report "Path file" "$path_file" " (kept: it names $current)"
elif [ "$current" = "$installed_samples" ]; then
    report "Path file" "$path_file" " (unchanged)"
else
    mkdir -p "$(dirname "$path_file")"
    # The instrument reads the path without a trailing line break.
    printf '%s' "$installed_samples" > "$path_file.installing"
    mv "$path_file.installing" "$path_file"
    report "Path file" "$path_file" " (installed)"
fi
case ":$PATH:" in
    *":$HOME/.local/bin:"*) ;;
    *) echo "  Note: $HOME/.local/bin is not on your PATH; start the standalone app from the menu, and it and kelmo-render by their full paths." ;;
esac
