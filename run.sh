#!/usr/bin/env bash
# Installs what is missing, builds Quorvex and starts it on the demo data folder.
# ./run.sh --windows builds the Windows edition instead and starts Quorvex.exe under Wine.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
no_display() {
    echo "Can't open a window: no display (DISPLAY is empty)" >&2
    exit 1
}
if [ "${1:-}" = --windows ]; then
    shift
    # Wine draws on X11 alone.
    [ -n "${DISPLAY:-}" ] || no_display
    QX_WINDOWS=1 "$root/setup/install.sh"
    build="$root/build/windows-release"
    "$root/setup/windows/build.sh" "$build" -DCMAKE_BUILD_TYPE=Release -DQX_BUILD_TESTS=OFF \
        -DQX_BUILD_BENCH=OFF
    app="$root/build/demo-app-windows"
    cmake --install "$build" --prefix "$app" >/dev/null
    "$root/setup/seed_demo.sh" "$app" "$build/demo_emulator.exe"
    QX_WINE_DISPLAY="$DISPLAY"
    . "$root/setup/windows/wine.sh" "$root/build/windows-wine"
    trap qx_wine_stop EXIT
    /usr/lib/wine/wine64 "$app/Quorvex.exe" "$@"
    exit 0
fi
# Before building: without a display the launcher can't open its window. A Wayland session is
# one too, and SDL_VIDEODRIVER names a driver of the user's choice (the console's kmsdrm).
[ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${SDL_VIDEODRIVER:-}" ] || no_display
"$root/setup/install.sh"
"$root/setup/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DQX_BUILD_TESTS=OFF -DQX_BUILD_BENCH=OFF
app="$root/build/demo-app"
cmake --install "$root/build/release" --prefix "$app" >/dev/null
"$root/setup/seed_demo.sh" "$app"
exec "$app/quorvex" "$@"
