#!/usr/bin/env bash
# Fresh machine to passing tests: install dependencies, build, run every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
ctest --test-dir build --output-on-failure --parallel "${KELMO_JOBS:-$(nproc)}"
