#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined-behaviour sanitizers, JUCE
# included) in build-asan/, the tree of scripts/sanitize.sh address, and runs each for SECONDS
# (default 60) over its seed corpus in fuzz/corpus/<name>:
#   scripts/fuzz.sh [SECONDS [TARGET...]]
# New inputs go to build-asan/fuzz-corpus/<name>, crashes to build-asan/fuzz-artifacts/.
# KELMO_JOBS sets the build's parallelism; KELMO_FUZZ_JOBS (default 1) runs that many fuzzing
# processes per target, sharing its corpus. Exits non-zero when a target finds a crash, a hang, a leak or a
# failed check.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/sanitizer-build.sh
seconds=${1:-60}
shift || true
jobs=${KELMO_JOBS:-$(nproc)}
fuzz_jobs=${KELMO_FUZZ_JOBS:-1}

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(wav_decode tunings_read chord_document preset_read host_state midi_bytes)
fi

sanitizer_build address
out=$sanitizer_dir
cmake --build "$out" --parallel "$jobs" --target "${targets[@]/#/kelmo_fuzz_}"

# Any report stops the target that hit it.
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1"

mkdir -p "$out/fuzz-artifacts"
# The MIDI target plays real voices when a sample set is at hand: the quick set the tests of
# this tree made, unless one is named already.
if [ -z "${KELMO_ACOUSTIC_SAMPLES:-}" ] && [ -d "$out/test-samples/meta-nylon-guitar" ]; then
    export KELMO_ACOUSTIC_SAMPLES="$PWD/$out/test-samples"
fi
for name in "${targets[@]}"; do
    mkdir -p "$out/fuzz-corpus/$name"
    # Inputs up to 20000 bytes, or the largest seed's length: libFuzzer cuts longer seeds, and a
    # deep-nesting seed needs its length.
    max_len=20000
    if [ -d "fuzz/corpus/$name" ]; then
        largest=$(find "fuzz/corpus/$name" -type f -printf '%s\n' | sort -n | tail -1)
        if [ "${largest:-0}" -gt "$max_len" ]; then
            max_len=$largest
        fi
    fi
    options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len"
        -print_final_stats=1 -artifact_prefix="$out/fuzz-artifacts/$name-")
    [ -f "fuzz/$name.dict" ] && options+=(-dict="fuzz/$name.dict")
    if [ "$fuzz_jobs" -gt 1 ]; then
        # Child processes that share the corpus; the first finding stops the run.
        options+=(-fork="$fuzz_jobs")
    fi
    corpora=("$out/fuzz-corpus/$name")
    if [ -d "fuzz/corpus/$name" ]; then
        corpora+=("fuzz/corpus/$name")
    else
        echo "warning: no seed corpus fuzz/corpus/$name; starting from nothing" >&2
    fi
    echo "Fuzzing $name for $seconds s"
    "$out/fuzz/kelmo_fuzz_$name" "${options[@]}" "${corpora[@]}"
done
