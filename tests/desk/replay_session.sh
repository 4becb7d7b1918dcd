#!/usr/bin/env bash
# --record and its replay: a scripted session (a bounce, a visit, console bytes, a reset, the
# administrator's menu, the clock set, forced exceptions, the debugger's writes to a register
# and to the frame buffer) and a console session whose bytes come from a pipe at the wall clock's
# moments are recorded, replayed headless from the recordings, and give the same serial bytes,
# screen, sound and statistics (instruction count, virtual time, the clock) as the sessions.
# Usage: replay_session.sh S3CEV40-EMU IMAGE-DIR. Exit 77: skipped.
emu=$(realpath "$1") image_dir=$(realpath "$2")
elf=$image_dir/kiosk.elf
source "$(dirname "$0")/desk.sh"
need python3 arm-none-eabi-nm
# A word of the frame buffer that the fatal error's screen leaves as it is.
screen_word=$(printf '0x%08X' $((0x$(arm-none-eabi-nm "$elf" | awk '$3 == "_lcdbuffer_start" { print $1 }') + 9600)))
here=$(cd "$(dirname "$0")" && pwd)
cd "$work"
outputs() { echo --audio-out "$1.wav" --stats "$1.json" --screenshot "$1.png"; }
. "$here/same_run.sh"

cat > session.script <<'SCRIPT'
until-quiet
bounce 5 3ms
press 0
wait 2s
type "hola\r"
press 4 200ms
wait 3s
reset
wait 1s
hold C
until-quiet
release C
expect "Salir" within 5s
type "1\r"
wait 3s
clock 2025-06-01T12:00:00
wait 2s
exception undef
expect "isr_UNDEF" within 1s
exception fiq
expect "isr_FIQ" within 1s
set-register r0 0x12345678
poke SCREEN_WORD FFFFFFFF
wait 500ms
SCRIPT
sed -i "s/SCREEN_WORD/$screen_word/" session.script
timeout 120 "$emu" --headless --rtc 2024-01-01T10:00:00 --rtc-state none --serial "file:session.serial" $(outputs session) \
    --record session.rec --script session.script "$elf" > /dev/null 2> session.err || fail "the scripted session failed"
for line in '^clock 2024-01-01T10:00:00 1s$' '^chatter 5 0.003s$' '^hold 0$' '^type "hola\\r"$' '^reset$' '^release C$' \
           '^clock 2025-06-01T12:00:00 ' '^exception undef$' '^exception fiq$' '^set-register r0 0x12345678$' \
           "^poke $screen_word FFFFFFFF\$"; do
    grep -q "$line" session.rec || fail "the recording has no line $line"
done
timeout 120 "$emu" --headless --rtc-state none --serial "file:replay.serial" $(outputs replay) --script session.rec "$elf" \
    > /dev/null 2> replay.err || fail "the replay of the scripted session failed"
grep -q "Salir" replay.serial || fail "the replay did not reach the console's menu"
same_run session replay
echo "a scripted session replayed: the same serial bytes, screen, sound and statistics"

# A console session: the bytes arrive when the pipe gives them, at whatever virtual time the
# board has reached then, and the clock is the host's; the recording keeps both.
{ sleep 1; printf 'ab'; sleep 1; printf 'c\r'; sleep 5; } |
    timeout 120 "$emu" --headless --realtime --for 4s --rtc-state none --serial stdio --serial-charset raw --record console.rec $(outputs console) "$elf" \
    > console.serial 2> console.err || fail "the console session failed"
grep -q '^type "c\\r"$' console.rec || fail "the console's bytes are not in the recording"
timeout 120 "$emu" --headless --rtc-state none --serial stdio --serial-charset raw --script console.rec $(outputs console-replay) "$elf" \
    < /dev/null > console-replay.serial 2> console-replay.err || fail "the replay of the console session failed"
same_run console console-replay
echo "a console session replayed: the same serial bytes, screen, sound and statistics"
