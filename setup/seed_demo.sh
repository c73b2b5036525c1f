#!/usr/bin/env bash
# Makes the installed app folder portable, so that the demo keeps its data beside the program
# and never touches the user's own Quorvex folder, and seeds it once with a Game Boy Advance
# system run by RetroArch's mGBA core and a few generated homebrew ROMs. Existing files are
# never replaced, and once seeded the demo is left as the user keeps it.
set -euo pipefail
app="$1"
[ -e "$app/portable.txt" ] || : > "$app/portable.txt"

marker="$app/config/quorvex/.demo-seeded"
[ -e "$marker" ] && exit 0
mkdir -p "$app/config/quorvex" "$app/roms/gba"

# The shipped list whole, with the demo's Game Boy Advance line in its place: the start-up
# merge then finds nothing to add, so its "Added by a Quorvex update" header marks only what a
# later version ships.
systems="$app/config/quorvex/systems.ini"
shipped="$app/data/config/quorvex/systems.ini"
demo_line='Game Boy Advance | sdmc:/roms/gba | /usr/bin/retroarch | gba,zip | rom | #6A5ACD | core=mgba | args=--appendconfig=sdmc:/retroarch/quorvex.cfg | alt=/usr/games/mgba-qt'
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
# with the header's fixed byte. It shows a black screen until the emulator is closed.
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
