#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang into build/fuzz and runs each one for
# the given number of seconds on its checked-in corpus:
#     setup/fuzz.sh [seconds] [target...]      (default: 5 seconds, every target)
# The targets are the names of tests/fuzz/<target>_fuzz.cpp. Each starts from its corpus and
# from the parser tests' fixture files of the same format (tests/<folder>/data/). New inputs
# that a run finds go to build/fuzz/found/<target>, so the checked-in files stay as they are; an
# input that crashes a target or breaks one of its checks is kept in build/fuzz/crashes/ and
# fails the run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-5}"
[ "$#" -gt 0 ] && shift
build="$root/build/fuzz"
mkdir -p "$build"

CC=clang CXX=clang++ "$root/setup/build.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQX_FUZZ=ON -DQX_BUILD_TESTS=OFF -DQX_BUILD_BENCH=OFF > "$build/build.log" 2>&1 || {
    cat "$build/build.log" >&2
    exit 1
}

targets=("$@")
if [ "${#targets[@]}" -eq 0 ]; then
    for source in "$root"/tests/fuzz/*_fuzz.cpp; do
        name="$(basename "$source" _fuzz.cpp)"
        targets+=("$name")
    done
fi

# The parser tests' fixture folders that hold inputs of a target's format.
fixtures_of() {
    case "$1" in
        systems_line) echo "$root/tests/library/data/systems" ;;
        library_tsv) echo "$root/tests/library/data/library" ;;
        ini) echo "$root/tests/ui/data/settings $root/tests/ui/data/themes" ;;
        dat) echo "$root/tests/tools/data/dat" ;;
        zip_directory) echo "$root/tests/tools/data/zip" ;;
        picture_header) echo "$root/tests/ui/media/data" ;;
    esac
}

status=0
mkdir -p "$build/crashes"
# The targets' private folders go here: a run that a crash ends leaves them in build/ only.
export TMPDIR="$build/tmp"
mkdir -p "$TMPDIR"
for name in "${targets[@]}"; do
    program="$build/tests/fuzz/fuzz_$name"
    [ -x "$program" ] || { echo "fuzz: no target $name" >&2; status=1; continue; }
    mkdir -p "$build/found/$name"
    log="$build/found/$name.log"
    if "$program" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
        -artifact_prefix="$build/crashes/$name-" \
        "$build/found/$name" "$root/tests/fuzz/corpus/$name" $(fixtures_of "$name") > "$log" 2>&1; then
        echo "fuzz: $name: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$log" | tail -n 1)"
    else
        echo "fuzz: $name FAILED; the input is in $build/crashes/" >&2
        tail -n 40 "$log" >&2
        status=1
    fi
done
exit "$status"
