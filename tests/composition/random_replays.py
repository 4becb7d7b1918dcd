#!/usr/bin/env python3
"""Recordings replay to their runs, whatever the script: random scripts (seeded, so that a
failure is repeated with its seed) that use every script command, in a random order and with
random arguments, run from the flash boot with --record, --trace and --stats; each recording,
replayed as its first lines say, gives the run's serial bytes, last screen, sound and
statistics. A script may stop at an expectation that does not hold, or the board at what a
random register or memory write did to it: the recording holds the run up to there all the
same. DESK_SEEDS="1 2 3" chooses the seeds.
Usage: random_replays.py S3CEV40-EMU IMAGE-DIR. Exit 77: skipped."""
import concurrent.futures
import json
import os
import random
import shlex
import shutil
import subprocess
import sys
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "desk"))
from desk import Emulator, fail, work_folder  # noqa: E402

emu, image_dir = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
elf = os.path.join(image_dir, "kiosk.elf")
SEEDS = [int(s) for s in os.environ.get("DESK_SEEDS", "1 2 3 4 5 6 7 8 9 10").split()]
KEYS = "0123456789ABCDEF"
if not shutil.which("arm-none-eabi-nm"):
    print("SKIP: arm-none-eabi-nm is not installed (scripts/bootstrap installs it)")
    sys.exit(77)
# The frame buffer, as the image places it: a poke there shows on the last screen.
SYMBOLS = subprocess.run(["arm-none-eabi-nm", elf], capture_output=True, text=True, timeout=60).stdout.split()
FRAME_BUFFER = int(SYMBOLS[SYMBOLS.index("_lcdbuffer_start") - 2], 16)
FRAME_BYTES = 320 * 240 // 2


def duration(rnd, low_ms, high_ms):
    return f"{rnd.randint(low_ms, high_ms)}ms"


def script_of(seed, work):
    """A script with every command at least once; `at` and a clock's next carry only where the
    time so far is known to be under a bound, a forced exception and register writes late (the
    kiosk does not outlive them)."""
    rnd = random.Random(seed)
    commands = ["wait", "type", "expect", "press", "hold", "release", "bounce", "screenshot", "reset", "save-state",
                "at", "chatter", "clock", "drop-typed", "poke", "expect-screen", "screen-text", "expect-spoken",
                "trace", "until-quiet"]
    commands += rnd.choices(["wait", "press", "type", "bounce", "chatter", "poke", "hold", "release"], k=8)
    rnd.shuffle(commands)
    commands += ["set-register", "exception", "quit"]
    lines, bound, bounded = [], 0.0, True  # an upper bound of the virtual time so far, while there is one
    held = set()  # a key is held once, released once held; a reset's fresh board holds none
    free = lambda: rnd.choice([k for k in KEYS if k not in held])  # noqa: E731
    for c in commands:
        if c == "release" and not held:
            c = "hold"
        if c == "wait":
            ms = rnd.randint(10, 2500)
            lines.append(f"wait {ms}ms")
            bound += ms / 1000
        elif c == "type":
            text = "".join(rnd.choice("0123456789abc\r\n") for _ in range(rnd.randint(1, 6)))
            lines.append("type " + json.dumps(text))
        elif c == "expect":
            lines.append('expect "ViRo" within 6s')
            bound += 6
        elif c == "press":
            ms = rnd.randint(20, 300)
            lines.append(f"press {free()} {ms}ms")
            bound += ms / 1000
        elif c == "hold":
            key = free()
            held.add(key)
            lines.append(f"hold {key}")
        elif c == "release":
            key = rnd.choice(sorted(held))
            held.discard(key)
            lines.append(f"release {key}")
        elif c in ("bounce", "chatter"):
            ms = rnd.randint(1, 8)
            lines.append(f"{c} {free()} {ms}ms")
            bound += ms / 1000 if c == "bounce" else 0
        elif c == "screenshot":
            lines.append(f"screenshot {work}/shot-{seed}-{len(lines)}.png")
        elif c == "reset":
            lines.append("reset")
            held.clear()
        elif c == "save-state":
            lines.append(f"save-state {work}/state-{seed}.state")
        elif c == "at":
            if bounded:
                bound += rnd.uniform(0.01, 2)
                lines.append(f"at {bound:.6f}s")
        elif c == "clock":
            date = f"20{rnd.randint(10, 40)}-{rnd.randint(1, 12):02d}-{rnd.randint(1, 28):02d}T" \
                   f"{rnd.randint(0, 23):02d}:{rnd.randint(0, 59):02d}:{rnd.randint(0, 59):02d}"
            carry = f" {bound + rnd.uniform(0.001, 0.9):.6f}s" if bounded and rnd.random() < 0.5 else ""
            lines.append(f"clock {date}{carry}")
        elif c == "drop-typed":
            lines.append("drop-typed")
        elif c == "poke":
            n = rnd.randint(1, 8)
            address = FRAME_BUFFER + rnd.randrange(FRAME_BYTES - n)
            lines.append(f"poke 0x{address:08X} " + "".join(f"{rnd.randrange(256):02X}" for _ in range(n)))
        elif c == "expect-screen":
            lines.append('expect-screen "MUSEO VIRO" double within 8s')
            bound += 8
        elif c == "screen-text":
            lines.append("screen-text 20,0,10 double")
        elif c == "expect-spoken":
            lines.append('expect-spoken "Bienvenido" within 20s')
            bound += 20
        elif c == "trace":
            lines.append(f"trace {rnd.choice(['on', 'off'])}")
        elif c == "until-quiet":
            lines.append(f"until-quiet {duration(rnd, 50, 400)}")
            bounded = False  # until the firmware has said what it was saying, however long
        elif c == "set-register":
            register = rnd.choice([f"r{n}" for n in range(13)] + ["sp", "lr", "pc", "cpsr"])
            value = rnd.choice([0x13, 0x10, 0x1F, 0x1A, rnd.randrange(1 << 32)]) if register == "cpsr" else rnd.randrange(1 << 32)
            lines.append(f"wait {duration(rnd, 10, 500)}")
            lines.append(f"set-register {register} 0x{value:08X}")
            lines.append(f"wait {duration(rnd, 10, 500)}")
        elif c == "exception":
            lines.append(f"exception {rnd.choice(['undef', 'swi', 'pabort', 'dabort', 'fiq'])}")
            lines.append(f"wait {duration(rnd, 10, 800)}")
        elif c == "quit":
            lines.append("quit")
    return lines


def outputs(work, name):
    return ["--serial", f"file:{work}/{name}.serial", "--screenshot", f"{work}/{name}.png", "--audio-out",
            f"{work}/{name}.wav", "--stats", f"{work}/{name}.json"]


def run(work, name, args):
    board = Emulator(emu, args + outputs(work, name) + [elf], f"{work}/{name}.err", cwd=work)
    return board.wait(300)


def replayed(work, seed):
    lines = script_of(seed, work)
    with open(f"{work}/run-{seed}.script", "w") as f:
        f.write("\n".join(lines) + "\n")
    status = run(work, f"run-{seed}", ["--headless", "--rtc", "2024-01-01T10:00:00", "--rtc-state", "none",
                                       "--trace", f"{work}/run-{seed}.trace", "--trace-devices", "intc",
                                       "--record", f"{work}/run-{seed}.rec", "--script", f"{work}/run-{seed}.script"])
    if status not in (0, 1, 3):
        fail(f"seed {seed}: the script was refused (status {status})", [f"{work}/run-{seed}.err", f"{work}/run-{seed}.script"])
    heading = next(line for line in open(f"{work}/run-{seed}.rec") if "--script" in line)
    replay = run(work, f"replay-{seed}", shlex.split(heading)[2:-1])
    if replay != (3 if status == 3 else 0):
        fail(f"seed {seed}: the replay ended with status {replay}, the run with {status}",
             [f"{work}/replay-{seed}.err", f"{work}/run-{seed}.err"])
    for ext, what in (("serial", "serial bytes"), ("png", "last screen")):
        if open(f"{work}/run-{seed}.{ext}", "rb").read() != open(f"{work}/replay-{seed}.{ext}", "rb").read():
            fail(f"seed {seed}: the replay's {what} differ from the run's", [f"{work}/run-{seed}.script"])
    frames = []
    for name in (f"run-{seed}", f"replay-{seed}"):
        with wave.open(f"{work}/{name}.wav") as w:
            frames.append(w.readframes(w.getnframes()))
    if frames[0] != frames[1]:
        fail(f"seed {seed}: the replay's sound differs from the run's", [f"{work}/run-{seed}.script"])
    a, b = (json.load(open(f"{work}/{n}-{seed}.json")) for n in ("run", "replay"))
    differ = [k for k in a if k not in ("idle_skipped_instructions", "run") and a[k] != b.get(k)]
    if differ:
        fail(f"seed {seed}: the replay's statistics differ from the run's: " +
             ", ".join(f"{k} {b.get(k)} / {a[k]}" for k in differ), [f"{work}/run-{seed}.script"])
    ran = sum(1 for line in open(f"{work}/run-{seed}.rec") if not line.startswith("#"))
    return f"seed {seed}: {len(lines)} lines, status {status}, {ran} recorded lines replayed alike"


with work_folder() as work:
    with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
        for report in pool.map(lambda seed: replayed(work, seed), SEEDS):
            print(report)
print(f"random scripts of every command: {len(SEEDS)} recordings replayed to their runs")
