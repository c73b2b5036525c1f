#!/usr/bin/env bash
# Makes the installed app folder portable, so that the demo keeps its data beside the program
# and never touches the user's own Quorvex folder, and seeds it once with a Game Boy Advance
# system and a few generated homebrew ROMs: run by RetroArch's mGBA core in the Linux edition,
# and in the Windows edition (Quorvex.exe) by the demo emulator given as the second argument,
# copied to sdmc:/emulators/demo/demo.exe. Existing files are never replaced, and once seeded
# the demo is left as the user keeps it.
#   seed_demo.sh <app folder> [the Windows demo emulator]
set -euo pipefail
app="$1"
emulator="${2:-}"
[ -e "$app/portable.txt" ] || : > "$app/portable.txt"

if [ -e "$app/Quorvex.exe" ]; then
    demo_line='Game Boy Advance | sdmc:/roms/gba | sdmc:/emulators/demo/demo.exe | gba,zip | rom | #6A5ACD'
    if [ -n "$emulator" ] && [ ! -e "$app/emulators/demo/demo.exe" ]; then
        mkdir -p "$app/emulators/demo"
        cp "$emulator" "$app/emulators/demo/demo.exe.tmp"
        mv "$app/emulators/demo/demo.exe.tmp" "$app/emulators/demo/demo.exe"
    fi
else
    demo_line='Game Boy Advance | sdmc:/roms/gba | /usr/bin/retroarch | gba,zip | rom | #6A5ACD | core=mgba | args=--appendconfig=sdmc:/retroarch/quorvex.cfg | alt=/usr/games/mgba-qt'
fi

marker="$app/config/quorvex/.demo-seeded"
[ -e "$marker" ] && exit 0
mkdir -p "$app/config/quorvex" "$app/roms/gba"

# The shipped list whole, with the demo's Game Boy Advance line in its place: the start-up
# merge then finds nothing to add, so its "Added by a Quorvex update" header marks only what a
# later version ships.
systems="$app/config/quorvex/systems.ini"
shipped="$app/data/config/quorvex/systems.ini"
if [ ! -e "$systems" ]; then
    if [ -f "$shipped" ]; then
        awk -v line="$demo_line" 'index($0, "Game Boy Advance |") == 1 { print line; seen = 1; next }
            { print } END { if (!seen) print line }' "$shipped" > "$systems.tmp"
    else
        printf '%s\n' "$demo_line" > "$systems.tmp"
    fi
    mv "$systems.tmp" "$systems"
fi

# The smallest program mGBA runs: a branch over the cartridge header to an endless loop,
# with the header's fixed byte. It draws nothing: mGBA shows a white screen until the emulator
# is closed.
write_rom() {
    local path="$1"
    [ -e "$path" ] && return 0
    {
        printf '\x2e\x00\x00\xea'
        head -c $((0xB2 - 4)) /dev/zero
        printf '\x96'
        head -c $((0xC0 - 0xB3)) /dev/zero
        printf '\xfe\xff\xff\xea'
        head -c $((512 - 0xC4)) /dev/zero
    } > "$path.tmp"
    mv "$path.tmp" "$path"
}
for name in "Quorvex Demo (World)" "Endless Loop (Homebrew)" "Black Screen Adventure (Demo)"; do
    write_rom "$app/roms/gba/$name.gba"
done
: > "$marker"
