#!/usr/bin/env bash
# A window session recorded and replayed: under Xvfb, xdotool presses the keyboard's Z (the pad's
# C) for the administration console while its answer comes on the serial console, presses F5
# (a reset), clicks the pad's key 0 (Spanish) and presses Q (a picture). The run is recorded
# with --record; the recording replayed headless gives the session's serial bytes, last screen,
# sound and statistics.
# Usage: window_replay.sh S3CEV40-EMU IMAGE-DIR. Exit 77: skipped.
emu=$(realpath "$1") image_dir=$(realpath "$2")
source "$(dirname "$0")/desk.sh"
if [ -z "${DESK_IN_XVFB:-}" ]; then
    need xvfb-run Xvfb xdotool python3
    DESK_IN_XVFB=1 desk_exec xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$@"
fi
elf=$image_dir/kiosk.elf
here=$(cd "$(dirname "$0")" && pwd)
cd "$work" || exit 1
. "$here/same_run.sh"
outputs() { echo --audio-out "$1.wav" --stats "$1.json" --screenshot "$1.png"; }
has() { grep -c "$1" window.serial 2> /dev/null | awk -v n="${2:-1}" '{ exit !($1 >= n) }'; }

# The console's bytes come from a pipe once the console's menu is up; the window's keys as the
# board's own progress allows (however slowly a loaded host runs it), each after what it needs.
mkfifo console.in
( for _ in $(seq 1200); do has Salir && break; sleep 0.1; done; printf '1\r'; exec sleep 120 ) > console.in &
start_emulator window --rtc-state none --serial stdio --serial-charset raw --record window.rec $(outputs window) "$elf" \
    < console.in > window.serial
window=
find_window() { window=$(xdotool search --name "S3CEV40 kiosk" 2>/dev/null | head -1); [ -n "$window" ]; }
wait_until 60 "the kiosk's window" find_window
wait_until 60 "the kiosk's banner" has "ViRo Firmware"
# Z (the pad's C) pressed once a second until the console's menu comes (at most two minutes): a
# press during the welcome is not seen, the first after it is, however long the museum made the
# welcome.
for _ in $(seq 120); do
    xdotool keydown --window "$window" z; sleep 0.5; xdotool keyup --window "$window" z; sleep 0.5
    has Salir && break
done
has Salir || fail "the console's menu did not come"
typed() { grep -q '^type "1\\r"$' window.rec; }
wait_until 60 "the console's bytes reaching the board" typed
xdotool key --window "$window" F5
wait_until 60 "the kiosk's banner after F5" has "ViRo Firmware" 2
sleep 3
xdotool mousemove --window "$window" 704 48 click 1  # the pad's key 0, top left
sleep 2
xdotool key --window "$window" q
sleep 3
kill -TERM "$emu_pid"; wait_emulator
for line in '^hold C$' '^type "1\\r"$' '^reset$' '^hold 0$' '^hold 4$'; do
    grep -q "$line" window.rec || fail "the recording has no line $line"
done

timeout 120 "$emu" --headless --rtc-state none --serial stdio --serial-charset raw --script window.rec $(outputs replay) "$elf" \
    < /dev/null > replay.serial 2> replay.err || fail "the replay failed"
same_run window replay
echo "a window session (the console's menu, a reset, a visit) replayed headless: the same serial bytes, screen, sound and statistics"
