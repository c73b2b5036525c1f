#!/usr/bin/env bash
# Runs ./test.sh three times in a row while stress-ng keeps the processors loaded to about three
# times their number (three CPU workers a core), as a contributor's machine or a shared CI runner
# often is: every run must pass, and the Linux suite retries no test. With QX_WINDOWS=1 each run
# covers the Windows edition's tests under Wine too, as ./test.sh does. QX_STRESS_RUNS sets the
# number of runs (default 3), QX_STRESS_WORKERS the number of stress-ng workers (default three
# times the cores). stress-ng stops when the script ends, however it ends. Not part of .ci/run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs="${QX_STRESS_RUNS:-3}"
workers="${QX_STRESS_WORKERS:-$((3 * $(nproc)))}"
# stress-ng is in setup/test-packages.txt, with what ./test.sh needs.
command -v stress-ng >/dev/null 2>&1 || "$root/setup/install.sh" packages.txt test-packages.txt

# stress-ng ends its workers when it is told to end.
stress-ng --cpu "$workers" --quiet &
stress=$!
stop_stress() {
    kill -TERM "$stress" 2>/dev/null || true
    wait "$stress" 2>/dev/null || true
}
trap stop_stress EXIT
trap 'exit 130' INT TERM

for run in $(seq 1 "$runs"); do
    echo "stress_test: run $run of $runs, beside $workers stress-ng CPU workers"
    if ! "$root/test.sh"; then
        echo "stress_test: run $run of $runs failed"
        exit 1
    fi
done
echo "stress_test: all $runs runs passed under load"
