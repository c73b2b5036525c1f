#!/usr/bin/env bash
# Cross-builds the Windows edition into the given folder: build.sh <folder> [cmake options...]
# The libraries come from setup/windows/deps.sh (built once, then reused from its cache). They
# hold no Google Benchmark, so the benchmarks are off unless the options turn them on.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
folder="$1"
shift
prefix="$("$here/deps.sh" | tail -n 1)"
"$root/setup/build.sh" "$folder" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/toolchain.cmake" \
    -DQX_WINDOWS_PREFIX="$prefix" -DQX_BUILD_BENCH=OFF "$@"
