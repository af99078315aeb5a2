#!/usr/bin/env bash
# Builds the unit tests, the plug-ins and the conformance suite with a sanitizer and runs them
# through ctest:
#   scripts/sanitize.sh address   address + undefined behaviour (clang), in build-asan/
#   scripts/sanitize.sh thread    thread (gcc), in build-tsan/
# Extra arguments go to ctest (for example -R SampleLibrary). KELMO_JOBS sets the parallelism of
# the build and of ctest; KELMO_CONFORMANCE_ROUNDS lengthens the conformance run (default: the
# short one). The first report stops the test that hit it, and the run fails.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/sanitizer-build.sh

kind=${1:-}
case "$kind" in
    address | thread) ;;
    *)
        echo "usage: $0 address|thread [ctest arguments...]" >&2
        exit 2
        ;;
esac
shift
jobs=${KELMO_JOBS:-$(nproc)}
suppressions="$PWD/scripts/sanitizers"

# halt_on_error stops at the first report; abort_on_error turns it into a crash ctest sees.
# Leak checking stays on (the default of address builds); stack-use-after-return costs little
# at this size and finds dangling references to locals.
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:detect_odr_violation=2:print_summary=1"
export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1"
export TSAN_OPTIONS="halt_on_error=1:abort_on_error=1:second_deadlock_stack=1:history_size=4:suppressions=$suppressions/tsan.supp:print_suppressions=0"

sanitizer_build "$kind"
# The test binaries are run once at build time to list their tests, so the options above apply
# to the build as well.
cmake --build "$sanitizer_dir" --parallel "$jobs"

# Tests that start threads take longer under the thread sanitizer; the per-test timeouts set by
# the test trees leave room for that.
ctest --test-dir "$sanitizer_dir" --output-on-failure --parallel "$jobs" "$@"
