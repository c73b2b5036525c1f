#!/usr/bin/env bash
# Runs the Windows edition's tests under Wine: test.sh <build folder> [ctest options...]
# One Wine prefix, one X display and one wineserver for the whole run (setup/windows/wine.sh).
# The tests that tests/windows-pending.txt names are left out; it says why for each.
# QX_JOBS sets the number of tests run at once (default: the cores, at most 8).
# Each test runs once. A failed test of the HTTPS suites that tests/windows-schannel.txt names,
# where Wine's Schannel now and then refuses the local test certificate, runs up to twice more;
# the summary names every test run again, and one that fails again fails the run with the
# output of each failure shown. A test program that ended before writing a byte, which Wine's
# start failure does now and then, is started once more, and one that the wineserver killed after
# GoogleTest's closing summary takes the summary's verdict (setup/windows/test_launcher.sh); the
# end of the run lists both.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "$1" && pwd)"
shift
. "$here/wine.sh" "$build/wine"
# The test launcher names here each test program that it started once more after it ended
# before writing a byte, and each that the wineserver killed after GoogleTest's summary; the
# run's end lists them, whatever the run's outcome.
export QX_WINE_RESTARTED_LIST="$build/Testing/Temporary/WineStartedAgain.log"
export QX_WINE_KILLED_LIST="$build/Testing/Temporary/WineKilledAfterSummary.log"
mkdir -p "$build/Testing/Temporary"
: >"$QX_WINE_RESTARTED_LIST"
: >"$QX_WINE_KILLED_LIST"
list_launcher_notes() {
    if [ -s "$QX_WINE_RESTARTED_LIST" ]; then
        echo
        echo "windows tests: started once more, as they had ended before writing a byte:"
        sed 's/^/    /' "$QX_WINE_RESTARTED_LIST"
    fi
    if [ -s "$QX_WINE_KILLED_LIST" ]; then
        echo
        echo "windows tests: killed by the wineserver after their summary, which gave the verdict:"
        sed 's/^/    /' "$QX_WINE_KILLED_LIST"
    fi
}
trap 'list_launcher_notes; qx_wine_stop' EXIT
# The cross-built libraries' DLLs lie in the build folder, beside Quorvex.exe.
export WINEPATH="Z:${build//\//\\}"
listed() {
    grep -v -e '^#' -e '^$' "$1" | paste -sd '|' || true
}
pending="$(listed "$root/tests/windows-pending.txt")"
schannel="$(listed "$root/tests/windows-schannel.txt")"
jobs="$(nproc)"
[ "$jobs" -gt 8 ] && jobs=8
[ -n "${QX_JOBS:-}" ] && jobs="$QX_JOBS"
cd "$build"
exclude=()
[ -n "$pending" ] && exclude=(-E "$pending")
# As long as the Linux run gives a test: one wait of a test may take 300 s on a loaded machine, and
# says what it waited for only when ctest lets it end by itself.
if ctest --output-on-failure --timeout 600 -j "$jobs" "${exclude[@]}" "$@"; then
    exit 0
fi

# ctest lists the failed tests as "<number>:<name>".
failed=()
while IFS= read -r line; do
    failed+=("${line#*:}")
done <Testing/Temporary/LastTestsFailed.log
retry=()
others=()
for name in "${failed[@]}"; do
    if [ -n "$schannel" ] && [[ "$name" =~ ^($schannel)\. ]]; then
        retry+=("$name")
    else
        others+=("$name")
    fi
done
if [ "${#retry[@]}" -eq 0 ]; then
    exit 1
fi

# Each name as a ctest pattern of itself alone.
patterns=()
for name in "${retry[@]}"; do
    patterns+=("$(printf '%s' "$name" | sed 's/[][\\.*^$+?(){}|]/\\&/g')")
done
# ctest ends a test that ran out of time, but the programs it started under Wine go on and keep
# its output files open, so that the test could not start again: the programs run from this
# prefix's test folders are ended first.
leftover=()
for pid in $(pgrep -f 'qx-test-' || true); do
    [ "$pid" = "$$" ] && continue
    if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX"; then
        leftover+=("$pid")
    fi
done
if [ "${#leftover[@]}" -gt 0 ]; then
    kill -9 "${leftover[@]}" 2>/dev/null || true
    for pid in "${leftover[@]}"; do
        while kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
    done
fi

echo
echo "windows tests: running again, as Schannel may have refused the local certificate:"
printf '    %s\n' "${retry[@]}"
again=0
ctest --output-on-failure --timeout 600 --repeat until-pass:2 \
    -R "^($(
        IFS='|'
        echo "${patterns[*]}"
    ))\$" || again=$?
failedAgain=()
if [ "$again" -ne 0 ]; then
    while IFS= read -r line; do
        failedAgain+=("${line#*:}")
    done <Testing/Temporary/LastTestsFailed.log
fi

echo
echo "windows tests: summary"
echo "  run again (Schannel): ${#retry[@]}"
for name in "${retry[@]}"; do
    verdict="passed when run again"
    for bad in "${failedAgain[@]+"${failedAgain[@]}"}"; do
        [ "$bad" = "$name" ] && verdict="FAILED again (the first run's output above shows its first failure, the run after the list of tests run again the others)"
    done
    echo "    $name: $verdict"
done
if [ "${#others[@]}" -gt 0 ]; then
    echo "  failed, not run again: ${#others[@]}"
    printf '    %s\n' "${others[@]}"
fi
[ "${#others[@]}" -eq 0 ] && [ "$again" -eq 0 ]
