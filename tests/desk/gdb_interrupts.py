#!/usr/bin/env python3
"""The debugger's stops and a signal on a run a person drives (paced to the wall clock), in raw
remote-protocol packets: after going back into the past and writing memory there (another
future), the board runs on and Ctrl-C stops it again; a SIGTERM while the debugger holds the
board ends the run as a normal end (exit 143, the statistics written, the clock kept) and tells
the debugger the program exited.
Usage: gdb_interrupts.py S3CEV40-EMU IMAGE-DIR. Exit 77: skipped."""
import json, os, signal, subprocess, sys, time

from desk import Emulator, Remote, fail, work_folder

emu, image_dir = sys.argv[1], sys.argv[2]
elf = os.path.join(image_dir, "kiosk.elf")
# Free SDRAM between the pictures and the syllable bank.
FREE_BYTE = b"c1f0000"


def run_then_interrupt(r, seconds, what, err):
    """'c', then Ctrl-C after `seconds`: the stop reply, and how long it took to come."""
    r.sock.sendall(r.frame(b"c"))
    time.sleep(seconds)
    r.sock.sendall(b"\x03")
    asked = time.time()
    try:
        answer = r.reply()
    except (TimeoutError, OSError):
        fail(f"{what}: Ctrl-C was not answered within {r.sock.gettimeout():.0f} s", err)
    if not answer.startswith(b"S02"):
        fail(f"{what}: Ctrl-C was answered {answer!r}", err)
    return time.time() - asked


with work_folder() as work:
    stats, rtc = os.path.join(work, "stats.json"), os.path.join(work, "rtc.json")
    board = Emulator(emu, ["--headless", "--direct", "--rtc", "2026-12-22T10:00:00", "--rtc-state", rtc,
                           "--gdb", "0", "--stats", stats, "--serial", "file:" + os.path.join(work, "serial.txt"),
                           elf], os.path.join(work, "emu.err"))
    proc, err = board.proc, [board.log]
    try:
        r = Remote(board.port())
        r.sock.settimeout(20)
        r.ask(b"?")
        # Held for a while, the board goes on from the present at the wall clock's pace.
        first = run_then_interrupt(r, 1.0, "the live run", err)
        time.sleep(0.5)
        first = max(first, run_then_interrupt(r, 1.0, "the live run after a hold", err))
        back = r.ask(b"bc")
        if not back.startswith(b"T05replaylog:begin"):
            fail(f"reverse-continue without breakpoints was answered {back!r}, not the history's beginning", err)
        value = r.ask(b"m" + FREE_BYTE + b",1")
        if r.ask(b"M" + FREE_BYTE + b",1:" + value) != b"OK":
            fail("a write in the past was refused", err)
        # The run goes on from the past at the wall clock's pace; before, the pacer waited for the
        # hours between the past and the present it had paced to.
        second = run_then_interrupt(r, 1.0, "after a write in the past", err)
        print(f"Ctrl-C answered in {first * 1000:.0f} ms live and {second * 1000:.0f} ms after a write in the past")

        proc.send_signal(signal.SIGTERM)  # while the debugger holds the board
        try:
            status = proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            fail("a SIGTERM while the debugger held the board did not end the run", err)
        if status != 128 + signal.SIGTERM:
            fail(f"a SIGTERM while the debugger held the board: exit status {status}, not {128 + signal.SIGTERM}", err)
        try:
            told = r.reply()
        except (TimeoutError, OSError, ConnectionError):
            told = b""
        if told != b"W%02x" % (128 + signal.SIGTERM):
            fail(f"the debugger was told {told!r}, not that the program exited", err)
        if json.load(open(stats))["instructions"] <= 0:
            fail("the statistics were not written", err)
        if not json.load(open(rtc)).get("clock", "").startswith("2026-12-22T10:00:"):
            fail("the clock was not kept", err)
    finally:
        board.kill()
print("gdb interrupts: the run goes on after a write in the past, Ctrl-C stops it, a SIGTERM ends it normally")
