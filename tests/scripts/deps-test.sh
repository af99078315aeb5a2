#!/usr/bin/env bash
# Runs scripts/deps.sh against stand-ins for dpkg-query, id, sudo and apt-get on a machine where
# nothing is installed, as root and as a user, and checks what apt-get was asked and with which
# debconf front-end. The stand-in sudo resets the environment as the real one does.
# Usage: deps-test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
stand_in() { printf '#!/usr/bin/env bash\n%s\n' "$2" > "$work/bin/$1"; chmod +x "$work/bin/$1"; }
stand_in dpkg-query 'exit 1'
stand_in id '[ "$1" = -u ] && echo "$FAKE_UID"'
stand_in sudo 'exec env -i PATH="$PATH" APT_LOG="$APT_LOG" "$@"'
stand_in apt-get 'echo "front-end=${DEBIAN_FRONTEND:-unset} $*" >> "$APT_LOG"'

failed=0
for uid in 0 1000; do
    log=$work/apt-$uid.log
    PATH="$work/bin:$PATH" FAKE_UID=$uid APT_LOG=$log bash "$source_dir/scripts/deps.sh" >/dev/null
    install=$(grep ' install ' "$log" || true)
    if ! grep -q '^front-end=noninteractive ' <<< "$install"; then
        echo "uid $uid: apt-get install ran with ${install%% *} instead of front-end=noninteractive"
        failed=1
    fi
    # demos.sh --measure runs /usr/bin/time and soxi; the tests that open windows need an X
    # server without a screen and the XTest extension's library.
    for package in time sox xvfb libxtst-dev; do
        grep -qw -- "$package" <<< "${install#* install }" ||
            { echo "uid $uid: $package is not installed"; failed=1; }
    done
done
exit $failed
