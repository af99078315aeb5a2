#!/usr/bin/env bash
# Checks the built LV2 bundle's description files against the LV2 standard with
# lv2_validate (Debian lv2-dev): it must find no error and print no warning.
#   lv2-validate-test.sh <bundle folder>
set -euo pipefail

bundle=${1:?usage: lv2-validate-test.sh <bundle folder>}
command -v lv2_validate >/dev/null || { echo "lv2_validate not found: install lv2-dev (scripts/deps.sh)" >&2; exit 1; }
files=("$bundle"/*.ttl)
[ -e "${files[0]}" ] || { echo "no .ttl files in $bundle" >&2; exit 1; }
for name in manifest.ttl dsp.ttl ui.ttl presets.ttl; do
    [ -f "$bundle/$name" ] || { echo "$bundle/$name is missing" >&2; exit 1; }
done

report=$(lv2_validate "${files[@]}" 2>&1) || true
findings=$(grep -v -e '^Skipping file ' -e '^Found 0 errors among ' <<<"$report" || true)
summary=$(grep -c '^Found 0 errors among ' <<<"$report" || true)
if [ -n "$findings" ] || [ "$summary" != 1 ]; then
    echo "lv2_validate on $bundle:" >&2
    echo "$report" >&2
    exit 1
fi
grep '^Found' <<<"$report"
