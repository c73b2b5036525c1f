#!/usr/bin/env bash
# Checks that every C++ source file of the tree is formatted as the root .clang-format says:
# names the files that are not and fails when there is one. `clang-format -i <file>` mends it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.h')
else
    mapfile -t files < <(find . -path ./build -prune -o -path ./.cache -prune -o \
        \( -name '*.cpp' -o -name '*.h' \) -type f -print)
fi
# One run over every file; each place it would change is one line "<file>:<line>:<col>: ...".
if ! report="$(clang-format --dry-run --Werror "${files[@]}" 2>&1)"; then
    echo "check_format: not formatted as .clang-format says:" >&2
    printf '%s\n' "$report" | grep -o '^[^:]*:[0-9]*:[0-9]*: error' | cut -d: -f1 | sort -u |
        sed 's/^/  /' >&2
    exit 1
fi
echo "check_format: ${#files[@]} files formatted"
