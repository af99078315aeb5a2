#!/usr/bin/env bash
# Builds the unit tests (and the tools they need, such as the sample-set generator) with a
# sanitizer and runs them through ctest:
#   scripts/sanitize.sh address   address + undefined behaviour, in build-asan/
#   scripts/sanitize.sh thread    thread, in build-tsan/
# Extra arguments go to ctest (for example -R SampleLibrary). KELMO_JOBS sets the parallelism of
# the build and of ctest. The first error stops the test that hit it, and the run fails.
set -euo pipefail
cd "$(dirname "$0")/.."

kind=${1:-}
case "$kind" in
    address) dir=build-asan ;;
    thread) dir=build-tsan ;;
    *)
        echo "usage: $0 address|thread [ctest arguments...]" >&2
        exit 2
        ;;
esac
shift
jobs=${KELMO_JOBS:-$(nproc)}
suppressions="$PWD/scripts/sanitizers"

# Optimised with debug information: fast enough to run every test, and the reports still name
# file and line. Frame pointers are kept by the sanitizer flags in CMakeLists.txt.
# halt_on_error stops at the first report; abort_on_error turns it into a crash ctest sees.
# Leak checking stays on (the default of address builds); stack-use-after-return costs little
# at this size and finds dangling references to locals.
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:detect_odr_violation=2:print_summary=1"
export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1"
export TSAN_OPTIONS="halt_on_error=1:abort_on_error=1:second_deadlock_stack=1:history_size=4:suppressions=$suppressions/tsan.supp:print_suppressions=0"

cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELMO_SANITIZE="$kind" \
    -DKELMO_BUILD_TESTS=ON -DKELMO_BUILD_BENCHMARKS=OFF >/dev/null
# The test binary is run once at build time to list its tests, so the options above apply
# to the build as well.
cmake --build "$dir" --parallel "$jobs"

# Tests that start threads take longer under the thread sanitizer; the per-test timeout
# set by the test tree (900 s) leaves room for that.
ctest --test-dir "$dir" --output-on-failure --parallel "$jobs" "$@"
