#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer,
# runs every test and then the benchmarks once, briefly.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/setup/install.sh"
build="$root/build/test"
"$root/setup/build.sh" "$build" -DCMAKE_BUILD_TYPE=Debug -DQX_SANITIZE=ON
jobs="$(nproc)"
[ "$jobs" -gt 16 ] && jobs=16
cd "$build"
ctest --output-on-failure --timeout 600 -j "$jobs"
