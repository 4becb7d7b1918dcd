#!/usr/bin/env bash
# Snapshots from the command line: a script saves one three seconds into the welcome and goes
# on to an administration session; a run from --load-state gives that run's remainder (the
# tail of its serial bytes and its sound, its last screen, its instruction count). A snapshot of
# another image, or a file that is none, is refused with exit 2 and a message that says so.
# Usage: snapshots.sh S3CEV40-EMU IMAGE-DIR. Exit 77: skipped.
set -u
emu=$(realpath "$1") image_dir=$(realpath "$2")
elf=$image_dir/kiosk.elf
command -v python3 > /dev/null || { echo "SKIP: python3 is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; for f in "$work"/*.err; do echo "--- $f"; cat "$f"; done; exit 1; }
cd "$work"
# run NAME [OPTION...]: NAME.script on the board, its outputs NAME.*
run() {
    local name=$1
    shift
    "$emu" --headless --rtc 2024-01-01T10:00:00 --rtc-state none --serial "file:$name.serial" --audio-out "$name.wav" \
        --stats "$name.json" --screenshot "$name.png" --script "$name.script" "$@" "$elf" > /dev/null 2> "$name.err"
}

cat > whole.script <<'SCRIPT'
wait 3s
save-state mid.state
until-quiet
press C
expect "Salir" within 5s
type "1\r"
wait 3s
SCRIPT
# The rest of the same run, from the snapshot.
sed -n '/save-state/,$p' whole.script | tail -n +2 > rest.script
run whole || fail "the script that saves a snapshot failed"
[ -s mid.state ] || fail "save-state wrote no snapshot"
run rest --load-state mid.state || fail "the run from the snapshot failed"

python3 - <<'PY' || fail "the run from the snapshot is not the rest of the whole run"
import json, sys, wave
def frames(name):
    with wave.open(name) as w:
        return w.readframes(w.getnframes())
whole, rest = json.load(open("whole.json")), json.load(open("rest.json"))
for key in ("instructions", "cycles", "virtual_seconds", "serial_tx_bytes", "rtc", "led_toggles"):
    if whole[key] != rest[key]:
        sys.exit(f"{key}: {whole[key]} uninterrupted, {rest[key]} from the snapshot")
w, r = open("whole.serial", "rb").read(), open("rest.serial", "rb").read()
if not r or not w.endswith(r):
    sys.exit(f"the serial bytes from the snapshot ({len(r)}) are not the tail of the whole run's ({len(w)})")
w, r = frames("whole.wav"), frames("rest.wav")
if len(r) < 4 * 15625 or not w.endswith(r):
    sys.exit(f"the sound from the snapshot ({len(r)} bytes) is not the tail of the whole run's ({len(w)})")
PY
cmp -s whole.png rest.png || fail "the last screens differ"
echo "from the snapshot: the rest of the run, its serial bytes, sound, screen and instruction count"

echo 'wait 1s' > short.script
run short --load-state mid.state --no-images
[ $? = 2 ] || fail "a snapshot of another image was not refused with exit 2"
grep -q "mid.state: a snapshot of another image" short.err || fail "the refusal does not say the image differs"
echo "not a snapshot" > bogus.state
run short --load-state bogus.state
[ $? = 2 ] || fail "a file that is no snapshot was not refused with exit 2"
grep -q "bogus.state: not a snapshot of the emulated board" short.err || fail "the refusal does not say what the file is"
echo "refused: a snapshot of another image, a file that is no snapshot"
