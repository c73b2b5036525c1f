#!/usr/bin/env bash
# Installs what is missing, builds Quorvex and starts it on the demo data folder.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/setup/install.sh"
"$root/setup/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DQX_BUILD_TESTS=OFF -DQX_BUILD_BENCH=OFF
app="$root/build/demo-app"
cmake --install "$root/build/release" --prefix "$app" >/dev/null
"$root/setup/seed_demo.sh" "$app"
exec "$app/quorvex" "$@"
