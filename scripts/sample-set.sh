#!/usr/bin/env bash
# Sourced by main.sh and install.sh: is_full_sample_set DIR succeeds when DIR holds the complete
# full-quality set, 348 nylon and 375 steel recordings. kelmo-samples writes each file under a
# temporary name and renames it when done, so an interrupted run leaves too few files, never a
# cut one; the half-second recordings of a quick test set (about 72 KB each) do not pass either.
is_full_sample_set() {
    local dir=$1 guitar expected
    for guitar in meta-nylon-guitar:348 meta-steel-guitar:375; do
        expected=${guitar#*:}
        guitar=${guitar%%:*}
        [ "$(find "$dir/$guitar" -maxdepth 1 -name '*.wav' -size +100k 2>/dev/null | wc -l)" -eq "$expected" ] || return 1
        [ "$(find "$dir/$guitar" -maxdepth 1 -name '*.wav' 2>/dev/null | wc -l)" -eq "$expected" ] || return 1
    done
}
