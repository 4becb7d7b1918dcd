#!/usr/bin/env python3
"""Every script and command example of the README and the manuals in docs/ runs, so that what
they show cannot drift from what the emulator does. The examples are taken from the markdown
itself, each code block (fenced or indented), and told apart by their look: a block of script
commands (those of the table in docs/scripts-and-tests.md) runs as a script and must pass; a
transcript of the control socket (-> requests, <- replies) is sent to a board and each reply
must be of the kind shown (a return, or an error of that class with that description up to its
first '; '); any other block is shell commands, run from a folder of their own with the build
as `build/` and the checkout's content/, firmware/ and a copy of python/ beside it, and must
succeed. An HTML comment on the lines before a block says what a block needs or why it does
not run, in the markdown for the reader to see too:
    <!-- example: not run: WHY -->       (a real board's, the whole suite's, one by hand)
    <!-- example: output -->             (what a command prints, a listing: nothing to run)
    <!-- example: saved as PATH -->      (the block is a file a later example uses)
    <!-- example: given NAME from PATH -->, <!-- example: given NAME, a picture -->
Blocks of one file run in order, in one folder.
Usage: doc_examples.py S3CEV40-EMU IMAGE-DIR SOURCE-DIR BUILD-DIR. Exit 77: skipped."""
import concurrent.futures
import glob
import json
import os
import re
import shutil
import socket
import struct
import subprocess
import sys
import zlib

from desk import Emulator, fail, work_folder

emu, image_dir, source, build = (os.path.abspath(a) for a in sys.argv[1:5])
elf = os.path.join(image_dir, "kiosk.elf")
DOCS = ["README.md"] + sorted(os.path.relpath(p, source) for p in glob.glob(os.path.join(source, "docs", "*.md")))
MARK = re.compile(r"^<!-- example: (.*) -->$")


def blocks(path):
    """(line, text, marks) of each code block of the markdown file, in order."""
    lines = open(os.path.join(source, path)).read().split("\n")
    found, marks, i = [], [], 0
    while i < len(lines):
        line = lines[i]
        mark = MARK.match(line.strip())
        if mark:
            marks.append(mark.group(1))
            i += 1
            continue
        if line.startswith("```"):
            end = i + 1
            while not lines[end].startswith("```"):
                end += 1
            found.append((i + 1, "\n".join(lines[i + 1:end]), marks, line[3:].strip()))
            marks, i = [], end + 1
            continue
        if line.startswith("    ") and (i == 0 or not lines[i - 1].strip()) and not in_list(lines, i):
            end = i
            while end < len(lines) and (lines[end].startswith("    ") or
                                        (not lines[end].strip() and end + 1 < len(lines) and lines[end + 1].startswith("    "))):
                end += 1
            found.append((i + 1, "\n".join(l[4:] for l in lines[i:end]), marks, ""))
            marks, i = [], end
            continue
        if line.strip():
            marks = []
        i += 1
    return found


def in_list(lines, i):
    """An indented paragraph that continues a list item is no code block."""
    j = i - 1
    while j >= 0 and not lines[j].strip():
        j -= 1
    return j >= 0 and re.match(r"^\s*([-*]|\d+\.)\s", lines[j]) is not None


def script_commands():
    """The script's commands, from the first column of the commands' table of the manual."""
    text = open(os.path.join(source, "docs", "scripts-and-tests.md")).read()
    return {m.group(1) for m in re.finditer(r"^\| `([a-z-]+)[ `]", text, re.M)}


COMMANDS = script_commands()


def kind_of(text, language):
    meaningful = [l for l in text.split("\n") if l.strip() and not l.strip().startswith("#")]
    if language:
        return language
    if meaningful and all(l.startswith(("<- ", "-> ")) for l in meaningful):
        return "transcript"
    if meaningful and all(l.split()[0] in COMMANDS for l in meaningful):
        return "script"
    return "shell"


def a_picture(path):
    """A small grey gradient as a PNG file (the wallpaper tool reads a file by its contents)."""
    width, height = 64, 48
    rows = b"".join(b"\0" + bytes((x * 4 + y) % 256 for x in range(width)) for y in range(height))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)) + \
        chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
    open(path, "wb").write(png)


def manifest(path):
    """The build's manifest, its files named from the folder of the examples (a manifest names
    its files from its own folder)."""
    with open(os.path.join(image_dir, "manifest.txt")) as f, open(path, "w") as out:
        for line in f:
            words = line.split()
            out.write(f"{words[0]} build/image/{words[1]}\n" if len(words) == 2 and not line.startswith("#") else line)


def sandbox(folder):
    os.symlink(build, os.path.join(folder, "build"))
    for name in ("content", "firmware", "tools", "bench"):
        os.symlink(os.path.join(source, name), os.path.join(folder, name))
    shutil.copytree(os.path.join(source, "python"), os.path.join(folder, "python"),
                    ignore=shutil.ignore_patterns("*.egg-info", "build", "__pycache__"))
    os.makedirs(os.path.join(folder, "home"))


def environment(folder):
    env = dict(os.environ, HOME=os.path.join(folder, "home"), XDG_STATE_HOME=os.path.join(folder, "home", "state"),
               PYTHONDONTWRITEBYTECODE="1")
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"):
        env.pop(name, None)
    return env


def run_shell(folder, where, text):
    # `make` as in the checkout's folder, with this build.
    prelude = f'set -e\nmake() {{ command make -C "{source}" BUILD="{build}" JOBS=2 "$@"; }}\n'
    done = subprocess.run(["bash", "-c", prelude + text], cwd=folder, env=environment(folder), stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, timeout=300)
    if done.returncode != 0:
        fail(f"{where}: the example failed (status {done.returncode}):\n{text}\n--- its output\n"
             f"{done.stdout[-4000:]}{done.stderr[-4000:]}")


def run_script(folder, where, text, number):
    path = os.path.join(folder, f"example-{number}.script")
    open(path, "w").write(text + "\n")
    done = subprocess.run([emu, "--headless", "--rtc", "2024-01-01T10:00:00", "--rtc-state", "none", "--serial",
                           "file:/dev/null", "--script", path, elf], cwd=folder, env=environment(folder),
                          capture_output=True, text=True, timeout=300)
    if done.returncode != 0:
        fail(f"{where}: the script failed (status {done.returncode}):\n{text}\n--- the emulator\n{done.stderr[-4000:]}")


def run_transcript(folder, where, text):
    """The requests (->) to a board, each reply of the kind the transcript shows (<-)."""
    board = Emulator(emu, ["--headless", "--rtc", "2024-01-01T10:00:00", "--rtc-state", "none", "--serial",
                           "file:/dev/null", "--control", "0", elf], os.path.join(folder, "transcript.err"), cwd=folder)
    try:
        sock = socket.create_connection(("127.0.0.1", board.port()), timeout=120)
        replies = sock.makefile("rb")
        lines = [l for l in text.split("\n") if l.startswith(("<- ", "-> "))]
        for n, line in enumerate(lines):
            shown = line[3:].replace("[...]", "[]").replace("...", "")
            if line.startswith("-> "):
                sock.sendall(line[3:].encode() + b"\r\n")
                continue
            try:
                expected = json.loads(shown)
            except json.JSONDecodeError:
                fail(f"{where}: the transcript's line is no JSON: {line}")
            if "event" in expected:
                continue  # events come as the board sends them, between a request and its reply
            while True:
                got = json.loads(replies.readline() or b"null")
                if got is None:
                    fail(f"{where}: the control socket closed before it answered {line}", [board.log])
                if "event" not in got:
                    break
            for key in ("QMP", "return", "error"):
                if (key in expected) != (key in got):
                    fail(f"{where}: the transcript shows {line}, the board answered {got}", [board.log])
            if "error" in expected:
                want, have = expected["error"], got["error"]
                if want["class"] != have["class"] or have["desc"].split("; ")[0] != want["desc"].split("; ")[0]:
                    fail(f"{where}: the transcript shows the error {want}, the board answered {have}", [board.log])
            elif "return" in expected and expected["return"] and expected["return"] != got["return"]:
                fail(f"{where}: the transcript shows {expected['return']}, the board returned {got['return']}")
            if "id" in expected and expected["id"] != got.get("id"):
                fail(f"{where}: the reply's id is {got.get('id')}, the transcript shows {expected['id']}")
        sock.close()
    finally:
        board.kill()


def run_document(path):
    ran, left = 0, []
    with work_folder() as folder:
        sandbox(folder)
        for number, (line, text, marks, language) in enumerate(blocks(path)):
            where = f"{path}:{line}"
            reasons = [m for m in marks if m.startswith("not run") or m == "output"]
            if reasons:
                left.append(f"{where} ({reasons[0]})")
                continue
            saved = next((m[len("saved as "):] for m in marks if m.startswith("saved as ")), None)
            for mark in marks:
                given = re.match(r"^given (\S+?)(?: from (\S+)|, (a picture|the build's manifest))$", mark)
                if given and given.group(2):
                    shutil.copy(os.path.join(folder, given.group(2)), os.path.join(folder, given.group(1)))
                elif given and given.group(3) == "a picture":
                    a_picture(os.path.join(folder, given.group(1)))
                elif given:
                    manifest(os.path.join(folder, given.group(1)))
                elif not mark.startswith("saved as "):
                    fail(f"{where}: a mark the examples' runner does not know: <!-- example: {mark} -->")
            if saved:
                os.makedirs(os.path.dirname(os.path.join(folder, saved)) or folder, exist_ok=True)
                open(os.path.join(folder, saved), "w").write(text + "\n")
                continue
            kind = kind_of(text, language)
            if kind == "script":
                run_script(folder, where, text, number)
            elif kind == "transcript":
                run_transcript(folder, where, text)
            elif kind == "shell":
                run_shell(folder, where, text)
            else:
                fail(f"{where}: a block of {kind} that is neither run nor saved: mark it (<!-- example: ... -->)")
            ran += 1
    return path, ran, left


if not shutil.which("bash"):
    print("SKIP: bash is not installed")
    sys.exit(77)
with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
    results = list(pool.map(run_document, DOCS))
for path, ran, left in results:
    print(f"{path}: {ran} examples ran" + (f"; not run: {', '.join(left)}" if left else ""))
