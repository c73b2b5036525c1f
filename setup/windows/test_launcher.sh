#!/usr/bin/env bash
# The command that ctest and the test discovery run every Windows test program with (set as
# CMAKE_CROSSCOMPILING_EMULATOR by toolchain.cmake): test_launcher.sh <program> [arguments...]
# runs it under Wine's 64-bit loader and passes its status on.
#
# Wine's own messages are off in the test runs (WINEDEBUG=-all), so a program that Wine fails to
# start (a DLL not found or failing in its start, a bad image) ends at once with no output at
# all. A test program that ran prints GoogleTest's lines and ends with 0 or 1, so a failure that
# printed nothing is started once more (below), and one that fails so again, or ends with a
# status other than those two, is reported: the status, the time the program ran, and Wine's
# error messages from starting the same program once more only to list its tests. The test still
# fails.
#
# wine64 gets a parent-death signal: ctest's kill of this script at a time-out ends the program
# as it did when ctest ran wine64 itself.
#
# The program writes to a file of its own, which this script passes on to ctest as it grows, and
# never to ctest's pipe: a Wine process that the program starts and that outlives it inherits
# the program's output. The desktop process (explorer.exe /desktop) is one: Wine starts it for
# the first program that needs a desktop after the last one closed, and it stays until the
# desktop has no user for a second, at a quiet moment of the run or at its end; holding ctest's
# pipe, it kept the test that happened to start it running that long.
set -u
if [ -x /usr/lib/wine/wine64 ]; then
    wine=/usr/lib/wine/wine64
else
    wine=wine
fi
output="$(mktemp)"
trap 'rm -f "$output"' EXIT

# The test that a list line names: the GoogleTest filter ctest runs the program with, else the
# program.
test_name() {
    local name="$1" argument
    for argument in "$@"; do
        [[ "$argument" == --gtest_filter=* ]] && name="${argument#--gtest_filter=}"
    done
    printf '%s' "$name"
}

# Runs the program once, its output passed on as it grows; sets status.
run_program() {
    started="$(date +%s%N)"
    : >"$output"
    # Both streams go to the file; tail ends once the program has ended and all of it is shown.
    setpriv --pdeathsig KILL -- "$wine" "$@" <&0 >"$output" 2>&1 &
    local program=$! shown
    tail -s 0.05 --pid="$program" -f -n +1 "$output" &
    shown=$!
    wait "$program"
    status=$?
    wait "$shown"
}

elapsed_ms() {
    echo $((($(date +%s%N) - started) / 1000000))
}

run_program "$@"
# A program that ended before writing a byte did not reach its own code: every test program
# prints GoogleTest's lines first. Wine now and then fails such a start on a loaded machine, and
# the same program starts the next time: it runs once more, and QX_WINE_RESTARTED_LIST, when it
# is set, names it for the run's summary. A program that wrote anything keeps its verdict.
if [ "$status" -ne 0 ] && [ ! -s "$output" ]; then
    echo "test launcher: $1 ended with status $status after $(elapsed_ms) ms under $wine before" \
        "writing a byte; starting it once more" >&2
    run_program "$@"
    if [ -n "${QX_WINE_RESTARTED_LIST:-}" ]; then
        outcome="failed again (status $status)"
        [ "$status" -eq 0 ] && outcome="passed when started again"
        echo "$(test_name "$@"): $outcome" >>"$QX_WINE_RESTARTED_LIST"
    fi
fi
if [ "$status" -eq 0 ] || { [ "$status" -eq 1 ] && [ -s "$output" ]; }; then
    exit "$status"
fi

# On a loaded machine the wineserver now and then ends a test program with SIGKILL after the
# program's Windows side has ended, when its Unix process is slow to leave: the kill comes after
# GoogleTest's closing summary, which holds the verdict. A kill before the summary (a time-out,
# a crash) stays a failure. Each such program is named in QX_WINE_KILLED_LIST when it is set,
# for the run's summary.
if [ "$status" -eq 137 ] && grep -qE '^\[==========\] [0-9]+ tests? from [0-9]+ test suites? ran\.' "$output"; then
    verdict=1 outcome=failed
    if grep -qE '^\[  PASSED  \] [0-9]+ tests?\.' "$output" && ! grep -q '^\[  FAILED  \]' "$output"; then
        verdict=0 outcome=passed
    fi
    echo "test launcher: the wineserver killed $1 after its tests had ended; GoogleTest's summary" \
        "above gives the verdict: $outcome" >&2
    if [ -n "${QX_WINE_KILLED_LIST:-}" ]; then
        echo "$(test_name "$@"): $outcome" >>"$QX_WINE_KILLED_LIST"
    fi
    exit "$verdict"
fi

{
    echo "test launcher: $1 ended with status $status after $(elapsed_ms) ms under $wine," \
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
