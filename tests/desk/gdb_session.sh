#!/usr/bin/env bash
# gdb-multiarch in batch mode on the emulated board's GDB stub, as a developer debugs the kiosk:
# connect at the reset vector, let the boot program load the kiosk up to main, watch a
# variable, break after a scripted key in the Spanish menu, read the picture's
# flag, single-step, interrupt with Ctrl-C, and go on to the end of the narration. An image
# without the kiosk application yet gets the same session on the start-up code instead.
# Usage: gdb_session.sh S3CEV40-EMU IMAGE-DIR. Exit 77: skipped.
emu=$(realpath "$1") image_dir=$(realpath "$2")
elf=$image_dir/kiosk.elf
source "$(dirname "$0")/desk.sh"
need gdb-multiarch arm-none-eabi-nm

if arm-none-eabi-nm "$elf" | grep -q ' menuUserESP$'; then
    kiosk=1
    # The visitor presses key 0 every second: the first press chooses Spanish, a later one
    # picture 1 in the Spanish menu.
    for i in $(seq 240); do printf 'press 0\nwait 1s\n'; done > "$work/keys.script"
    run=(--script "$work/keys.script")
else
    kiosk=0
    run=(--for 60)
fi

start_emulator emu --headless --rtc-state none --gdb 0 --serial "file:$work/serial.txt" --stats "$work/stats.json" \
    "${run[@]}" "$elf"
announced_port emu

common=(-ex "target remote :$port" -ex "info registers" -ex "break main" -ex "continue" -ex "delete"
        -ex "watch mclk" -ex "continue" -ex "delete")
if [ $kiosk = 1 ]; then
    session=(-ex "break menuUserESP" -ex "continue" -ex "print pikachu" -ex "stepi" -ex "print \$pc"
             -ex "delete" -ex "break keypad_wait_any_keydown" -ex "continue" -ex "bt 2" -ex "kill")
else
    session=(-ex "break uart0_puts" -ex "continue" -ex "print/x \$pc" -ex "x/s \$r0" -ex "stepi" -ex "print/x \$pc"
             -ex "print mclk" -ex "kill")
fi
timeout 240 gdb-multiarch -batch -nx "${common[@]}" "${session[@]}" "$elf" > "$work/gdb.out" 2>&1
wait_emulator
[ $status = 0 ] || fail "the emulator ended with status $status"

out=$work/gdb.out
grep -Eq '^pc +0x0 ' "$out" && grep -Eq '^cpsr +0xd3' "$out" || fail "the registers at connection are not the reset's (pc 0, supervisor mode)"
grep -Eq 'Breakpoint 1, (0x[0-9a-f]+ in )?main' "$out" || fail "the boot program did not reach main"
# gdb reads around main as it sets the breakpoint, before the boot program has set SDRAM up: the
# debugger's own reads are not the firmware's accesses, and nothing reports them as refused.
! grep -q 'bank not set up' "$work/emu.err" || fail "the debugger's reads at reset were reported as refused accesses"
grep -q 'watchpoint 2: mclk' "$out" && grep -q 'New value = 64000000' "$out" || fail "the watchpoint on mclk did not stop where sys_init sets it"
if [ $kiosk = 1 ]; then
    grep -Eq 'Breakpoint 3(\.[0-9]+)?, .*menuUserESP' "$out" || fail "no stop at menuUserESP after the scripted key"
    grep -Eq '^\$1 = [1-9]' "$out" || fail "pikachu does not read as shown (1)"
    grep -Eq 'Breakpoint 4(\.[0-9]+)?, .*keypad_wait_any_keydown' "$out" || fail "the narration did not run to its end"
    python3 - "$work/stats.json" <<'PY' || fail "no sound came out of the codec during the narration"
import json, sys
stats = json.load(open(sys.argv[1]))
sys.exit(0 if stats["iis"]["frames"] > 0 else 1)
PY
else
    grep -Eq 'Breakpoint 3(\.[0-9]+)?, uart0_puts' "$out" || fail "no stop at uart0_puts"
    # One instruction: the PC moved on by four bytes.
    pcs=$(grep -Eo '^\$[0-9]+ = 0x[0-9a-f]+$' "$out" | grep -Eo '0x[0-9a-f]+$')
    first=$(echo "$pcs" | sed -n 1p) second=$(echo "$pcs" | sed -n 2p)
    [ -n "$first" ] && [ $((second - first)) = 4 ] || fail "stepi did not advance the PC by one instruction ($first, $second)"
    grep -q '= 64000000' "$out" || fail "mclk does not read 64000000 after start-up"
fi
# Ctrl-C: gdb in batch mode cannot send it, so a minimal client of the remote protocol does:
# the interrupt byte while the board runs must stop it with SIGINT, at once.
start_emulator emu --headless --rtc-state none --gdb 0 --serial "file:$work/serial2.txt" --realtime --for 600 "$elf"
announced_port emu
python3 - "$port" > "$work/gdb.out" 2>&1 <<'PY' || fail "Ctrl-C did not stop the running board"
import socket, sys, time
s = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=20)
def send(payload):
    s.sendall(b"$%s#%02x" % (payload, sum(payload) & 0xFF))
def reply():
    data = b""
    while not (b"#" in data and len(data) >= data.index(b"#") + 3):
        data += s.recv(1)
    s.sendall(b"+")
    return data[data.index(b"$") + 1:data.index(b"#")]
send(b"?"); print("stop:", reply())
send(b"c"); time.sleep(1.0)
s.sendall(b"\x03")
r = reply(); print("after Ctrl-C:", r)
send(b"p10"); cpsr = reply(); print("cpsr:", cpsr)
send(b"k")
sys.exit(0 if r.startswith(b"S02") else 1)
PY
wait_emulator

[ -n "${DESK_VERBOSE:-}" ] && cat "$work/gdb.out"
echo "gdb session on the emulated board: ok ($( [ $kiosk = 1 ] && echo kiosk menus || echo start-up code ))"
