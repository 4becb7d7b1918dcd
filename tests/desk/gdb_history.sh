#!/usr/bin/env bash
# The debugger's instruments with gdb-multiarch, as exact as gdb expects them: a watchpoint stops
# right after the instruction that made the access (a read and an access watchpoint on mclk from
# main; watch loop_ms stops in timers_init, the store just before); stepping forward
# through the past shows, place by place, what reverse-stepi showed (the clock's interrupt and
# the sound's polling loop among them); reverse-finish out of the tick's interrupt handler ends,
# in the code it interrupted (a direct start) or in the boot program's dispatch in the flash.
# Usage: gdb_history.sh S3CEV40-EMU IMAGE-DIR. Exit 77: skipped.
emu=$(realpath "$1") image_dir=$(realpath "$2")
elf=$image_dir/kiosk.elf
source "$(dirname "$0")/desk.sh"
need gdb-multiarch
arm-none-eabi-nm "$elf" 2>/dev/null | grep -q ' isr_tick$' || { echo "SKIP: the image has no tick handler yet"; exit 77; }

# Starts the emulator for a debugger ($@: how it starts) and runs gdb's commands in $work/session.gdb.
session() {
    start_emulator emu --headless --rtc-state none --rtc 2026-12-22T10:04:58 --gdb 0 --for 600 --serial "file:$work/serial.txt" \
        "$@" "$elf"
    announced_port emu
    timeout 120 gdb-multiarch -batch -nx -ex "target remote :$port" -x "$work/session.gdb" "$elf" > "$work/gdb.out" 2>&1 ||
        fail "gdb did not end its session within 120 s"
    wait_emulator
}
section() { sed -n "/^--- $1\$/,/^--- /p" "$work/gdb.out"; }

# Watchpoints, from the flash's boot to main.
cat > "$work/session.gdb" <<'GDB'
break main
continue
delete
echo --- read\n
rwatch mclk
continue
x/i $pc - 4
delete
echo --- access\n
awatch mclk
continue
x/i $pc - 4
delete
echo --- write\n
watch loop_ms
continue
x/i $pc - 4
echo --- end\n
kill
GDB
session
section write | grep -q 'New value = ' || fail "the watchpoint on loop_ms did not stop"
section write | grep -Eq '^0x[0-9a-f]+ in timers_init \(\)' || fail "the watchpoint on loop_ms did not stop in timers_init, where it is set"
for kind in write read access; do
    section $kind | grep -Eq '^   0x[0-9a-f]+ <[^>]+>:\s+(str|ldr|ldm|stm|push|pop)' ||
        fail "the $kind watchpoint did not stop right after the instruction that made the access"
done
section read | grep -q 'Value = ' || fail "the read watchpoint on mclk did not stop"

# The history: ten places back with reverse-stepi, then forward again with stepi.
cat > "$work/session.gdb" <<'GDB'
break isr_tick
continue
continue
continue
delete
stepi 40
python
import gdb
def place():
    frame = gdb.selected_frame()
    regs = " ".join("%x" % int(frame.read_register(r)) for r in ["r0", "r1", "r2", "r3", "r12", "sp", "lr", "pc", "cpsr"])
    return regs
back = []
for _ in range(12):
    gdb.execute("reverse-stepi", to_string=True)
    back.append(place())
forth = []
for _ in range(12):
    forth.append(place())
    gdb.execute("stepi", to_string=True)
print("--- places")
print("same" if forth == list(reversed(back)) else "differ:\n" + "\n".join(a + " | " + b for a, b in zip(forth, reversed(back))))
end
echo --- finish\n
break isr_tick
continue
delete
stepi 1
reverse-finish
bt 1
info registers cpsr
echo --- end\n
kill
GDB
session --direct
section places | grep -qx same || fail "stepping forward through the past went otherwise than reverse-stepi had shown"
section finish | grep -q '^#0 ' || fail "reverse-finish out of isr_tick did not end"
! section finish | grep -Eq '^#0 .*isr_tick' || fail "reverse-finish did not leave isr_tick"
mode=$(section finish | grep -Eo '^cpsr +0x[0-9a-f]+' | grep -Eo '0x[0-9a-f]+$')
[ -n "$mode" ] && [ $((mode & 0x1f)) != $((0x12)) ] || fail "reverse-finish out of isr_tick stayed in IRQ mode (cpsr $mode)"

# Booted from its flash, the tick's handler is entered through the boot program's dispatch in
# the flash: reverse-finish ends there, on the instruction that jumped to the handler.
cat > "$work/session.gdb" <<'GDB'
break isr_tick
continue
continue
delete
stepi 1
echo --- finish\n
reverse-finish
bt 1
x/i $pc
echo --- end\n
kill
GDB
session
section finish | grep -q '^#0 ' || fail "reverse-finish out of isr_tick, booted from the flash, did not end"
# The kiosk's image names none of the boot program's code.
section finish | grep -Eq '^#0 +0x[0-9a-f]+ in \?\? \(\)' || fail "reverse-finish did not end in the boot program's dispatch in the flash"
section finish | grep -Eq '^=> 0x[0-9a-f]+:\s+[a-z]' || fail "the debugger cannot read the flash's code where it stopped"
echo "gdb: watchpoints stop right after the access, the past steps forward as it stepped back, reverse-finish leaves the handler"
