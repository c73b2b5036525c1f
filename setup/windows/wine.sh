# Sourced by the scripts that run the Windows edition under Wine:
#   . setup/windows/wine.sh <state folder>
# Sets up a private Wine prefix in <state folder>/wineprefix (made once, with no downloads),
# a private X display (Xvfb) unless QX_WINE_DISPLAY names one, and starts a persistent
# wineserver with one first Wine process. That first process must not run under ctest: it
# would keep ctest's output pipe open and ctest would never finish. `qx_wine_stop` ends the
# wineserver and the display again.
qx_wine_state="$(mkdir -p "$1" && cd "$1" && pwd)"
export WINEPREFIX="$qx_wine_state/wineprefix"
export WINEDEBUG=-all
# No debugger is started for a crash: the crash tests end their programs on purpose.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d;winedbg.exe=d"
export WINEARCH=win64
# Wine's Recycle Bin is the freedesktop Trash under XDG_DATA_HOME: keep it in the state folder.
export XDG_DATA_HOME="$qx_wine_state/xdg-data"
# Wine finds no sound device here.
export SDL_AUDIODRIVER=dummy
mkdir -p "$XDG_DATA_HOME"

qx_wine_xvfb_pid=""
if [ -n "${QX_WINE_DISPLAY:-}" ]; then
    export DISPLAY="$QX_WINE_DISPLAY"
else
    qx_wine_display_file="$qx_wine_state/display"
    rm -f "$qx_wine_display_file"
    Xvfb -displayfd 1 -screen 0 1280x720x24 -nolisten tcp >"$qx_wine_display_file" 2>/dev/null &
    qx_wine_xvfb_pid=$!
    for _ in $(seq 100); do
        [ -s "$qx_wine_display_file" ] && break
        sleep 0.05
    done
    export DISPLAY=":$(head -n 1 "$qx_wine_display_file")"
fi

if [ ! -e "$WINEPREFIX/system.reg" ]; then
    wineboot -i >/dev/null 2>&1 || true
fi
# Two drives that keep no Recycle Bin, for the tests of deletes there: R: a removable drive, N:
# a network share, each a folder of the state folder. Wine takes a drive's type from the
# registry only when its wineserver starts, so a value set here is followed by a restart.
# F: is a fixed drive of its own (Wine's default type, and a volume of its own), whose Recycle
# Bin a test turns off without touching the drive that the other tests recycle on.
mkdir -p "$qx_wine_state/drives/removable" "$qx_wine_state/drives/network" \
    "$qx_wine_state/drives/fixed"
ln -sfn "$qx_wine_state/drives/removable" "$WINEPREFIX/dosdevices/r:"
ln -sfn "$qx_wine_state/drives/network" "$WINEPREFIX/dosdevices/n:"
ln -sfn "$qx_wine_state/drives/fixed" "$WINEPREFIX/dosdevices/f:"
export QX_WINE_REMOVABLE_DRIVE="R:" QX_WINE_NETWORK_DRIVE="N:" QX_WINE_FIXED_DRIVE="F:"
# The drive letters that tests plug their own folders in at and pull again (tests/support/
# drive_slot.h) are links they make in dosdevices; each claims its letter with a file held open in
# drive-slots, so that tests that run at once take different ones.
mkdir -p "$qx_wine_state/drive-slots"
export QX_WINE_DOSDEVICES="$WINEPREFIX/dosdevices" QX_WINE_DRIVE_SLOTS="$qx_wine_state/drive-slots"
if ! grep -qs '^"r:"="floppy"' "$WINEPREFIX/system.reg" ||
    ! grep -qs '^"n:"="network"' "$WINEPREFIX/system.reg"; then
    for qx_wine_drive in r:floppy n:network; do
        wine reg add 'HKLM\Software\Wine\Drives' /v "${qx_wine_drive%%:*}:" /t REG_SZ \
            /d "${qx_wine_drive#*:}" /f >/dev/null 2>&1 </dev/null || true
    done
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
fi
# Wine has none of the Windows fonts that the Windows edition draws with: the Linux edition's
# fonts stand in under their names (Segoe UI for Latin text, MS Gothic for Japanese, Chinese and
# Korean, Segoe UI Symbol for symbols).
qx_wine_fonts="$WINEPREFIX/drive_c/windows/Fonts"
mkdir -p "$qx_wine_fonts"
for qx_wine_font in dejavu/DejaVuSans.ttf:segoeui.ttf wqy/wqy-microhei.ttc:msgothic.ttc \
    ancient-scripts/Symbola_hint.ttf:seguisym.ttf; do
    qx_wine_from="/usr/share/fonts/truetype/${qx_wine_font%%:*}"
    qx_wine_to="$qx_wine_fonts/${qx_wine_font##*:}"
    if [ ! -e "$qx_wine_to" ] && [ -e "$qx_wine_from" ]; then cp "$qx_wine_from" "$qx_wine_to"; fi
done

# A wineserver that already serves this prefix is used as it is.
wineserver -p 2>/dev/null || true
wine cmd /c exit >/dev/null 2>&1 </dev/null || true

qx_wine_stop() {
    wineserver -k >/dev/null 2>&1 || true
    if [ -n "$qx_wine_xvfb_pid" ]; then
        kill "$qx_wine_xvfb_pid" 2>/dev/null || true
        wait "$qx_wine_xvfb_pid" 2>/dev/null || true
    fi
}
