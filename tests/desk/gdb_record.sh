#!/usr/bin/env bash
# A debugger session recorded with --record: gdb-multiarch hides picture 1 (its visibility flag
# in memory) and writes a register before the kiosk starts (a direct start, at main), then stops at a breakpoint in the
# clock's tick and goes on. The recording holds the writes as poke and set-register, and its
# headless replay gives the session's serial bytes, screen and statistics.
# Usage: gdb_record.sh S3CEV40-EMU IMAGE-DIR. Exit 77: skipped.
set -u
emu=$(realpath "$1") image_dir=$(realpath "$2")
for tool in gdb-multiarch python3; do
    command -v $tool >/dev/null || { echo "SKIP: $tool is not installed (scripts/bootstrap installs it)"; exit 77; }
done
elf=$image_dir/kiosk.elf
arm-none-eabi-nm "$elf" 2>/dev/null | grep -q ' pikachu$' ||
    { echo "SKIP: the image has no visibility flags yet (the kiosk application)"; exit 77; }
work=$(mktemp -d)
emu_pid=
trap '[ -n "$emu_pid" ] && kill "$emu_pid" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; for f in "$work"/*.err "$work"/*.gdb; do echo "--- $f"; cat "$f"; done; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
cd "$work"
. "$here/same_run.sh"
outputs() { echo --serial "file:$1.serial" --stats "$1.json" --screenshot "$1.png"; }

"$emu" --headless --direct --rtc 2024-01-01T10:00:00 --rtc-state none --for 12s --gdb 0 --record session.rec \
    $(outputs session) "$elf" 2> session.err &
emu_pid=$!
for _ in $(seq 100); do grep -q '127.0.0.1:' session.err && break; sleep 0.1; done
port=$(grep -o '127\.0\.0\.1:[0-9]*' session.err | head -1 | cut -d: -f2)
[ -n "$port" ] || fail "the emulator did not say where its debugger port is"
timeout 120 gdb-multiarch -batch -nx -ex "target remote :$port" -ex "set var pikachu = 0" -ex 'set $r5 = 0x1234' \
    -ex "break isr_tick" -ex "continue" -ex "delete" -ex "continue" "$elf" > session.gdb 2>&1 || fail "the debugger session failed"
wait "$emu_pid"; emu_pid=
grep -q "Breakpoint 1, isr_tick" session.gdb || fail "the breakpoint was not hit"
grep -q '^poke 0x0C[0-9A-F]* 00$' session.rec || fail "the flag's write is not in the recording"
grep -q '^set-register r5 0x00001234$' session.rec || fail "the register's write is not in the recording"

"$emu" --headless --direct --rtc-state none $(outputs replay) --script session.rec "$elf" 2> replay.err || fail "the replay failed"
same_run session replay
echo "a debugger session (a flag and a register written, a breakpoint) replayed: the same serial bytes, screen and statistics"
