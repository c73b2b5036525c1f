#!/usr/bin/env bash
# Installs what is missing, checks the sources' formatting against .clang-format, builds with
# AddressSanitizer and UndefinedBehaviorSanitizer and with warnings as errors, and runs every
# test; then builds the fuzz targets with clang and runs each for a few seconds. With
# QX_WINDOWS=1 (the default in CI) it also cross-builds the Windows edition, with warnings as
# errors too, in the Debug configuration with its tests, which it runs under Wine, and in the
# Release configuration that users get, the program alone. QX_JOBS sets the number of build and
# test jobs (default: the cores).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ -z "${QX_WINDOWS:-}" ] && [ "${CI:-}" = true ]; then
    export QX_WINDOWS=1
fi
"$root/setup/install.sh" packages.txt test-packages.txt
"$root/setup/check_format.sh"
build="$root/build/test"
"$root/setup/build.sh" "$build" -DCMAKE_BUILD_TYPE=Debug -DQX_SANITIZE=ON -DQX_WERROR=ON
jobs="$(nproc)"
[ "$jobs" -gt 16 ] && jobs=16
[ -n "${QX_JOBS:-}" ] && jobs="$QX_JOBS"
(cd "$build" && ctest --output-on-failure --timeout 600 -j "$jobs")
"$root/setup/fuzz.sh" 5
if [ "${QX_WINDOWS:-0}" = 1 ]; then
    windows="$root/build/windows"
    "$root/setup/windows/build.sh" "$windows" -DCMAKE_BUILD_TYPE=Debug -DQX_BUILD_BENCH=OFF \
        -DQX_WERROR=ON
    # The optimiser warns of what Debug never inlines. The folder is ./run.sh --windows's.
    "$root/setup/windows/build.sh" "$root/build/windows-release" -DCMAKE_BUILD_TYPE=Release \
        -DQX_BUILD_TESTS=OFF -DQX_BUILD_BENCH=OFF -DQX_WERROR=ON
    "$root/setup/windows/test.sh" "$windows"
fi
