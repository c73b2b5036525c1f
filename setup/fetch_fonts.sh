#!/usr/bin/env bash
# Fetches the built-in theme's fonts (SIL Open Font License) from the npm registry with
# `npm pack` and keeps the three TTF files in .cache/fonts under the names the theme uses.
# Nothing is installed into node_modules; the fonts are never committed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/.cache/fonts"
want=(SpaceGrotesk-Regular.ttf SpaceGrotesk-Bold.ttf Unbounded-Bold.ttf)

have_all=1
for f in "${want[@]}"; do [ -s "$out/$f" ] || have_all=0; done
[ "$have_all" -eq 1 ] && exit 0

command -v npm >/dev/null 2>&1 || { echo "fetch_fonts: npm is missing" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
for pkg in @expo-google-fonts/space-grotesk@0.4.1 @expo-google-fonts/unbounded@0.4.1; do
    (cd "$work" && npm pack --silent "$pkg" >/dev/null)
done
for tgz in "$work"/*.tgz; do tar -xzf "$tgz" -C "$work"; rm -f "$tgz"; done
# The packages name their files after the weight, e.g. SpaceGrotesk_400Regular.ttf.
pick() { find "$work" -type f -name "$1" | head -n 1; }
cp "$(pick 'SpaceGrotesk_400Regular.ttf')" "$out/SpaceGrotesk-Regular.ttf"
cp "$(pick 'SpaceGrotesk_700Bold.ttf')" "$out/SpaceGrotesk-Bold.ttf"
cp "$(pick 'Unbounded_700Bold.ttf')" "$out/Unbounded-Bold.ttf"
echo "fetch_fonts: fonts ready in $out"
