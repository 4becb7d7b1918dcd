#!/usr/bin/env bash
# The consoles a person gets without the window: on a machine with no display, one line says so
# and the run goes on headless; on tcp:PORT a telnet client gets the output that waited for it,
# and what it types reaches the board without the telnet protocol's bytes, while a second
# client waits for the first to leave.
# Usage: consoles.sh S3CEV40-EMU IMAGE-DIR. Exit 77: skipped.
set -u
emu=$(realpath "$1") image_dir=$(realpath "$2")
command -v python3 >/dev/null || { echo "SKIP: python3 is not installed"; exit 77; }
elf=$image_dir/kiosk.elf
work=$(mktemp -d)
emu_pid=
trap '[ -n "$emu_pid" ] && kill "$emu_pid" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; for f in "$work"/*.err "$work"/*.out; do [ -f "$f" ] && { echo "--- $f"; cat "$f"; }; done; exit 1; }

env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$emu" --rtc-state none --for 1 --serial "file:$work/nodisplay.txt" \
    "$elf" > "$work/nodisplay.out" 2> "$work/nodisplay.err" || fail "the run without a display failed"
[ "$(wc -l < "$work/nodisplay.err")" = 1 ] && grep -q "no display.*headless" "$work/nodisplay.err" ||
    fail "without a display the emulator must say so in one line"
grep -q "Audioguia del museo" "$work/nodisplay.txt" || fail "the headless run did not start the kiosk"

"$emu" --headless --rtc-state none --serial tcp:0 --realtime --for 6 --stats "$work/stats.json" "$elf" 2> "$work/tcp.err" &
emu_pid=$!
for _ in $(seq 100); do grep -q '127.0.0.1:' "$work/tcp.err" && break; sleep 0.1; done
port=$(grep -o '127\.0\.0\.1:[0-9]*' "$work/tcp.err" | head -1 | cut -d: -f2)
[ -n "$port" ] || fail "the emulator did not print its TCP port"
python3 - "$port" > "$work/client.out" 2>&1 <<'PY' || fail "the TCP console"
import socket, sys, time
port = int(sys.argv[1])
time.sleep(1.0)  # the banner leaves before anyone is connected
first = socket.create_connection(("127.0.0.1", port), timeout=10)
banner = b""
while b"Audioguia del museo" not in banner:
    banner += first.recv(4096)
print("the banner that waited arrived")
second = socket.create_connection(("127.0.0.1", port), timeout=10)
second.settimeout(1.0)
try:
    assert second.recv(1) == b"", "a second client was served while the first is connected"
except socket.timeout:
    print("the second client waits")
# A telnet client's negotiation around three data bytes; only the data may reach the board.
first.sendall(b"\xff\xfb\x1f\xff\xfa\x18\x00xterm\xff\xf0a\xff\xfd\x03b\r\n")
time.sleep(1.0)
first.close()
PY
wait "$emu_pid"; emu_pid=
python3 - "$work/stats.json" <<'PY' || fail "the board did not receive exactly the four data bytes"
import json, sys
stats = json.load(open(sys.argv[1]))
sys.exit(0 if stats["serial_rx_bytes"] == 4 else 1)
PY
echo "consoles: headless without a display, telnet on tcp: ok"
