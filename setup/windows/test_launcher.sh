#!/usr/bin/env bash
# The command that ctest and the test discovery run every Windows test program with (set as
# CMAKE_CROSSCOMPILING_EMULATOR by toolchain.cmake): test_launcher.sh <program> [arguments...]
# runs it under Wine's 64-bit loader and passes its status on.
#
# Wine's own messages are off in the test runs (WINEDEBUG=-all), so a program that Wine fails to
# start (a DLL not found or failing in its start, a bad image) ends at once with no output at
# all. A test program that ran prints GoogleTest's lines and ends with 0 or 1, so a failure that
# printed nothing, or a status other than those two, is reported: the status, the time the
# program ran, and Wine's error messages from starting the same program once more only to list
# its tests. The test still fails.
#
# wine64 gets a parent-death signal: ctest's kill of this script at a time-out ends the program
# as it did when ctest ran wine64 itself.
set -u
if [ -x /usr/lib/wine/wine64 ]; then
    wine=/usr/lib/wine/wine64
else
    wine=wine
fi
output="$(mktemp)"
trap 'rm -f "$output"' EXIT
started="$(date +%s%N)"
# Both streams pass through, as ctest reads them; the copy tells whether anything came.
setpriv --pdeathsig KILL -- "$wine" "$@" 2>&1 | tee "$output"
status=${PIPESTATUS[0]}
if [ "$status" -eq 0 ] || { [ "$status" -eq 1 ] && [ -s "$output" ]; }; then
    exit "$status"
fi

elapsed=$((($(date +%s%N) - started) / 1000000))
{
    echo "test launcher: $1 ended with status $status after $elapsed ms under $wine," \
        "$(wc -c <"$output") bytes of output"
    # Wine passes on the low byte of the Windows exit status.
    case "$status" in
    53) echo "test launcher: 0xC0000135, a DLL was not found" ;;
    57) echo "test launcher: 0xC0000139, a DLL lacks an entry point" ;;
    66) echo "test launcher: 0xC0000142, a DLL failed in its start" ;;
    123) echo "test launcher: 0xC000007B, a bad image" ;;
    5) echo "test launcher: 0xC0000005, an access violation" ;;
    *) [ "$status" -gt 128 ] && echo "test launcher: ended by signal $((status - 128))" ;;
    esac
    echo "test launcher: Wine's errors on starting it again to list its tests:"
    WINEDEBUG=err+all "$wine" "$1" --gtest_list_tests 2>&1 >/dev/null </dev/null | head -n 40
    echo "test launcher: (that listing ended with status ${PIPESTATUS[0]})"
} >&2
exit "$status"
