#!/usr/bin/env bash
# The JTAG load script rehearsed as a developer uses it with OpenOCD: the board is halted at its
# reset vector with the memory controller as reset leaves it, gdb-multiarch runs load.gdb through
# the board's GDB stub from the image folder (the clock, the memory controller, the memory images,
# the kiosk, the stacks, main), and the kiosk comes up: its banner on the serial line without the
# boot program's lines, the Spanish menu on the screen and a description spoken. A run driven by
# a script, as this visit is, cannot start afresh at `monitor reset halt`: the emulator is started
# halted at reset instead, and the line is left out.
# The script sets each mode's stack by the probe's name for it ($sp_irq, ...), which the stub
# answers too; since GDB takes an unknown $name for a variable of its own, the rehearsal reads
# each one back as a register before the kiosk starts.
# The same script without its memory controller lines must fail at its first write into SDRAM.
# Usage: load_rehearsal.sh S3CEV40-EMU IMAGE-DIR. Exit 77: skipped.
. "$(dirname "$(realpath "$0")")/exhibition.sh"
arbol_row="2 - $(exhibition_value arbol title_es)" padrino_row="5 - $(exhibition_value padrino title_es)"
arbol_text=$(cat "$KIOSK_CONTENT_DIR/$(exhibition_value arbol text_es)")
emu=$(realpath "$1") image_dir=$(realpath "$2")
source "$(dirname "$0")/desk.sh"
need gdb-multiarch
for file in load.gdb flash.bin kiosk.elf; do
    [ -f "$image_dir/$file" ] || { echo "FAIL: $image_dir/$file is missing: run make"; exit 1; }
done
# The banked registers the script sets: NAME VALUE lines.
banked=$(sed -En 's/^set \$([a-z0-9]+_(usr|fiq|irq|svc|abt|und)) = (0x[0-9A-Fa-f]+)$/\1 \3/p' "$image_dir/load.gdb")

[ "$(wc -l <<< "$banked")" -ge 6 ] || { echo "FAIL: load.gdb does not set the six stacks by their banked names (set \$sp_irq = ...)"; exit 1; }

cat > "$work/visit.script" <<SCRIPT
until-quiet
press 0
expect-screen "$arbol_row" at 20,64
press 4
expect-spoken "$arbol_text" within 30s
quit
SCRIPT

# Starts the board halted at reset for a debugger, then runs the load script `$1` through it.
rehearse() {
    start_emulator emu --headless --rtc-state none --rtc 2026-12-22T10:04:58 --flash "$image_dir/flash.bin" --gdb 0 \
        --serial "file:$work/serial.txt" --script "$work/visit.script" "$image_dir/kiosk.elf"
    announced_port emu
    sed -e "s/^target extended-remote :3333\$/target extended-remote :$port/" -e '/^monitor reset halt$/d' \
        -e "s/^continue\$/info registers $(echo $(cut -d' ' -f1 <<< "$banked"))\ncontinue/" "$1" > "$work/load.gdb"
    grep -q ":$port\$" "$work/load.gdb" || fail "load.gdb does not connect with 'target extended-remote :3333'"
    # The script names its files relative to the image folder, as it is run from there.
    (cd "$image_dir" && timeout 120 gdb-multiarch -batch -nx -x "$work/load.gdb") > "$work/gdb.out" 2>&1
    gdb_status=$?
}

rehearse "$image_dir/load.gdb"
wait_emulator
unknown=$(grep -o "Invalid register .*" "$work/gdb.out" | head -1)
[ -z "$unknown" ] || fail "the stub does not answer a register load.gdb sets by name ($unknown)"
[ $status = 0 ] || fail "the emulator ended with status $status: the visit after the load did not pass"
grep -q 'exited normally' "$work/gdb.out" || fail "gdb did not see the kiosk run to the end of the visit"
grep -q 'ViRo Firmware' "$work/serial.txt" || fail "no kiosk banner on the serial line"
! grep -q 'ViRo boot' "$work/serial.txt" || fail "the boot program ran: the load script should have started main itself"
! grep -q 'bank not set up' "$work/emu.err" || fail "something reached a bank before the memory controller set it up"
while read -r name value; do
    read_back=$(awk -v name="$name" '$1 == name { print $2; exit }' "$work/gdb.out")
    [ $((read_back)) = $((value)) ] || fail "load.gdb set $name to $value, the stub reads it back as ${read_back:-nothing}"
done <<< "$banked"
echo "load.gdb: each stack set by its banked name, the kiosk came up, the Spanish menu shown and a description spoken"

# Without the memory controller's set-up, the first restore into SDRAM fails and says so.
grep -Ev '^set \*\(unsigned int \*\) 0x01C800' "$image_dir/load.gdb" > "$work/no-controller.gdb"
rehearse "$work/no-controller.gdb"
kill "$emu_pid" 2>/dev/null; wait_emulator
[ $gdb_status != 0 ] || fail "the load script without the memory controller's set-up did not fail"
grep -Eq "the debugger's write to SDRAM at 0x[0-9A-F]{8} is refused: the memory controller has not set SDRAM up yet" "$work/emu.err" ||
    fail "the emulator did not say why the debugger's write into SDRAM before the set-up was refused"
[ "$(grep -c "the debugger's write to SDRAM" "$work/emu.err")" = 1 ] || fail "the refused write was told more than once"
! grep -q 'bank not set up' "$work/emu.err" || fail "the debugger's write was reported as the firmware's access"
echo "load.gdb without the memory controller's set-up: refused at its first write into SDRAM"
