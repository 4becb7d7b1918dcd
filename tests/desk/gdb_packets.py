#!/usr/bin/env python3
"""The debugger's port as a hostile client uses it, in raw remote-protocol packets: a packet far
longer than the advertised PacketSize is refused with an error without the stub holding it
(its memory stays put) and the next packet is served; 'm ADDR,0' is answered OK, not as
unsupported; a CPSR with no processor mode in it is refused ('P' and 'G'), the mode unchanged.
Usage: gdb_packets.py S3CEV40-EMU IMAGE-DIR. Exit 77: skipped."""
import os, socket, sys, time

from desk import Emulator, Remote, fail, work_folder

emu, image_dir = sys.argv[1], sys.argv[2]
elf = os.path.join(image_dir, "kiosk.elf")


def rss_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        return next(int(l.split()[1]) for l in f if l.startswith("VmRSS:"))


with work_folder() as work:
    # A direct start: SDRAM answers the debugger at once (a board booting its flash answers only
    # once the boot program has set up the memory controller).
    board = Emulator(emu, ["--headless", "--direct", "--rtc-state", "none", "--rtc", "2026-12-22T10:00:00",
                           "--gdb", "0", "--serial", "file:" + os.path.join(work, "serial.txt"), elf],
                     os.path.join(work, "emu.err"))
    proc = board.proc
    try:
        r = Remote(board.port())
        supported = r.ask(b"qSupported:multiprocess+")
        if b"PacketSize=4000" not in supported:
            fail(f"qSupported said {supported!r}")
        before = rss_kb(proc.pid)
        size = 48 << 20
        start = time.time()
        big = b"$M0c200000," + b"%x" % (size // 2) + b":" + b"00" * ((size - 20) // 2)
        r.sock.sendall(big + b"#00")
        answer = r.reply()
        took = time.time() - start
        grown = rss_kb(proc.pid) - before
        print(f"gdb: a {size >> 20} MB packet refused in {took:.1f} s with {answer!r}; the stub grew by {grown / 1024:.1f} MB")
        if not answer.startswith(b"E"):
            fail(f"a packet far over PacketSize was answered {answer!r}, not an error")
        if grown > 8 * 1024:
            fail(f"the stub grew by {grown / 1024:.1f} MB reading a packet it refuses")
        if r.ask(b"m0c100000,4") in (b"", ) or r.ask(b"m0c100000,4").startswith(b"E"):
            fail("the packet after the oversized one was not served")
        if r.ask(b"m0c100000,0") != b"OK":
            fail("'m ADDR,0' was not answered OK")
        cpsr = r.ask(b"p10")
        for bad in (b"P10=00000000", b"P10=d5000000"):  # mode 0x00, mode 0x15
            if r.ask(bad) != b"E01":
                fail(f"'{bad.decode()}' (no processor mode) was not refused")
        regs = r.ask(b"g")
        if r.ask(b"G" + regs[:16 * 8] + b"00000000" + regs[17 * 8:]) != b"E01":
            fail("a 'G' with no processor mode in its CPSR was not refused")
        if r.ask(b"p10") != cpsr:
            fail("a refused CPSR write changed the CPSR")
        if r.ask(b"P10=" + cpsr) != b"OK":
            fail("a CPSR with its own mode was refused")
        r.sock.sendall(r.frame(b"k"))
        board.wait(30)
    finally:
        board.kill()
print("gdb packets: oversized refused unread, m ADDR,0 answered OK, CPSR without a mode refused")
