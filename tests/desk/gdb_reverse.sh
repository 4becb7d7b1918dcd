#!/usr/bin/env bash
# Reverse execution with gdb-multiarch: the administrator shows and hides picture 1 twice over
# the console (fed by a script); a watchpoint on its flag stops at both writes; reverse-continue
# goes back to the first one, reverse-stepi and reverse-step walk back into the administration
# console's code that made it, and a reverse-continue without a watchpoint ends at the oldest
# checkpoint. Continued from there, the run is the one without a debugger: the same serial
# bytes and units spoken (none twice) and the same instruction count.
# Usage: gdb_reverse.sh S3CEV40-EMU IMAGE-DIR. Exit 77: skipped.
emu=$(realpath "$1") image_dir=$(realpath "$2")
elf=$image_dir/kiosk.elf
source "$(dirname "$0")/desk.sh"
need gdb-multiarch
arm-none-eabi-nm "$elf" 2>/dev/null | grep -q ' menuAdmin$' ||
    { echo "SKIP: the image has no administration console yet (the kiosk application)"; exit 77; }

# The welcome is spoken before the language menu reads its key; a key held through it, however
# long the museum's welcome, is read at once.
cat > "$work/admin.script" <<'SCRIPT'
hold C
until-quiet
release C
expect "Salir" within 20s
type "2\n"
expect "Volver" within 10s
type "1\n"
expect "Volver" within 10s
type "1\n"
expect "Volver" within 10s
wait 2s
quit
SCRIPT
run=(--headless --rtc-state none --direct --script "$work/admin.script")
timeout 120 "$emu" "${run[@]}" --serial "file:$work/plain.txt" --stats "$work/plain.json" --units-out "$work/plain.units" \
    "$elf" 2> "$work/emu.err" || fail "the run without a debugger failed"

start_emulator emu "${run[@]}" --gdb 0 --serial "file:$work/serial.txt" --stats "$work/gdb.json" --units-out "$work/gdb.units" "$elf"
announced_port emu

timeout 240 gdb-multiarch -batch -nx -ex "target remote :$port" -ex "watch pikachu" -ex continue -ex continue \
    -ex "echo --- back\n" -ex "reverse-continue" -ex "print pikachu" \
    -ex "echo --- stepi\n" -ex "reverse-stepi" -ex "info line *\$pc" \
    -ex "echo --- step\n" -ex "reverse-step" -ex "bt 1" \
    -ex "echo --- oldest\n" -ex "delete" -ex "reverse-continue" \
    -ex "echo --- on\n" -ex "continue" "$elf" > "$work/gdb.out" 2>&1
wait_emulator
[ $status = 0 ] || fail "the emulator ended with status $status"

section() { sed -n "/^--- $1\$/,/^--- /p" "$work/gdb.out"; }
grep -q 'New value = 0' "$work/gdb.out" && grep -q 'New value = 1' "$work/gdb.out" ||
    fail "the watchpoint did not stop at both toggles of picture 1"
section back | grep -q 'Old value = 1' && section back | grep -q 'New value = 0' && section back | grep -q '^\$1 = 0' ||
    fail "reverse-continue did not go back to the first toggle (the flag hidden)"
section back | grep -q 'changePictures' || fail "reverse-continue did not stop in the administration console"
section stepi | grep -q 'admin_console.cpp' || fail "reverse-stepi did not land in the administration console's code"
section stepi | grep -Eq '^0x[0-9a-f]+\s+[0-9]+\s+\*flag = ' || fail "reverse-stepi did not land on the toggle's own line"
section step | grep -Eq '#0 .*changePictures.*admin_console.cpp' || fail "reverse-step did not land in changePictures"
section oldest | grep -q 'No more reverse-execution history' || fail "reverse-continue without a watchpoint did not end at the oldest checkpoint"
grep -q "lived again did not get" "$work/gdb.out" && fail "the run lived again from the oldest checkpoint parted from the live one"
grep -q 'exited normally' "$work/gdb.out" || fail "the run did not go on to its end after the reverse steps"
cmp -s "$work/plain.txt" "$work/serial.txt" || fail "the serial bytes differ from the run without a debugger (repeated or lost)"
cmp -s "$work/plain.units" "$work/gdb.units" || fail "the units spoken differ from the run without a debugger (heard again as the past was lived again)"
python3 - "$work/plain.json" "$work/gdb.json" <<'PY' || fail "the instruction count differs from the run without a debugger"
import json, sys
a, b = (json.load(open(f)) for f in sys.argv[1:3])
sys.exit(0 if a["instructions"] == b["instructions"] else 1)
PY
echo "reverse execution with gdb-multiarch: ok"
