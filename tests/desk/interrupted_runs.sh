#!/usr/bin/env bash
# A scripted run interrupted half-way, as Ctrl-C, a kill or a closed terminal does it: the run
# ends like its normal end (statistics, screenshot, the clock kept, a complete audio file) and
# exits with 128 + the signal's number. A run killed outright (SIGKILL) still leaves an audio
# file that plays up to its last write.
# Usage: interrupted_runs.sh S3CEV40-EMU IMAGE-DIR. Exit 77: skipped.
set -m  # background runs get SIGINT like a foreground one (a shell without job control ignores it there)
emu=$(realpath "$1") image_dir=$(realpath "$2")
elf=$image_dir/kiosk.elf
source "$(dirname "$0")/desk.sh"
need python3
echo "wait 600s" > "$work/long.script"

# A WAV file whose header says what the file holds: the interface's rate and every byte.
check_wav() {
    python3 - "$1" <<'PY'
import os, sys, wave
w = wave.open(sys.argv[1])
frames, rate = w.getnframes(), w.getframerate()
assert (w.getnchannels(), w.getsampwidth()) == (2, 2), "not 16-bit stereo"
assert rate == 15625, f"the header says {rate} Hz"
assert frames > 0, "no frames"
assert 44 + 4 * frames == os.path.getsize(sys.argv[1]), "the header's size is not the file's"
PY
}

# Starts a paced run with every output; returns once the kiosk has started and sound is written.
start() {
    local name=$1
    rm -f "$work"/$name.*
    start_emulator $name --headless --realtime --rtc 2024-01-01T10:00:00 --rtc-state "$work/$name.rtc.json" \
        --script "$work/long.script" --serial "file:$work/$name.serial" --stats "$work/$name.stats.json" \
        --screenshot "$work/$name.png" --audio-out "$work/$name.wav" "$elf"
    wait_until 60 "$name: the kiosk's start and its first sound" going "$name"
}
going() { grep -q "ViRo Firmware" "$work/$1.serial" 2>/dev/null && [ "$(stat -c %s "$work/$1.wav")" -gt 20000 ]; }

for signal in INT TERM HUP; do
    start $signal
    kill -$signal "$emu_pid"
    wait_emulator
    expected=$((128 + $(kill -l $signal)))
    [ $status = $expected ] || fail "SIG$signal: exit status $status, not $expected"
    python3 -c 'import json, sys; assert json.load(open(sys.argv[1]))["instructions"] > 0' "$work/$signal.stats.json" ||
        fail "SIG$signal: no statistics"
    [ "$(head -c 4 "$work/$signal.png" | od -An -tx1 | tr -d ' ')" = 89504e47 ] || fail "SIG$signal: no screenshot"
    grep -q '"clock": "2024-01-01T10:00:' "$work/$signal.rtc.json" || fail "SIG$signal: the clock was not kept"
    check_wav "$work/$signal.wav" || fail "SIG$signal: the audio file is not complete"
done

start KILL
kill -KILL "$emu_pid"
wait_emulator
check_wav "$work/KILL.wav" || fail "SIGKILL: the audio file does not play up to its last write"
# The console's reader going away (a pipe on stdout closed) is no end of the run: it runs on to
# its end and keeps the clock.
set -o pipefail
timeout 120 "$emu" --headless --for 3 --rtc 2024-01-01T10:00:00 --rtc-state "$work/PIPE.rtc.json" --serial stdio "$elf" \
    2> "$work/PIPE.err" | head -c 10 > /dev/null
status=${PIPESTATUS[0]}
[ $status = 0 ] || fail "a closed pipe on the console: exit status $status, not 0"
grep -q '"clock": "2024-01-01T10:00:0' "$work/PIPE.rtc.json" || fail "a closed pipe on the console: the clock was not kept"
echo "interrupted runs: SIGINT, SIGTERM and SIGHUP end like a normal end; a killed run leaves a playable WAV; a closed pipe ends nothing"
