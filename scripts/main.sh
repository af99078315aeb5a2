#!/usr/bin/env bash
# The main job: install dependencies and build everything.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
echo "Built into $(pwd)/build"
