#!/usr/bin/env bash
# A debugger session recorded with --record: gdb-multiarch hides picture 1 (its visibility flag
# in memory) and writes a register before the kiosk starts (a direct start, at main), then stops at a breakpoint in the
# clock's tick and goes on. The recording holds the writes as poke and set-register, and its
# headless replay gives the session's serial bytes, screen and statistics.
# Usage: gdb_record.sh S3CEV40-EMU IMAGE-DIR. Exit 77: skipped.
emu=$(realpath "$1") image_dir=$(realpath "$2")
elf=$image_dir/kiosk.elf
source "$(dirname "$0")/desk.sh"
need gdb-multiarch python3
arm-none-eabi-nm "$elf" 2>/dev/null | grep -q ' pikachu$' ||
    { echo "SKIP: the image has no visibility flags yet (the kiosk application)"; exit 77; }
here=$(cd "$(dirname "$0")" && pwd)
cd "$work"
. "$here/same_run.sh"
outputs() { echo --serial "file:$1.serial" --stats "$1.json" --screenshot "$1.png"; }

start_emulator session --headless --direct --rtc 2024-01-01T10:00:00 --rtc-state none --for 12s --gdb 0 --record session.rec \
    $(outputs session) "$elf"
announced_port session
timeout 120 gdb-multiarch -batch -nx -ex "target remote :$port" -ex "set var pikachu = 0" -ex 'set $r5 = 0x1234' \
    -ex "break isr_tick" -ex "continue" -ex "delete" -ex "continue" "$elf" > session.gdb 2>&1 || fail "the debugger session failed"
wait_emulator
grep -q "Breakpoint 1, isr_tick" session.gdb || fail "the breakpoint was not hit"
grep -q '^poke 0x0C[0-9A-F]* 00$' session.rec || fail "the flag's write is not in the recording"
grep -q '^set-register r5 0x00001234$' session.rec || fail "the register's write is not in the recording"

timeout 120 "$emu" --headless --direct --rtc-state none $(outputs replay) --script session.rec "$elf" 2> replay.err || fail "the replay failed"
same_run session replay
echo "a debugger session (a flag and a register written, a breakpoint) replayed: the same serial bytes, screen and statistics"
