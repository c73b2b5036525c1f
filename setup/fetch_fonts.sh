#!/usr/bin/env bash
# Fetches the built-in theme's fonts and their licences that setup/fonts.txt lists from the npm
# registry with `npm pack` and keeps them in .cache/fonts under the names the theme uses. Nothing is installed
# into node_modules; the fonts are never committed. Does nothing when every font is there.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/.cache/fonts"
list="$root/setup/fonts.txt"

names=() packages=() files=()
while read -r role name package file; do
    case "$role" in ""|\#*) continue ;; esac
    names+=("$name") packages+=("$package") files+=("$file")
done < "$list"

have_all=1
for name in "${names[@]}"; do [ -s "$out/$name" ] || have_all=0; done
[ "$have_all" -eq 1 ] && exit 0

command -v npm >/dev/null 2>&1 || { echo "fetch_fonts: npm is missing" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
# Each package in a folder of its own: two packages hold a file of the same name (the licence).
folder_of() { printf '%s' "$1" | tr -c 'A-Za-z0-9.-' '_'; }
for package in $(printf '%s\n' "${packages[@]}" | sort -u); do
    dir="$work/$(folder_of "$package")"
    mkdir -p "$dir"
    (cd "$dir" && npm pack --silent "$package" >/dev/null)
    for tgz in "$dir"/*.tgz; do tar -xzf "$tgz" -C "$dir"; rm -f "$tgz"; done
done
for i in "${!names[@]}"; do
    found="$(find "$work/$(folder_of "${packages[$i]}")" -type f -name "${files[$i]}" | head -n 1)"
    [ -n "$found" ] || { echo "fetch_fonts: ${files[$i]} is not in ${packages[$i]}" >&2; exit 1; }
    # Whole or not at all: a copy cut short would pass the check above as a font that is there.
    cp "$found" "$out/${names[$i]}.part"
    mv -f "$out/${names[$i]}.part" "$out/${names[$i]}"
done
echo "fetch_fonts: fonts ready in $out"
