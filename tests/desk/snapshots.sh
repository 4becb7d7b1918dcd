#!/usr/bin/env bash
# Snapshots from the command line: a script saves one three seconds into the welcome and goes
# on to an administration session; a run from --load-state gives that run's remainder (the
# tail of its serial bytes and its sound, its last screen, its instruction count). A snapshot of
# another image, a file that is none, a pipe, are refused with exit 2 and a message that says
# so. A run from a snapshot runs the snapshot's clock and leaves the desk's kept clock alone,
# unless --rtc-state names where to keep it; a save killed half-way leaves no file behind.
# Usage: snapshots.sh S3CEV40-EMU IMAGE-DIR. Exit 77: skipped.
emu=$(realpath "$1") image_dir=$(realpath "$2")
elf=$image_dir/kiosk.elf
source "$(dirname "$0")/desk.sh"
need python3
cd "$work" || exit 1
# run NAME [OPTION...]: NAME.script on the board, its outputs NAME.*
run() {
    local name=$1
    shift
    timeout 120 "$emu" --headless --rtc 2024-01-01T10:00:00 --rtc-state none --serial "file:$name.serial" --audio-out "$name.wav" \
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
mkfifo pipe.state
run short --load-state pipe.state
[ $? = 2 ] || fail "a pipe given as the snapshot was not refused with exit 2"
grep -q "pipe.state: is a pipe (FIFO), not a file" short.err || fail "the refusal does not say the snapshot is a pipe"
echo "refused: a snapshot of another image, a file that is no snapshot, a pipe"

# The desk's kept clock: a run from the snapshot leaves it alone and says whose clock it runs;
# named with --rtc-state, the snapshot's clock is kept there.
mkdir state
XDG_STATE_HOME=$work/state timeout 60 "$emu" --headless --for 1 --serial file:/dev/null "$elf" 2> kept.err ||
    fail "the run that keeps the desk's clock failed"
kept=state/s3cev40-emu/rtc.json
cp "$kept" kept-before.json
XDG_STATE_HOME=$work/state timeout 60 "$emu" --headless --load-state mid.state --for 4 --serial file:/dev/null "$elf" \
    2> alone.err || fail "the run from the snapshot failed"
cmp -s "$kept" kept-before.json || fail "the run from the snapshot changed the desk's kept clock"
grep -q "the clock runs on from the snapshot, at 2024-01-01T10:00:03; the kept clock ($work/$kept) is left alone" alone.err ||
    fail "the run from the snapshot did not say which clock it runs"
XDG_STATE_HOME=$work/state timeout 60 "$emu" --headless --load-state mid.state --for 4 --rtc-state named.json \
    --serial file:/dev/null "$elf" 2> named.err || fail "the run from the snapshot with --rtc-state failed"
grep -q '"clock": "2024-01-01T10:00:04"' named.json || fail "the snapshot's clock was not kept in the file --rtc-state named"
cmp -s "$kept" kept-before.json || fail "the run with --rtc-state changed the desk's kept clock"
echo "the kept clock: left alone from a snapshot, unless --rtc-state names a file"

# A save killed half-way, by the file size limit in the middle of its write, and by a kill at a
# moment of a run of saves: nothing of a part of a file is left, and what has the name is a
# whole snapshot that loads.
mkdir killed
for _ in $(seq 60); do echo "save-state killed/s.state"; done > saves.script
{ ( ulimit -c 0 && ulimit -f 2048 && exec timeout 60 "$emu" --headless --rtc-state none --serial file:/dev/null \
    --script saves.script "$elf" ); } 2> limited.err
[ -z "$(ls -A killed)" ] || fail "a save stopped by the file size limit left files behind: $(ls -A killed | tr '\n' ' ')"
start_emulator saves --headless --rtc-state none --serial file:/dev/null --script saves.script "$elf"
wait_until 60 "the first snapshot" test -e killed/s.state
sleep 0.0$((RANDOM % 10))
kill -KILL "$emu_pid"
wait "$emu_pid" 2> /dev/null
emu_pid=
# A kill in the instant between naming the new snapshot beside the old and renaming it over it
# leaves the new one whole under its name beside: it loads too, and the next save takes it away.
echo 'wait 10ms' > short.script
for left in killed/*; do
    case $left in
        killed/s.state | killed/s.state.????????????????) ;;
        *) fail "a save killed half-way left files behind: $(ls -A killed | tr '\n' ' ')" ;;
    esac
    run short --load-state "$left" || fail "the snapshot $left left by the killed run of saves does not load"
done
# (As the instant is rarely hit, such a file is made here too.)
[ -e killed/s.state.0123456789abcdef ] || cp killed/s.state killed/s.state.0123456789abcdef
echo "save-state killed/s.state" > save_again.script
timeout 60 "$emu" --headless --rtc-state none --serial file:/dev/null --script save_again.script "$elf" 2> save_again.err ||
    fail "a save after the killed ones failed"
[ "$(ls -A killed)" = s.state ] || fail "the next save did not take away what a killed save left: $(ls -A killed | tr '\n' ' ')"
echo "a killed save leaves no file behind"
