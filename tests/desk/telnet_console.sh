#!/usr/bin/env bash
# The administration console through a real telnet client on tcp:PORT, typed from a UTF-8 tmux
# pane as the README says: the menu shows its accents, option 2 lists the pictures (telnet's CR
# LF is the console's line feed, not a wrong option), 6 and 4 leave. While telnet holds the
# console, nc is told it is busy. A script holds the administration key (C) and follows the
# dialogue so that the run ends by itself.
# Usage: telnet_console.sh S3CEV40-EMU IMAGE-DIR. Exit 77: skipped.
emu=$(realpath "$1") image_dir=$(realpath "$2")
elf=$image_dir/kiosk.elf
source "$(dirname "$0")/desk.sh"
need tmux telnet nc python3
arm-none-eabi-nm "$elf" 2>/dev/null | grep -q ' menuAdmin$' ||
    { echo "SKIP: the image has no administration console yet (the kiosk application)"; exit 77; }

session=desk-telnet-$$
desk_cleanup() { tmux kill-session -t "$session" 2>/dev/null; }
desk_show() { echo "--- terminal"; tmux capture-pane -p -S -200 -t "$session" 2>/dev/null; }

# The administration key held through the welcome, however long the museum made it.
cat > "$work/admin.script" <<'SCRIPT'
hold C
until-quiet
release C
expect "Salir" within 10s
expect "Volver" within 120s
expect "Salir" within 120s
wait 5s
quit
SCRIPT
start_emulator emu --headless --rtc-state none --serial tcp:0 --realtime --script "$work/admin.script" \
    --stats "$work/stats.json" "$elf"
announced_port emu
grep -q "telnet 127.0.0.1 $port" "$work/emu.err" || fail "the emulator did not say how to connect with telnet"

LC_ALL=C.UTF-8 tmux new-session -d -s "$session" -x 100 -y 50 "telnet 127.0.0.1 $port; sleep 30"
screen_has() {  # waits up to $2 seconds for the terminal to show $1
    for _ in $(seq $(($2 * 10))); do
        tmux capture-pane -p -S -200 -t "$session" | grep -q "$1" && return 0
        sleep 0.1
    done
    return 1
}
screen_has "Salir" 30 || fail "the administration menu did not appear"
screen_has "Menu de administración" 1 || fail "the menu's accents do not show on a UTF-8 terminal"

busy=$(nc -w 5 127.0.0.1 "$port" < /dev/null)
case $busy in *busy*) ;; *) fail "a second client (nc) was told '$busy', not that the console is busy" ;; esac

tmux send-keys -t "$session" 2 Enter
screen_has "Volver atrás" 10 || fail "option 2 did not list the pictures"
tmux capture-pane -p -S -200 -t "$session" | grep -q "incorrecta" && fail "telnet's Enter was read as a wrong option"
tmux send-keys -t "$session" 6 Enter
tmux send-keys -t "$session" 4 Enter
wait_emulator
[ $status = 0 ] || fail "the run ended with status $status"
python3 - "$work/stats.json" <<'PY' || fail "the board did not receive exactly the six bytes typed"
import json, sys
stats = json.load(open(sys.argv[1]))
sys.exit(0 if stats["serial_rx_bytes"] == 6 else 1)
PY
echo "administration session through telnet on tcp: ok"
