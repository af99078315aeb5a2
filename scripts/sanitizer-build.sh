# Sourced by scripts/sanitize.sh and scripts/fuzz.sh: configures one sanitizer build tree.
#   sanitizer_build address   clang, address + undefined behaviour with libFuzzer's coverage, in
#                             build-asan/; the unit tests, the conformance suite and the fuzz
#                             targets all come from this one tree, so CI compiles JUCE for it once
#   sanitizer_build thread    gcc, thread, in build-tsan/
# Sets sanitizer_dir. Optimised lightly with line tables only: the reports still name file and
# line, and the build takes a third of the time -O2 with full debug information takes.
sanitizer_build() {
    local kind=$1 options
    local flags="-O1 -g1 -DNDEBUG"
    case "$kind" in
        address)
            sanitizer_dir=build-asan
            options=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKELMO_FUZZ=ON)
            ;;
        thread)
            sanitizer_dir=build-tsan
            options=(-DKELMO_SANITIZE=thread)
            ;;
        *)
            echo "unknown sanitizer build: $kind" >&2
            return 2
            ;;
    esac
    cmake -S . -B "$sanitizer_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="$flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" \
        -DKELMO_BUILD_TESTS=ON -DKELMO_BUILD_BENCHMARKS=OFF "${options[@]}" >/dev/null
}
