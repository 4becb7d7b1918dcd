"""A Board: the emulator started headless with a control socket, and its commands as methods."""

import base64
import collections
import json
import os
import shutil
import socket
import subprocess
import tempfile
import time
import weakref

from .errors import BadCommand, EmulatorExited, error_of

TextRun = collections.namedtuple("TextRun", "x y double text")
TextRun.__doc__ = "A line of text on the screen: its first cell's top-left pixel, its size, its characters."
Unit = collections.namedtuple("Unit", "name number")
Unit.__doc__ = "A recording of the syllable bank, as `say --ids` names it: ('ma', 59)."

# A run of the board starts from this date and time unless told otherwise, so that a test's
# clock, and with it the run, is the same every time.
DEFAULT_RTC = "2024-01-01T10:00:00"


def find_emulator(emulator=None):
    """The emulator program to run: `emulator`, else $S3CEV40_EMU, else s3cev40-emu on PATH."""
    found = emulator or os.environ.get("S3CEV40_EMU") or shutil.which("s3cev40-emu")
    if not found:
        raise EmulatorExited("no emulator: build it (make), then name build/bin/s3cev40-emu with "
                             "S3CEV40_EMU, --s3cev40-emu or Board(emulator=...), or put it on PATH")
    if not os.access(found, os.X_OK):
        raise EmulatorExited(f"{found}: not an executable emulator (build it with make)")
    return found


def _key(key):
    if isinstance(key, int) and 0 <= key <= 15:
        return f"{key:X}"
    return str(key)


def _stop(process, directory):
    """Ends the emulator if it is still running and removes its folder."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    shutil.rmtree(directory, ignore_errors=True)


class Board:
    """The kiosk on an emulated S3CEV40 board, from power-on.

    emulator: the s3cev40-emu program (see find_emulator); image: the board image (the
    emulator's default, build/image/kiosk.elf beside it, when None); rtc: the real-time
    clock's date and time at power-on (None: the host's, not kept anywhere); options: more
    command-line options for the emulator; timeout: the longest a command may take, in wall
    seconds.
    """

    def __init__(self, emulator=None, image=None, rtc=DEFAULT_RTC, options=(), timeout=300):
        self._directory = tempfile.mkdtemp(prefix="s3cev40-")
        self.serial_file = os.path.join(self._directory, "serial.txt")
        self.log_file = os.path.join(self._directory, "emulator.log")
        address = os.path.join(self._directory, "control")
        command = [find_emulator(emulator), "--headless", "--control", "unix:" + address,
                   "--serial", "file:" + self.serial_file]
        command += ["--rtc", rtc] if rtc else ["--rtc-state", "none"]
        command += list(options)
        if image:
            command.append(os.fspath(image))
        with open(self.log_file, "wb") as log:
            self._process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        self._finalizer = weakref.finalize(self, _stop, self._process, self._directory)
        self._socket = None
        try:
            self._connect(address, timeout)
        except BaseException:
            self._finalizer()
            raise

    def _connect(self, address, timeout):
        deadline = time.monotonic() + 30
        while True:
            if self._process.poll() is not None:
                raise EmulatorExited(f"the emulator did not start (exit status {self._process.returncode}):\n{self.log()}")
            try:
                connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                connection.connect(address)
                break
            except OSError:
                connection.close()
                if time.monotonic() > deadline:
                    raise EmulatorExited(f"the emulator opened no control socket within 30 s:\n{self.log()}")
                time.sleep(0.02)
        connection.settimeout(timeout)
        self._socket = connection
        self._replies = connection.makefile("rb")
        greeting = self._read()
        if "s3cev40" not in greeting:
            raise EmulatorExited(f"the control socket did not greet as the emulator does: {greeting}")
        self.commands = greeting["s3cev40"]["commands"]

    # The protocol: one JSON object a line each way.
    def _read(self):
        try:
            line = self._replies.readline()
        except socket.timeout:
            raise EmulatorExited("the emulator did not answer in time (raise Board(timeout=...) for longer runs)") from None
        if not line:
            status = self._process.wait(timeout=10)
            raise EmulatorExited(f"the emulator ended (exit status {status}):\n{self.log()}")
        return json.loads(line)

    def execute(self, command, **arguments):
        """Runs an emulator command by its name ("until-quiet") and returns what it returns."""
        if self._socket is None:
            raise EmulatorExited("the board is closed")
        request = {"execute": command, "arguments": {k: v for k, v in arguments.items() if v is not None}}
        try:
            self._socket.sendall((json.dumps(request) + "\n").encode())
        except OSError as e:
            raise EmulatorExited(f"the emulator is not there any more ({e}):\n{self.log()}") from None
        reply = self._read()
        if "error" in reply:
            raise error_of(reply["error"])
        return reply["return"]

    # The keypad.
    def press(self, key, hold=None):
        """Key down for `hold` (default 120 ms) while the board runs, then up: "0"-"9", "A"-"F" or 0-15."""
        self.execute("press", key=_key(key), hold=hold)

    def hold(self, key):
        self.execute("hold", key=_key(key))

    def release(self, key):
        self.execute("release", key=_key(key))

    def bounce(self, key, duration):
        """The key's contact chatters for `duration` and ends open."""
        self.execute("bounce", key=_key(key), duration=duration)

    # The serial console (ISO 8859-1: each character of a text is the byte of its number).
    def type(self, text):
        """Bytes into UART0's receiver, at the line rate; end a line with "\\n"."""
        self.execute("type", text=text)

    def expect_serial(self, text, within=None):
        """Runs until `text` comes on the serial line after the previous match (default within 10 s)."""
        self.execute("expect", text=text, within=within)

    def serial(self, since=0):
        """What the board sent on the serial line, from character `since` on (len() of an earlier result)."""
        return self.execute("query-serial", since=since)["text"]

    # The screen.
    def expect_screen(self, text, at=None, double=False, within=None):
        """Runs until the screen shows `text` in the kiosk's font (default within 10 s): at (x, y)
        when given, else anywhere; at double size if `double`."""
        self.execute("expect-screen", text=text, at=list(at) if at is not None else None,
                     double=double or None, within=within)

    def screen_text(self, x, y, count, double=False):
        """The `count` cells from (x, y): ' ' a blank cell, '\u2592' one that shows no glyph."""
        return self.execute("screen-text", at=[x, y], count=count, double=double or None)["text"]

    def screen(self):
        """Every line of text on the screen, top to bottom, as TextRun(x, y, double, text)."""
        return [TextRun(r["x"], r["y"], r["double"], r["text"]) for r in self.execute("query-screen")["text"]]

    def screenshot(self, path=None):
        """The panel's picture as PNG bytes (320x240, 8-bit grey), written to `path` too if given."""
        png = base64.b64decode(self.execute("screenshot")["png"])
        if path is not None:
            with open(path, "wb") as out:
                out.write(png)
        return png

    # The sound.
    def until_quiet(self, quiet=None):
        """Runs until the firmware has fed the sound interface nothing for `quiet` (default 300 ms)."""
        self.execute("until-quiet", duration=quiet)

    def units_spoken(self, since=0):
        """The recordings played so far, from the `since`-th on, as Unit(name, number)."""
        return [Unit(u["name"], u["number"]) for u in self.execute("query-units", since=since)["units"]]

    def expect_spoken(self, text, within=None):
        """Runs until the units the kiosk speaks for `text` have been played since the previous
        match (default within 60 s)."""
        self.execute("expect-spoken", text=text, within=within)

    # The board.
    def wait(self, duration):
        """Runs the board for `duration` of virtual time ("1.5s", "250ms", or seconds)."""
        self.execute("wait", duration=duration)

    def reset(self):
        """The reset button: the kiosk starts again; the clock keeps its time."""
        self.execute("reset")

    def save_state(self, path):
        """A snapshot of the whole board now, in the file `path`: Board(options=["--load-state",
        path]) goes on from it as this board goes on, given the same commands."""
        self.execute("save-state", file=os.fspath(path))

    def trace(self, on):
        """Pauses (False) or takes up again (True) the trace of an emulator started with --trace FILE."""
        self.execute("trace", state="on" if on else "off")

    def exception(self, kind):
        """The processor takes "undef", "swi", "pabort", "dabort" or "fiq" at the next instruction."""
        self.execute("exception", kind=kind)

    def register(self, name):
        """The peripheral register `name` ("IISCON", "ULCON0"), read without side effects: a dict
        with its "name", "block", "address", "value" (None if it is write-only) and "fields" (each
        field's name to its value)."""
        return self.execute("register", name=name)

    def stats(self):
        """The run's statistics, as --stats writes them."""
        return self.execute("query-stats")

    @property
    def time(self):
        """Virtual time since power-on, in seconds."""
        return self.execute("query-status")["virtual_seconds"]

    def log(self):
        """What the emulator wrote on its standard error."""
        try:
            with open(self.log_file, encoding="utf-8", errors="replace") as log:
                return log.read()
        except OSError:
            return ""

    def close(self):
        """Ends the run (the emulator writes its outputs) and removes the board's files."""
        if self._socket is not None:
            try:
                self.execute("quit")
                self._process.wait(timeout=30)
            except (EmulatorExited, BadCommand, OSError, subprocess.TimeoutExpired):
                pass
            finally:
                self._replies.close()
                self._socket.close()
                self._socket = None
        self._finalizer()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
