#!/usr/bin/env bash
# Runs the Windows edition's tests under Wine: test.sh <build folder> [ctest options...]
# One Wine prefix, one X display and one wineserver for the whole run (setup/windows/wine.sh).
# The tests that tests/windows-pending.txt names are left out; it says why for each.
# QX_JOBS sets the number of tests run at once (default: the cores, at most 8).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "$1" && pwd)"
shift
. "$here/wine.sh" "$build/wine"
trap qx_wine_stop EXIT
# The cross-built libraries' DLLs lie in the build folder, beside Quorvex.exe.
export WINEPATH="Z:${build//\//\\}"
pending="$(grep -v -e '^#' -e '^$' "$root/tests/windows-pending.txt" | paste -sd '|' || true)"
jobs="$(nproc)"
[ "$jobs" -gt 8 ] && jobs=8
[ -n "${QX_JOBS:-}" ] && jobs="$QX_JOBS"
# Under Wine, Schannel's check of the local test certificate fails now and then ("SSL peer
# certificate or SSH remote key was not OK") for one HTTPS test among hundreds, which passes when
# run again; a test that fails is run up to twice more, so only a failure that repeats fails the
# run. The Linux suite runs each test once.
retry=(--repeat until-pass:3)
cd "$build"
if [ -n "$pending" ]; then
    ctest --output-on-failure --timeout 300 -j "$jobs" "${retry[@]}" -E "$pending" "$@"
else
    ctest --output-on-failure --timeout 300 -j "$jobs" "${retry[@]}" "$@"
fi
