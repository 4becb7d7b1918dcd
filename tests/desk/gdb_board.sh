#!/usr/bin/env bash
# The board as gdb-multiarch sees it through the stub: the memory map (`info mem`: the flash as
# flash, which gdb then does not write; SDRAM, the internal SRAM and the device space as
# memory it reads afresh each time), and the run's snapshots from the debugger (monitor
# save-state, and load-state, after which the board stands where it stood when saved).
# Usage: gdb_board.sh S3CEV40-EMU IMAGE-DIR. Exit 77: skipped.
emu=$(realpath "$1") image_dir=$(realpath "$2")
elf=$image_dir/kiosk.elf
source "$(dirname "$0")/desk.sh"
need gdb-multiarch
arm-none-eabi-nm "$elf" 2>/dev/null | grep -q ' isr_tick$' || { echo "SKIP: the image has no tick handler yet"; exit 77; }

start_emulator emu --headless --rtc-state none --rtc 2026-12-22T10:04:58 --gdb 0 --for 600 --serial "file:$work/serial.txt" \
    "$elf"
announced_port emu
cat > "$work/session.gdb" <<GDB
echo --- map\n
info mem
x/2i 0
python
try:
    gdb.execute("set *(unsigned int *) 0 = 1")
except gdb.error as e:
    print(e)
end
echo --- state\n
break isr_tick
continue
print pikachu
set var pikachu = pikachu
monitor save-state $work/tick.state
print/x \$sp
continue
continue
stepi 9
monitor load-state $work/tick.state
maintenance flush register-cache
print/x \$sp
bt 1
monitor load-state $work/missing.state
echo --- end\n
delete
continue
GDB
timeout 120 gdb-multiarch -batch -nx -ex "target remote :$port" -x "$work/session.gdb" "$elf" > "$work/gdb.out" 2>&1 ||
    fail "gdb did not end its session within 120 s"
wait_emulator
[ $status = 0 ] || fail "the emulator ended with status $status"

section() { sed -n "/^--- $1\$/,/^--- /p" "$work/gdb.out"; }
section map | grep -q 'Using memory regions provided by the target' || fail "gdb was given no memory map"
section map | grep -Eq '^[0-9]+[[:space:]]+y[[:space:]]+0x00000000 0x[0-9a-f]+ flash ' || fail "info mem lists no flash at the reset vector"
[ "$(section map | grep -c ' rw nocache')" -ge 4 ] || fail "info mem lists not SDRAM, SRAM and the device space as memory"
section map | grep -Eq '^(=>| ) +0x0:\s+b\s' || fail "gdb cannot read the boot program's vectors in the flash"
section map | grep -q 'Writing to flash memory forbidden' || fail "gdb wrote the flash as memory"
section state | grep -q 'save-state: the board as it stands is in' || fail "monitor save-state did not save"
[ -s "$work/tick.state" ] || fail "monitor save-state left no snapshot"
sps=$(section state | grep -Eo '^\$[0-9]+ = 0x[0-9a-f]+$' | grep -Eo '0x[0-9a-f]+$')
[ "$(echo "$sps" | sed -n 1p)" = "$(echo "$sps" | sed -n 2p)" ] || fail "after load-state the stack is not where it was when saved ($sps)"
section state | grep -Eq '^#0 .*isr_tick' || fail "after load-state the processor is not where it was when saved"
section state | grep -q 'load-state: the board goes on from' || fail "monitor load-state did not say what it did"
section state | grep -q 'monitor load-state: .*missing.state: cannot open the snapshot' ||
    fail "monitor load-state of a missing file did not say so"
grep -q 'exited normally' "$work/gdb.out" || fail "the run did not go on to its end from the snapshot"
echo "gdb: the memory map, and snapshots saved and loaded from the debugger"
