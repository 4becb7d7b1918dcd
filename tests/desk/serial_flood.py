#!/usr/bin/env python3
"""A flood into the serial console: the emulator reads the line no faster than the line carries
it, so its memory stays put while the sender is held back, and the next TCP client starts on a
clean line: its first line is answered at once, not after the flood's answers.
Usage: serial_flood.py S3CEV40-EMU IMAGE-DIR. Exit 77: skipped."""
import os, resource, select, socket, subprocess, sys, threading, time

from desk import Emulator, fail, work_folder

emu, image_dir = sys.argv[1], sys.argv[2]
elf = os.path.join(image_dir, "kiosk.elf")
# The emulator's own memory is some tens of MB; the flood must add no more than its few
# bounded queues hold (a few MB at most, whatever the sender offers).
GROWTH_BOUND_KB = 16 * 1024


def rss_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def read_until(sock, wanted, seconds):
    got = b""
    end = time.time() + seconds
    while wanted not in got and time.time() < end:
        if select.select([sock], [], [], 0.2)[0]:
            chunk = sock.recv(65536)
            if not chunk:
                break
            got += chunk
    return got


def tcp_flood(work):
    script = os.path.join(work, "admin.script")
    with open(script, "w") as f:
        # The administration key held through the welcome, however long the museum made it.
        f.write("hold C\nuntil-quiet\nrelease C\nexpect \"Salir\" within 10s\nwait 40s\nquit\n")
    board = Emulator(emu, ["--headless", "--rtc-state", "none", "--serial", "tcp:0", "--serial-charset", "raw",
                           "--realtime", "--script", script, elf], os.path.join(work, "emu.err"))
    proc = board.proc
    try:
        port = board.port()
        flooder = socket.create_connection(("127.0.0.1", port))
        if b"Salir" not in read_until(flooder, b"Salir", 40):
            fail("the administration menu did not come")
        before = rss_kb(proc.pid)
        flooder.setblocking(False)
        # Lines of a wrong option, the last one left open: 300 MB offered for 4 seconds.
        chunk = (b"Q" * 1023 + b"\n") * 64 + b"QQQ"
        offered, peak, end = 0, before, time.time() + 4
        while time.time() < end and offered < 300 << 20:
            try:
                offered += flooder.send(chunk)
            except BlockingIOError:
                select.select([], [flooder], [], 0.05)
            peak = max(peak, rss_kb(proc.pid))
        flooder.close()
        time.sleep(0.5)
        peak = max(peak, rss_kb(proc.pid))
        print(f"tcp flood: {offered / 1e6:.1f} MB taken by the socket in 4 s (the rest held back), "
              f"resident {before / 1024:.1f} MB before, {peak / 1024:.1f} MB at most")
        if peak - before > GROWTH_BOUND_KB:
            fail(f"the emulator grew by {(peak - before) / 1024:.1f} MB under the flood")
        client = socket.create_connection(("127.0.0.1", port))
        client.sendall(b"2\n")
        start = time.time()
        answer = read_until(client, b"Volver", 10)
        if b"Volver" not in answer:
            fail(f"the next client's '2' was not answered with the list within 10 s: {answer[-300:]!r}")
        wrong = answer.count(b"incorrecta")
        # The open line of the flood is ended for the new client, and the receive FIFO's few
        # bytes go on: one wrong-option answer, not tens of thousands.
        if wrong > 2:
            fail(f"the next client got {wrong} answers to the flood before its own")
        print(f"tcp flood: the next client's first line answered after {time.time() - start:.1f} s "
              f"({wrong} answer(s) to the flood's open line before it)")
        client.close()
    finally:
        board.kill()


def stdio_flood(work):
    def peak_rss(flood):
        code = (f"import resource, subprocess, sys\n"
                f"src = subprocess.Popen(['head', '-c', '{flood}', '/dev/zero'], stdout=subprocess.PIPE)\n"
                f"subprocess.run([sys.argv[1], '--headless', '--rtc-state', 'none', '--serial', 'stdio', '--for', '5',"
                f" sys.argv[2]], stdin=src.stdout, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)\n"
                f"src.kill()\n"
                f"print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)\n")
        out = subprocess.run([sys.executable, "-c", code, emu, elf], capture_output=True, text=True, check=True, timeout=120)
        return int(out.stdout.split()[-1])
    quiet, flooded = peak_rss(0), peak_rss(300 << 20)
    print(f"stdio flood: 300 MB offered, peak resident {flooded / 1024:.1f} MB against {quiet / 1024:.1f} MB without")
    if flooded - quiet > GROWTH_BOUND_KB:
        fail(f"the emulator grew by {(flooded - quiet) / 1024:.1f} MB under a flood on stdin")


with work_folder() as work:
    stdio_flood(work)
    tcp_flood(work)
print("serial flood: memory bounded, the next client on a clean line")
