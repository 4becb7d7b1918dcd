#!/usr/bin/env python3
"""Every start with every instrument is the same run. A short visit (the boot, the welcome
under way, a key, console bytes, a bounce) runs from each start (the flash boot, the direct
start at main, a snapshot taken mid-welcome) plain and with each instrument: --stats, --trace,
--profile, --coverage, --units-out, --record (and its replay), the control socket driving it,
a debugger attached and continuing. Each run's serial bytes, last screen and sound are the
plain run's of its start, its instruction count the one --stats gives alone; and what the
instruments say of one run agrees: the profile's own costs add up to the run's instructions
and no inclusive cost exceeds them, the units played are --stats' units, the replay is its
run, and the functions the trace and the profile show running are those coverage counts run.
Usage: instruments_together.py S3CEV40-EMU IMAGE-DIR. Exit 77: skipped."""
import concurrent.futures
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import time
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "desk"))
from desk import Control, Emulator, Remote, fail, work_folder  # noqa: E402

emu, image_dir = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
elf = os.path.join(image_dir, "kiosk.elf")
if not os.path.exists(os.path.join(image_dir, "flash.bin")):
    print("SKIP: no flash.bin beside the image")
    sys.exit(77)

# The visit, as script lines and as the control socket's commands. The snapshot is taken after
# the first SPLIT steps; a run from it does the rest.
STEPS = [
    ("wait 2500ms", "wait", {"duration": "2500ms"}),
    ("press 5 50ms", "press", {"key": "5", "hold": "50ms"}),
    ("wait 700ms", "wait", {"duration": "700ms"}),
    ('type "hola\\r"', "type", {"text": "hola\r"}),
    ("bounce 7 3ms", "bounce", {"key": "7", "duration": "3ms"}),
    ("wait 1800ms", "wait", {"duration": "1800ms"}),
]
SPLIT = 3
START_ARGS = {"flash": [], "direct": ["--direct"], "snapshot": None}  # the snapshot's, once saved
INSTRUMENTS = ["none", "stats", "trace", "profile", "coverage", "units", "record", "control", "debugger"]
BASE = ["--headless", "--rtc", "2024-01-01T10:00:00", "--rtc-state", "none"]


def steps_of(start):
    return STEPS[SPLIT:] if start == "snapshot" else STEPS


def run(work, name, args, script_steps=None, drive=None, seconds=240):
    """The emulator with ARGS and the outputs every run has (serial bytes, last screen, sound);
    `drive`, if given, drives the running emulator; returns its exit status."""
    outputs = ["--serial", f"file:{work}/{name}.serial", "--screenshot", f"{work}/{name}.png",
               "--audio-out", f"{work}/{name}.wav"]
    if script_steps is not None:
        with open(f"{work}/{name}.script", "w") as f:
            f.write("".join(line + "\n" for line, _, _ in script_steps))
        args = args + ["--script", f"{work}/{name}.script"]
    board = Emulator(emu, BASE + outputs + args + [elf], f"{work}/{name}.err", cwd=work)
    try:
        if drive:
            drive(board)
        status = board.wait(seconds)
    finally:
        board.kill()
    if status != 0:
        fail(f"{name}: exit status {status}", [f"{work}/{name}.err"])
    return status


def drive_by_control(start):
    def drive(board):
        control = Control(board.port())
        for _, command, arguments in steps_of(start):
            reply = control.ask(command, **arguments)
            if "return" not in reply:
                fail(f"the control socket refused {command} {arguments}: {reply}", [board.log])
        control.ask("quit")
        control.close()
    return drive


def drive_by_debugger(board):
    remote = Remote(board.port())
    remote.ask(b"qSupported:multiprocess+")
    remote.ask(b"?")
    stop = remote.ask(b"c")
    if not stop.startswith(b"W"):
        fail(f"continuing, the debugger was told {stop!r}, not the program's end", [board.log])
    remote.sock.close()


def one_run(work, start, instrument):
    name = f"{start}-{instrument}"
    args = list(START_ARGS[start])
    if instrument != "none":
        args += ["--stats", f"{work}/{name}.json"]
    extra = {
        "trace": ["--trace", f"{work}/{name}.trace", "--trace-devices", "intc,uart0,rtc"],
        "profile": ["--profile", f"{work}/{name}.callgrind"],
        "coverage": ["--coverage", f"{work}/{name}.info"],
        "units": ["--units-out", f"{work}/{name}.units"],
        "record": ["--record", f"{work}/{name}.rec"],
        "control": ["--control", "0"],
        "debugger": ["--gdb", "0"],
    }.get(instrument, [])
    if instrument == "control":
        run(work, name, args + extra, drive=drive_by_control(start))
    elif instrument == "debugger":
        run(work, name, args + extra, steps_of(start), drive=drive_by_debugger)
    else:
        run(work, name, args + extra, steps_of(start))
    if instrument == "record":
        # The replay as the recording's first lines say to run it, with the same outputs.
        heading = next(line for line in open(f"{work}/{name}.rec") if "--script" in line)
        command = shlex.split(heading)[2:-1]  # past "#" and the emulator's name, the image left for run()
        run(work, f"{start}-replay", command + ["--stats", f"{work}/{start}-replay.json"])
    return name


def frames(path):
    with wave.open(path) as w:
        return w.readframes(w.getnframes())


def stats(work, name):
    with open(f"{work}/{name}.json") as f:
        return json.load(f)


def same_outputs(work, a, b):
    for ext, what in (("serial", "serial bytes"), ("png", "last screen")):
        with open(f"{work}/{a}.{ext}", "rb") as fa, open(f"{work}/{b}.{ext}", "rb") as fb:
            if fa.read() != fb.read():
                fail(f"{b}: the {what} differ from {a}'s")
    if frames(f"{work}/{a}.wav") != frames(f"{work}/{b}.wav"):
        fail(f"{b}: the sound differs from {a}'s")


def same_count(work, a, b, keys=None):
    """The statistics of two runs agree: all of them (the count of instructions skipped as idle
    polling aside, which depends on where a run is cut), or those `keys`."""
    sa, sb = stats(work, a), stats(work, b)
    for key in keys or sorted(set(sa) | set(sb)):
        if key != "idle_skipped_instructions" and sa.get(key) != sb.get(key):
            fail(f"{b}: {key} {sb.get(key)} where {a} had {sa.get(key)}")


def base_name(name):
    """A function's name as the line information and the symbols both say it: no namespace,
    parameters, return type or template arguments."""
    def without_last(text, opening, closing):  # a bracketed group that ends the text
        if not text.endswith(closing):
            return text
        depth = 0
        for i in range(len(text) - 1, -1, -1):
            depth += {closing: 1, opening: -1}.get(text[i], 0)
            if depth == 0:
                return text[:i]
        return text
    name = without_last(without_last(name.strip(), "(", ")"), "<", ">")
    return name.split("::")[-1].split(" ")[-1]


def demangled(names):
    if not names or not shutil.which("c++filt"):
        return {n: n for n in names}
    out = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True, timeout=60).stdout
    return dict(zip(names, out.splitlines()))


def profile_costs(path):
    names, own, calls, function, after_calls, total = {}, {}, {}, None, False, None
    for line in open(path):
        line = line.rstrip("\n")
        m = re.match(r"^(c?)fn=\((\d+)\)(?: (.*))?$", line)
        if m:
            if m.group(3):
                names[m.group(2)] = m.group(3)
            if not m.group(1):
                function = names[m.group(2)]
            continue
        if line.startswith("calls="):
            after_calls = True
        elif re.match(r"^\d+ \d+ \d+$", line):
            cost = int(line.split()[1])
            if after_calls:
                calls[function] = calls.get(function, 0) + cost
                after_calls = False
            else:
                own[function] = own.get(function, 0) + cost
        elif line.startswith("totals: "):
            total = int(line.split()[1])
    return own, calls, total


def covered(path):
    """Coverage's functions by base name: whether each ran, entered in this run or with one of
    its lines run (a run from a snapshot starts inside functions entered before it): the lines
    from its own to the next function's of its file."""
    ran = {}
    records = open(path).read().split("end_of_record")
    for record in records:
        starts, entries, lines = [], {}, {}
        for line in record.splitlines():
            key, _, value = line.partition(":")
            if key == "FN":
                number, name = value.split(",", 1)
                starts.append((int(number), name))
            elif key == "FNDA":
                count, name = value.split(",", 1)
                entries[name] = entries.get(name, 0) + int(count)
            elif key == "DA":
                number, count = value.split(",")[:2]
                lines[int(number)] = int(count)
        starts.sort()
        for i, (first, name) in enumerate(starts):
            last = starts[i + 1][0] if i + 1 < len(starts) else 1 << 30
            run = entries.get(name, 0) > 0 or any(c > 0 for n, c in lines.items() if first <= n < last)
            ran[base_name(name)] = ran.get(base_name(name), False) or run
    return ran


def check_instruments(work, start, boot_names):
    plain, alone = f"{start}-none", f"{start}-stats"
    for instrument in INSTRUMENTS[1:] + ["replay"]:
        name = f"{start}-{instrument}"
        same_outputs(work, plain, name)
        same_count(work, alone, name)
    total = stats(work, f"{start}-profile")["run"]["instructions"]  # what this run ran, a snapshot's count not in it
    own, calls, totals = profile_costs(f"{work}/{start}-profile.callgrind")
    if totals != total or sum(own.values()) != total:
        fail(f"{start}: the profile's own costs add up to {sum(own.values())} (totals {totals}), the run ran {total}")
    for function in set(own) | set(calls):
        if own.get(function, 0) + calls.get(function, 0) > total:
            fail(f"{start}: the profile's inclusive cost of {function} exceeds the run")
        if function.startswith("0x"):
            fail(f"{start}: the profile counts code by its address, {function}, not by a name")
    with open(f"{work}/{start}-units.units") as f:
        units = [line.split() for line in f if line.strip()]
    spoken = [[u["name"], str(u["number"])] for u in stats(work, f"{start}-units")["units_spoken"]]
    if not units or units != spoken:
        fail(f"{start}: --units-out lists {len(units)} units, not the {len(spoken)} --stats lists")
    ran = covered(f"{work}/{start}-coverage.info")
    traced = set()
    for line in open(f"{work}/{start}-trace.trace"):
        fields = line.split()
        if len(fields) > 2 and not line.startswith("#") and fields[2] != "-" and not fields[2].startswith("by"):
            traced.add(fields[2].split("+")[0])
    profiled = {f for f, cost in own.items() if cost > 0}
    names = demangled(sorted(traced | profiled))
    for what, found in (("the trace", traced), ("the profile", profiled)):
        for symbol in found:
            base = base_name(names[symbol])
            if base in ran:
                if not ran[base]:
                    fail(f"{start}: {what} shows {names[symbol]} running, coverage counts it never run")
            elif symbol not in boot_names and not symbol.startswith("__"):
                fail(f"{start}: {what} names {names[symbol]}, which is no function of the image nor the boot program")


def main():
    boot_names = set()
    if shutil.which("arm-none-eabi-nm"):
        out = subprocess.run(["arm-none-eabi-nm", os.path.join(image_dir, "boot.elf")], capture_output=True,
                             text=True, timeout=60).stdout
        boot_names = {line.split()[-1] for line in out.splitlines() if line.split()}
    began = time.time()
    with work_folder() as work:
        # The snapshot: the flash boot's first steps, then save-state.
        run(work, "snapshot-made", [], STEPS[:SPLIT] + [(f"save-state {work}/mid.state", None, None)])
        START_ARGS["snapshot"] = ["--load-state", f"{work}/mid.state"]
        with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
            for done in concurrent.futures.as_completed(
                    [pool.submit(one_run, work, start, i) for start in START_ARGS for i in INSTRUMENTS]):
                done.result()
        for start in START_ARGS:
            check_instruments(work, start, boot_names)
        # From the snapshot, the rest of the flash boot's run: its serial bytes and sound
        # continue what the run that saved the snapshot put out, and its count is the whole run's.
        for ext in ("serial",):
            whole = open(f"{work}/flash-none.{ext}", "rb").read()
            joined = open(f"{work}/snapshot-made.{ext}", "rb").read() + open(f"{work}/snapshot-none.{ext}", "rb").read()
            if whole != joined:
                fail("the serial bytes before the snapshot and from it are not the flash boot's")
        if frames(f"{work}/flash-none.wav") != frames(f"{work}/snapshot-made.wav") + frames(f"{work}/snapshot-none.wav"):
            fail("the sound before the snapshot and from it is not the flash boot's")
        same_count(work, "flash-stats", "snapshot-stats", ["instructions", "cycles", "virtual_seconds", "serial_tx_bytes",
                                                           "serial_rx_bytes", "rtc", "irq", "iis"])
    print(f"{len(START_ARGS)} starts x {len(INSTRUMENTS)} instruments and the replays: the same run, "
          f"the instruments agreeing ({time.time() - began:.1f} s)")


main()
