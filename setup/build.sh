#!/usr/bin/env bash
# Configures and builds into the given folder: build.sh <folder> [cmake options...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
folder="$1"
shift
# Quiet when it works; the whole output when configuring fails.
if ! log="$(cmake -S "$root" -B "$folder" "$@" 2>&1)"; then
    printf '%s\n' "$log" >&2
    exit 1
fi
jobs="$(nproc)"
[ "$jobs" -gt 16 ] && jobs=16
[ -n "${QX_JOBS:-}" ] && jobs="$QX_JOBS"
cmake --build "$folder" -j "$jobs"
