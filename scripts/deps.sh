#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running the instrument need.
# A non-root user is asked for sudo for apt-get only.
set -euo pipefail

packages=(
    build-essential cmake ninja-build ccache pkg-config git
    juce-modules-source
    libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxcomposite-dev libxext-dev
    libgl-dev mesa-common-dev lv2-dev lilv-utils
    googletest libgtest-dev libbenchmark-dev
    libebur128-dev sox time xvfb xauth libxtst-dev jackd2 xdotool
    fonts-open-sans
    clang libclang-rt-14-dev llvm locales
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

# sudo resets the environment, so the front-end is set inside the command that runs as root
# (through env, which works the same with and without sudo).
as_root=(env DEBIAN_FRONTEND=noninteractive)
[ "$(id -u)" -ne 0 ] && as_root=(sudo "${as_root[@]}")
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
