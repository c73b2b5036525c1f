#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test; then builds the fuzz targets with clang and runs each for a few seconds.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/setup/install.sh"
build="$root/build/test"
"$root/setup/build.sh" "$build" -DCMAKE_BUILD_TYPE=Debug -DQX_SANITIZE=ON
jobs="$(nproc)"
[ "$jobs" -gt 16 ] && jobs=16
(cd "$build" && ctest --output-on-failure --timeout 600 -j "$jobs")
"$root/setup/fuzz.sh" 5
