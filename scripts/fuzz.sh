#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined-behaviour sanitizers, JUCE
# included) in build-fuzz/ and runs each for SECONDS (default 60) over its seed corpus in
# fuzz/corpus/<name>. New inputs go to build-fuzz/corpus/<name>, crashes to
# build-fuzz/artifacts/. Exits non-zero when a target finds a crash, a hang, a leak or a failed
# check.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=${KELMO_JOBS:-$(nproc)}

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DKELMO_FUZZ=ON -DKELMO_BUILD_TESTS=OFF -DKELMO_BUILD_BENCHMARKS=OFF >/dev/null

targets=(preset_read host_state)
cmake --build build-fuzz --parallel "$jobs" --target "${targets[@]/#/kelmo_fuzz_}"

mkdir -p build-fuzz/artifacts
for name in "${targets[@]}"; do
    mkdir -p "build-fuzz/corpus/$name"
    options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=20000
        -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$name-")
    [ -f "fuzz/$name.dict" ] && options+=(-dict="fuzz/$name.dict")
    echo "Fuzzing $name for $seconds s"
    "build-fuzz/fuzz/kelmo_fuzz_$name" "${options[@]}" "build-fuzz/corpus/$name" "fuzz/corpus/$name"
done
