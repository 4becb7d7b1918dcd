#!/usr/bin/env bash
# gdb-multiarch on the stub as on a JTAG probe: stepi over a BL stops at the callee's first
# instruction with the link register set, `monitor regs iis` prints the IIS block's registers
# by name with their fields, and `monitor reset halt` gives a fresh board halted where it starts
# (the reset vector when it boots its flash, the image's entry in a direct start), both as soon
# as gdb connects and later in the session; `monitor reset` lets the fresh board run.
# Usage: gdb_probe.sh S3CEV40-EMU IMAGE-DIR. Exit 77: skipped.
emu=$(realpath "$1") image_dir=$(realpath "$2")
elf=$image_dir/kiosk.elf
source "$(dirname "$0")/desk.sh"
need gdb-multiarch arm-none-eabi-objdump

# main's first call: "c100004:  eb00111a  bl  c104874 <sys_init>"
read -r bl callee < <(arm-none-eabi-objdump -d --disassemble=main "$elf" | awk '$3 == "bl" { sub(":", "", $1); print $1, $4; exit }')
entry=$(arm-none-eabi-readelf -h "$elf" | awk '/Entry point/ { print $4 }')
[ -n "$bl" ] && [ -n "$callee" ] && [ -n "$entry" ] || { echo "FAIL: no BL in main, or no entry, in $elf"; exit 1; }

# A headless board waiting for the debugger, with OPTIONS; sets emu_pid and port.
start_board() {
    start_emulator emu --headless --rtc-state none --gdb 0 "$@" "$elf"
    announced_port emu
}

start_board --serial "file:$work/serial.txt" --for 60 --direct

timeout 120 gdb-multiarch -batch -nx -ex "target remote :$port" -ex "monitor reset halt" \
    -ex "break *0x$bl" -ex "continue" -ex "delete" \
    -ex "stepi" -ex "printf \"after-bl pc=%x lr=%x\\n\", \$pc, \$lr" \
    -ex "stepi 20" -ex "monitor regs iis" -ex "monitor reset halt" -ex "maintenance flush register-cache" \
    -ex "printf \"after-reset pc=%x\\n\", \$pc" -ex "kill" "$elf" > "$work/gdb.out" 2>&1
wait_emulator

out=$work/gdb.out
grep -q "after-bl pc=$callee lr=$(printf '%x' $((0x$bl + 4)))\$" "$out" ||
    fail "stepi over the BL at 0x$bl did not stop at the callee's first instruction 0x$callee with lr set"
grep -Eq '^IISCON +0x[0-9A-F]{8} = 0x[0-9A-F]{8}  ENABLE=[01] PRESCALER=[01] .*TX_READY=[01] LR_INDEX=[01]$' "$out" ||
    fail "monitor regs iis did not print IISCON with its fields"
for name in IISMOD IISPSR IISFCON IISFIF; do grep -q "^$name " "$out" || fail "monitor regs iis left out $name"; done
grep -q "^after-reset pc=${entry#0x}\$" "$out" || fail "monitor reset halt did not halt at the entry $entry"
[ "$(grep -c "^reset: the processor halts at the image's entry" "$out")" = 2 ] ||
    fail "monitor reset halt was not answered both before the first run and during the session"
# Booting its flash, the board halts at the reset vector, as a probe's reset halt leaves a chip.
if [ -f "$image_dir/flash.bin" ]; then
    start_board --serial "file:$work/serial1.txt" --for 60
    timeout 120 gdb-multiarch -batch -nx -ex "target remote :$port" -ex "stepi 100" -ex "monitor reset halt" \
        -ex "maintenance flush register-cache" -ex "printf \"after-reset pc=%x\\n\", \$pc" -ex "kill" "$elf" \
        > "$work/gdb.out" 2>&1
    wait_emulator
    grep -q "^reset: the processor halts at the reset vector" "$out" && grep -q "^after-reset pc=0\$" "$out" ||
        fail "monitor reset halt on a board booting its flash did not halt at the reset vector"
fi
# `monitor reset` lets the fresh board run: its --for starts again, and gdb follows it to the end.
start_board --serial "file:$work/serial2.txt" --for 2
timeout 120 gdb-multiarch -batch -nx -ex "target remote :$port" -ex "break *0x$bl" -ex "continue" -ex "delete" \
    -ex "monitor reset" -ex "continue" "$elf" > "$work/gdb.out" 2>&1
wait_emulator
[ $status = 0 ] || fail "the emulator ended with status $status after monitor reset"
grep -q "^reset: the board runs from the reset vector" "$out" && grep -q "exited normally" "$out" ||
    fail "monitor reset did not answer, or the fresh board did not run to the end of the run"
[ -s "$work/serial2.txt" ] || fail "the fresh board wrote nothing on the console"
# Under a script the board cannot be replaced between slices: the command says what to use.
printf 'wait 1s\n' > "$work/board.script"
start_board --serial "file:$work/serial3.txt" --script "$work/board.script"
timeout 120 gdb-multiarch -batch -nx -ex "target remote :$port" -ex "monitor reset halt" -ex "continue" "$elf" \
    > "$work/gdb.out" 2>&1
wait_emulator
grep -q "monitor reset: this run cannot start the board afresh while a script" "$out" ||
    fail "monitor reset under a script did not say why it cannot"
echo "PASS: stepi over BL at 0x$bl, monitor regs iis, monitor reset halt, monitor reset"
