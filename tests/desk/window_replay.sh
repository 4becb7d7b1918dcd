#!/usr/bin/env bash
# A window session recorded and replayed: under Xvfb, xdotool presses the keyboard's Z (the pad's
# C) for the administration console while its answer comes on the serial console, presses F5
# (a reset), clicks the pad's key 0 (Spanish) and presses Q (a picture). The run is recorded
# with --record; the recording replayed headless gives the session's serial bytes, last screen,
# sound and statistics.
# Usage: window_replay.sh S3CEV40-EMU IMAGE-DIR. Exit 77: skipped.
set -u
emu=$(realpath "$1") image_dir=$(realpath "$2")
if [ -z "${DESK_IN_XVFB:-}" ]; then
    for tool in xvfb-run Xvfb xdotool python3; do
        command -v $tool >/dev/null || { echo "SKIP: $tool is not installed (scripts/bootstrap installs it)"; exit 77; }
    done
    DESK_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$@"
fi
elf=$image_dir/kiosk.elf
work=$(mktemp -d)
emu_pid= feeder=
trap '[ -n "$emu_pid" ] && kill "$emu_pid" 2>/dev/null; [ -n "$feeder" ] && kill "$feeder" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; for f in "$work"/*.err; do echo "--- $f"; cat "$f"; done; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
cd "$work"
. "$here/same_run.sh"
outputs() { echo --audio-out "$1.wav" --stats "$1.json" --screenshot "$1.png"; }

# The console's bytes come from a pipe, 5 s after the console's menu has come (at most a minute).
mkfifo console.in
"$emu" --rtc-state none --serial stdio --serial-charset raw --record window.rec $(outputs window) "$elf" \
    < console.in > window.serial 2> window.err &
emu_pid=$!
( for _ in $(seq 600); do grep -q "Salir" window.serial && break; sleep 0.1; done; sleep 5; printf '1\r'; exec sleep 60 ) \
    > console.in &
feeder=$!
window=
for _ in $(seq 100); do window=$(xdotool search --name "S3CEV40 kiosk" 2>/dev/null | head -1); [ -n "$window" ] && break; sleep 0.1; done
[ -n "$window" ] || fail "no window appeared"
sleep 2
# Z pressed once a second until the console's menu comes (at most two minutes): a press during
# the welcome is not seen, the first after it is, however long the museum made the welcome.
for _ in $(seq 120); do
    xdotool keydown --window "$window" z; sleep 0.5; xdotool keyup --window "$window" z; sleep 0.5
    grep -q "Salir" window.serial && break
done
sleep 8
grep -q "Salir" window.serial || fail "the console's menu did not come"
xdotool key --window "$window" F5
sleep 10
xdotool mousemove --window "$window" 704 48 click 1  # the pad's key 0, top left
sleep 2
xdotool key --window "$window" q
sleep 3
kill -TERM "$emu_pid"; wait "$emu_pid"; emu_pid=
kill "$feeder" 2>/dev/null; feeder=
for line in '^hold C$' '^type "1\\r"$' '^reset$' '^hold 0$' '^hold 4$'; do
    grep -q "$line" window.rec || fail "the recording has no line $line"
done

"$emu" --headless --rtc-state none --serial stdio --serial-charset raw --script window.rec $(outputs replay) "$elf" \
    < /dev/null > replay.serial 2> replay.err || fail "the replay failed"
same_run window replay
echo "a window session (the console's menu, a reset, a visit) replayed headless: the same serial bytes, screen, sound and statistics"
