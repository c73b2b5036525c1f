#!/usr/bin/env bash
# Makes the installed app folder portable, so that the demo keeps its data beside the program
# and never touches the user's own Quorvex folder. Existing files are never replaced.
set -euo pipefail
app="$1"
[ -e "$app/portable.txt" ] || : > "$app/portable.txt"
