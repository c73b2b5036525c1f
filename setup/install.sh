#!/usr/bin/env bash
# Installs the Debian packages of the lists given (file names in setup/; setup/packages.txt,
# what building and running Quorvex needs, when none is given) that are missing on this
# machine, with QX_WINDOWS=1 also those of setup/windows/packages.txt, and npm (only when no npm
# command exists), with which the build fetches the built-in theme's fonts.
#   setup/install.sh                                  # build and run (./run.sh)
#   setup/install.sh packages.txt test-packages.txt   # and test (./test.sh)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo >/dev/null 2>&1; then
        sudo "$@"
    else
        # A fresh minimal root has no sudo.
        echo "setup: installing these needs root, and there is no sudo here: run it as root" >&2
        exit 1
    fi
}

lists=()
for list in "${@:-packages.txt}"; do
    [ -f "$here/$list" ] || { echo "setup: no package list $here/$list" >&2; exit 1; }
    lists+=("$here/$list")
done
[ "${QX_WINDOWS:-0}" = 1 ] && lists+=("$here/windows/packages.txt")
missing=()
while read -r pkg; do
    case "$pkg" in ""|\#*) continue ;; esac
    status="$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)"
    [ "$status" = "install ok installed" ] || missing+=("$pkg")
done < <(cat "${lists[@]}")
if ! command -v npm >/dev/null 2>&1; then
    missing+=(npm)
fi

if [ "${#missing[@]}" -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi
