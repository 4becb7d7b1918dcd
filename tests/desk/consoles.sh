#!/usr/bin/env bash
# The consoles a person gets without the window: on a machine with no display (DISPLAY unset,
# empty or naming a display that is not there), one line says so and the run goes on headless; on tcp:PORT a telnet client gets the output that waited for it
# and its negotiation answered, what it types reaches the board without the telnet protocol's
# bytes, and a second client is told the console is busy.
# Usage: consoles.sh S3CEV40-EMU IMAGE-DIR. Exit 77: skipped.
emu=$(realpath "$1") image_dir=$(realpath "$2")
elf=$image_dir/kiosk.elf
source "$(dirname "$0")/desk.sh"
need python3

# DISPLAY unset, empty, or naming a display that is not there (no X socket of that number).
absent=:$((900 + RANDOM % 90))
while [ -e "/tmp/.X11-unix/X${absent#:}" ]; do absent=:$((${absent#:} + 1)); done
for display in unset "" "$absent"; do
    if [ "$display" = unset ]; then setting=(-u DISPLAY); else setting=("DISPLAY=$display"); fi
    timeout 120 env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "${setting[@]}" "$emu" --rtc-state none --for 3 \
        --serial "file:$work/nodisplay.txt" "$elf" > "$work/nodisplay.out" 2> "$work/nodisplay.err" ||
        fail "the run with DISPLAY $display failed"
    [ "$(wc -l < "$work/nodisplay.err")" = 1 ] && grep -q "no display.*headless" "$work/nodisplay.err" ||
        fail "with DISPLAY $display the emulator must say in one line that it runs headless"
    grep -q "Audioguia del museo" "$work/nodisplay.txt" || fail "the headless run did not start the kiosk"
done

start_emulator tcp --headless --rtc-state none --serial tcp:0 --realtime --for 8 --stats "$work/stats.json" "$elf"
announced_port tcp
python3 - "$port" > "$work/client.out" 2>&1 <<'PY' || fail "the TCP console"
import socket, sys, time
port = int(sys.argv[1])
time.sleep(2.5)  # the banner leaves (after the 2 s of the boot) before anyone is connected
first = socket.create_connection(("127.0.0.1", port), timeout=10)
banner = b""
while b"Audioguia del museo" not in banner:
    banner += first.recv(4096)
print("the banner that waited arrived")
# A second client is told the console is busy, and closed.
second = socket.create_connection(("127.0.0.1", port), timeout=10)
told = b""
while True:
    piece = second.recv(4096)
    if not piece:
        break
    told += piece
assert b"busy" in told, f"the second client was told {told!r}"
print("the second client was told the console is busy")
# A telnet client's negotiation around three data bytes: only the data reaches the board, CR
# LF as its line feed, and the client's offer of its window size (NAWS) and its request that
# the console suppress go-aheads are refused.
first.sendall(b"\xff\xfb\x1f\xff\xfa\x18\x00xterm\xff\xf0a\xff\xfd\x03b\r\n")
answers = b""
first.settimeout(5)
while b"\xff\xfc\x03" not in answers:
    answers += first.recv(4096)
assert b"\xff\xfe\x1f" in answers, answers
time.sleep(1.0)
first.close()
PY
wait_emulator
python3 - "$work/stats.json" <<'PY' || fail "the board did not receive exactly the three data bytes"
import json, sys
stats = json.load(open(sys.argv[1]))
sys.exit(0 if stats["serial_rx_bytes"] == 3 else 1)
PY
echo "consoles: headless without a display, telnet on tcp: ok"
