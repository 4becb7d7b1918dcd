#!/usr/bin/env bash
# The reset button with the clock kept in a state file: a script's `reset` on a headless run,
# then F5 in the window under Xvfb. Each power cycle starts the kiosk again (its banner comes a
# second time), the run goes on, and the clock in the state file has counted through the reset.
# Usage: reset_session.sh S3CEV40-EMU IMAGE-DIR. Exit 77: skipped.
emu=$(realpath "$1") image_dir=$(realpath "$2")
elf=$image_dir/kiosk.elf
source "$(dirname "$0")/desk.sh"
need python3
banners() { cat "$1" 2>/dev/null | grep -c "ViRo Firmware"; }
# The clock a state file keeps, in seconds since 2000.
kept_clock() {
    python3 -c 'import json, sys, datetime
c = json.load(open(sys.argv[1]))["clock"]
print(int((datetime.datetime.fromisoformat(c) - datetime.datetime(2000, 1, 1)).total_seconds()))' "$1"
}

if [ -z "${DESK_IN_XVFB:-}" ]; then
    # Headless: 3 s, a reset, 3 s more: each time the board boots and the kiosk's banner comes.
    # The clock was set with --rtc, so the file keeps it without a host time: exactly 6 s later,
    # whatever the host did.
    cat > "$work/reset.script" <<'SCRIPT'
wait 3s
reset
wait 3s
quit
SCRIPT
    timeout 120 "$emu" --headless --rtc 2024-02-29T23:59:58 --rtc-state "$work/headless.json" --script "$work/reset.script" \
        --serial "file:$work/headless.serial" "$elf" 2> "$work/headless.err" || fail "the scripted reset failed"
    [ "$(banners "$work/headless.serial")" = 2 ] || fail "the reset did not start the kiosk again"
    grep -q '"clock": "2024-03-01T00:00:04"' "$work/headless.json" || fail "the clock did not count through the reset"
    echo "headless: a scripted reset kept the clock"

    need xvfb-run Xvfb xdotool
    DESK_IN_XVFB=1 desk_exec xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$@"
fi

# The window: F5 twice, with the clock on its battery in a state file as `make run` keeps it.
start_emulator window --rtc-state "$work/window.json" --serial "file:$work/window.serial" "$elf"
window=
find_window() { window=$(xdotool search --name "S3CEV40 kiosk" 2>/dev/null | head -1); [ -n "$window" ]; }
at_least() { [ "$(banners "$work/window.serial")" -ge "$1" ]; }
wait_until 60 "the kiosk's window" find_window
for presses in 1 2; do
    wait_until 60 "the kiosk's banner number $presses" at_least "$presses"
    xdotool key --window "$window" F5 2>/dev/null
done
wait_until 60 "the kiosk's third banner, after the second F5" at_least 3
kill -0 "$emu_pid" 2>/dev/null || fail "the emulator ended at F5"
[ "$(banners "$work/window.serial")" = 3 ] || fail "F5 did not start the kiosk again"
kill -TERM "$emu_pid"; wait_emulator
[ -f "$work/window.json" ] || fail "the clock was not kept after the resets"
now=$(python3 -c 'import datetime; print(int((datetime.datetime.now() - datetime.datetime(2000, 1, 1)).total_seconds()))')
kept=$(kept_clock "$work/window.json")
[ $(( now - kept )) -le 5 ] && [ $(( kept - now )) -le 5 ] || fail "the kept clock is not the host's local time"
echo "window: F5 twice kept the board running and the clock in its file"
