#!/usr/bin/env bash
# gdb-multiarch looks at the S3C44B0X's registers by address through the emulated board's stub,
# as a developer does with x/wx: after sys_init the clock and interrupt registers read what the
# firmware set, a look at the UART's receive buffer takes no byte from it, a gap in the register
# map cannot be read, and a register written from gdb goes through the model (an LED lights).
# The addresses are the firmware's own, from BSP/include/s3c44b0x.h.
# Usage: gdb_registers.sh S3CEV40-EMU IMAGE-DIR SOURCE-DIR. Exit 77: skipped.
emu=$(realpath "$1") image_dir=$(realpath "$2") source_dir=$(realpath "$3")
elf=$image_dir/kiosk.elf
source "$(dirname "$0")/desk.sh"
need gdb-multiarch python3
header=$source_dir/firmware/BSP/include/s3c44b0x.h
address() { sed -nE "s/^#define $1 +S3C_REG\((0x[0-9A-Fa-f]+)\).*/\1/p" "$header"; }
for name in INTMSK PLLCON CLKCON UFSTAT0 URXH0 PDATB RTCCON; do
    [ -n "$(address $name)" ] || { echo "FAIL: $header names no register $name"; exit 1; }
done

# Two bytes wait in UART0's receive FIFO when the debugger looks, at the language menu's first
# key (the firmware reads the console only in the administration dialogue).
printf 'wait 3s\ntype "ab"\nwait 10s\n' > "$work/board.script"
start_emulator emu --headless --rtc-state none --rtc 2026-12-22T10:00:00 --gdb 0 --serial "file:$work/serial.txt" \
    --stats "$work/stats.json" --script "$work/board.script" "$elf"
announced_port emu

# A word of PDATB with the left LED's pin (PB9) low, the rest as the firmware left it.
timeout 120 gdb-multiarch -batch -nx -ex "target remote :$port" \
    -ex "break keypad_getchar" -ex "continue" -ex "delete" \
    -ex "x/wx $(address PLLCON)" -ex "x/wx $(address CLKCON)" -ex "x/wx $(address INTMSK)" \
    -ex "x/wx $(address RTCCON)" \
    -ex "x/wx $(address UFSTAT0)" -ex "x/bx $(address URXH0)" -ex "x/bx $(address URXH0)" -ex "x/wx $(address UFSTAT0)" \
    -ex "x/wx $(address INTMSK) + 0x10000" \
    -ex "set var \$pdatb = *(unsigned int *) $(address PDATB)" \
    -ex "set *(unsigned int *) $(address PDATB) = \$pdatb & ~0x200" -ex "x/wx $(address PDATB)" \
    -ex "continue" "$elf" > "$work/gdb.out" 2>&1
wait_emulator
[ $status = 0 ] || fail "the emulator ended with status $status"

out=$work/gdb.out
# gdb prints an address without its leading zeros.
word() { grep -E "^$(printf '%#x' "$(address "$1")"):" "$out" | awk '{print $2}' | sed -n "${2:-1}p"; }
[ "$(word PLLCON)" = 0x00038021 ] || fail "PLLCON does not read the PLL setting sys_init wrote"
[ "$(word CLKCON)" = 0x00007ff8 ] || fail "CLKCON does not read every block's clock on"
[ -n "$(word INTMSK)" ] || fail "INTMSK cannot be read by address"
[ -n "$(word RTCCON)" ] || fail "RTCCON cannot be read by address"
[ "$(word UFSTAT0 1)" = 0x00000002 ] || fail "the two typed bytes are not in the receive FIFO ($(word UFSTAT0 1))"
[ "$(word URXH0 1)" = 0x61 ] && [ "$(word URXH0 2)" = 0x61 ] || fail "a look at URXH0 took a byte from the FIFO"
[ "$(word UFSTAT0 2)" = 0x00000002 ] || fail "looking at the receive buffer emptied the FIFO"
grep -q 'Cannot access memory' "$out" || fail "an address where no register is did not give an error"
pdatb=$(word PDATB)
[ -n "$pdatb" ] && [ $((pdatb & 0x200)) = 0 ] || fail "PDATB did not take the debugger's write ($pdatb)"
python3 - "$work/stats.json" <<'PY' || fail "the debugger's write to PDATB did not light the left LED"
import json, sys
stats = json.load(open(sys.argv[1]))
sys.exit(0 if stats["leds"]["left"] and stats["refused_accesses"]["wrong_width"] == 0 else 1)
PY

[ -n "${DESK_VERBOSE:-}" ] && cat "$out"
echo "gdb reads and writes the peripheral registers: ok"
