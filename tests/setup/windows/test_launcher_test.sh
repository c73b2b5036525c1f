#!/usr/bin/env bash
# The Windows test launcher on a stand-in program run under Wine:
#   test_launcher_test.sh <test_launcher.sh> <silent_start_probe.exe>
# A program that ended before writing a byte is started once more, and the list for the run's
# summary names it with the outcome; one that wrote its failure keeps it and runs once.
set -u
launcher="$1"
probe="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# mode | the launcher's status | started again | the list's line
cases=(
    "silent-once|0|yes|Probe.Case: passed when started again"
    "silent-always|1|yes|Probe.Case: failed again (status 1)"
    "loud-failure|1|no|"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r mode want_status want_again want_line <<<"$entry"
    marker="$work/$mode.marker"
    list="$work/$mode.list"
    : >"$list"
    QX_WINE_RESTARTED_LIST="$list" "$launcher" "$probe" "$mode" "Z:$marker" \
        --gtest_filter=Probe.Case >"$work/$mode.out" 2>&1 </dev/null
    status=$?
    again=no
    grep -q 'before writing a byte; starting it once more' "$work/$mode.out" && again=yes
    line="$(cat "$list")"
    if [ "$status" != "$want_status" ] || [ "$again" != "$want_again" ] ||
        [ "$line" != "$want_line" ]; then
        echo "$mode: status $status (want $want_status), started again: $again (want" \
            "$want_again), list: '$line' (want '$want_line'); the launcher wrote:"
        sed 's/^/    /' "$work/$mode.out"
        failures=$((failures + 1))
    fi
done
[ "$failures" -eq 0 ] && echo "test launcher: every case as expected"
[ "$failures" -eq 0 ]
