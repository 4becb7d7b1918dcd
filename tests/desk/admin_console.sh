#!/usr/bin/env bash
# The administration session through picocom on the emulator's pseudo-terminal, typed from a
# tmux pane as an administrator would: option 2, the list of pictures, a toggle, 6, then 4.
# The run is paced to the wall clock like any run a person drives; a script only holds the
# administration key (C) on the keypad and follows the dialogue so that the run ends by itself.
# Usage: admin_console.sh S3CEV40-EMU IMAGE-DIR. Exit 77: skipped.
. "$(dirname "$(realpath "$0")")/exhibition.sh"
pikachu_console="$(exhibition_value pikachu console_title)"
emu=$(realpath "$1") image_dir=$(realpath "$2")
elf=$image_dir/kiosk.elf
source "$(dirname "$0")/desk.sh"
need tmux picocom python3
arm-none-eabi-nm "$elf" 2>/dev/null | grep -q ' menuAdmin$' ||
    { echo "SKIP: the image has no administration console yet (the kiosk application)"; exit 77; }

session=desk-admin-$$
desk_cleanup() { tmux kill-session -t "$session" 2>/dev/null; }
desk_show() { echo "--- terminal"; tmux capture-pane -p -S -200 -t "$session" 2>/dev/null; }

# The welcome is spoken before the language menu reads its key; a key held through it is read
# at once, and its release lets the menu go on. until-quiet: however long the museum's welcome.
cat > "$work/admin.script" <<'SCRIPT'
hold C
until-quiet
release C
expect "Salir" within 10s
expect "Volver" within 120s
expect "Volver" within 120s
expect "Salir" within 120s
wait 5s
quit
SCRIPT
start_emulator emu --headless --rtc-state none --serial pty --realtime --script "$work/admin.script" \
    --stats "$work/stats.json" "$elf"
announced emu '/dev/pts/[0-9]+'
pty=$announcement

# picocom sends CR for Enter: --omap crlf makes it the line feed the console ends lines with.
tmux new-session -d -s "$session" -x 100 -y 50 "picocom -b 115200 --omap crlf --imap lfcrlf $pty; sleep 30"
screen_has() {  # waits up to $2 seconds for the terminal to show $1 ($3 times)
    local count=${3:-1}
    for _ in $(seq $(($2 * 10))); do
        [ "$(tmux capture-pane -p -S -200 -t "$session" | grep -c "$1")" -ge "$count" ] && return 0
        sleep 0.1
    done
    return 1
}
screen_has "Salir" 30 || fail "the administration menu did not appear"
tmux send-keys -t "$session" 2 Enter
screen_has "Volver" 10 || fail "option 2 did not list the pictures"
tmux send-keys -t "$session" 1 Enter
screen_has "Volver" 10 2 || fail "the list did not come again after the toggle"
tmux capture-pane -p -S -200 -t "$session" | grep "$pikachu_console:" | tail -1 | grep -q "Oculto" ||
    fail "picture 1 is not shown hidden after its toggle"
tmux send-keys -t "$session" 6 Enter
screen_has "Salir" 10 2 || fail "6 did not bring the menu back"
tmux send-keys -t "$session" 4 Enter
wait_emulator
[ $status = 0 ] || fail "the run ended with status $status"
# Exactly the eight bytes typed reached the board: nothing lost, nothing invented.
python3 - "$work/stats.json" <<'PY' || fail "the board did not receive exactly what was typed"
import json, sys
stats = json.load(open(sys.argv[1]))
sys.exit(0 if stats["serial_rx_bytes"] == 8 and stats["serial_rx_overruns"] == 0 else 1)
PY
echo "administration session through picocom on the pty: ok"
