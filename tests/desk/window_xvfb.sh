#!/usr/bin/env bash
# The kiosk's window under Xvfb, driven as a person would with xdotool: a click on the keypad's
# key 0 chooses Spanish, the keyboard's Q chooses English (the debugger on the emulator's stub
# sees menuUserESP and menuUserENG entered), and F12 saves a screenshot of the board, left as
# desk-window.png in the build folder for a person to look at.
# Usage: window_xvfb.sh S3CEV40-EMU IMAGE-DIR. Exit 77: skipped.
emu=$(realpath "$1") image_dir=$(realpath "$2")
source "$(dirname "$0")/desk.sh"
if [ -z "${DESK_IN_XVFB:-}" ]; then
    need xvfb-run Xvfb xdotool gdb-multiarch python3
    DESK_IN_XVFB=1 desk_exec xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$@"
fi

elf=$image_dir/kiosk.elf
arm-none-eabi-nm "$elf" 2>/dev/null | grep -q ' menuUserENG$' ||
    { echo "SKIP: the image has no visitor menus yet (the kiosk application)"; exit 77; }
gdb_pid=
cd "$work" || exit 1  # F12 saves its screenshot where the emulator runs

# Starts the kiosk in its window with a debugger waiting for MENU; then does ACTION (an xdotool
# command on the window) once a second until the debugger has seen MENU entered.
choose() {
    local name=$1 menu=$2
    shift 2
    start_emulator "$name" --rtc-state none --gdb 0 --serial "file:$work/$name.serial" "$elf"
    announced_port "$name"
    timeout 120 gdb-multiarch -batch -nx -ex "target remote :$port" -ex "break $menu" -ex "continue" \
        -ex "delete" -ex "detach" "$elf" > "$work/$name.gdb.out" 2>&1 &
    gdb_pid=$!
    window=
    wait_until 60 "$name: the kiosk's window" find_window
    for _ in $(seq 90); do
        kill -0 "$gdb_pid" 2>/dev/null || break
        "$@" "$window"
        sleep 1
    done
    wait "$gdb_pid"; gdb_pid=
    grep -Eq "Breakpoint 1(\.[0-9]+)?, $menu" "$work/$name.gdb.out" || fail "$name did not enter $menu"
    last_window=$window
}

find_window() { window=$(xdotool search --name "S3CEV40 kiosk" 2>/dev/null | head -1); [ -n "$window" ]; }
click_key0() {
    # Key 0 is the keypad's top-left key: its centre in the window's layout.
    xdotool mousemove --window "$1" 704 48 click 1
}
press_q() { xdotool key --window "$1" q; }

choose click menuUserESP click_key0
sleep 2  # the Spanish menu, or the picture a later click chose
xdotool key --window "$last_window" F12
shot_saved() { ls "$work"/s3cev40-*.png > /dev/null 2>&1; }
wait_until 30 "F12's screenshot" shot_saved
kill -TERM "$emu_pid"; wait_emulator
shot=$(ls "$work"/s3cev40-*.png 2>/dev/null | head -1)
[ -n "$shot" ] || fail "F12 saved no screenshot"
python3 - "$shot" <<'PY' || fail "the screenshot is not a PNG of the whole window"
import struct, sys
data = open(sys.argv[1], "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n"
width, height = struct.unpack(">II", data[16:24])
assert (width, height) == (968, 552), (width, height)
PY
cp "$shot" "$image_dir/../desk-window.png"

choose key menuUserENG press_q
kill -TERM "$emu_pid"; wait_emulator
echo "window under Xvfb: a click chose Spanish, Q chose English; screenshot in $(cd "$image_dir/.." && pwd)/desk-window.png"
