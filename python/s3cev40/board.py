"""A Board: the emulator started headless with a control socket, and its commands as methods.

The socket speaks QEMU's machine protocol: a greeting, the capabilities negotiated, then one
JSON request at a time, its reply, and the board's events before it as they happen."""

import base64
import collections
import itertools
import json
import os
import re
import shutil
import socket
import subprocess
import tempfile
import time
import weakref

from .errors import BadCommand, Cancelled, CommandFailed, EmulatorExited, error_of

TextRun = collections.namedtuple("TextRun", "x y double text")
TextRun.__doc__ = "A line of text on the screen: its first cell's top-left pixel, its size, its characters."
Unit = collections.namedtuple("Unit", "name number")
Unit.__doc__ = "A recording of the syllable bank, as `say --ids` names it: ('ma', 59)."
Event = collections.namedtuple("Event", "name data time")
Event.__doc__ = ("An event of the board: its name ('SERIAL', 'SCREEN_CHANGED', ...), its data (a dict) "
                 "and the virtual time it happened at, in seconds.")

# A run of the board starts from this date and time unless told otherwise, so that a test's
# clock, and with it the run, is the same every time.
DEFAULT_RTC = "2024-01-01T10:00:00"
STARTS = ("flash", "direct", "snapshot")
# Events kept for events() and wait_for(), the oldest dropped first: a long run sends many.
KEPT_EVENTS = 100_000

_UNITS = {"h": 3600.0, "m": 60.0, "s": 1.0, "ms": 1e-3, "us": 1e-6}


def seconds(duration):
    """A duration as the emulator takes one ("1.5s", "250ms", "2m", or a number of seconds), in seconds."""
    if isinstance(duration, (int, float)):
        return float(duration)
    found = re.fullmatch(r"\s*([0-9]*\.?[0-9]+)\s*(h|ms|us|m|s)?\s*", str(duration))
    if not found:
        raise BadCommand(f"'{duration}' is no duration: give seconds, or a number with h, m, s, ms or us")
    return float(found.group(1)) * _UNITS[found.group(2) or "s"]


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


def _start_options(start, snapshot):
    if start not in (None,) + STARTS:
        raise BadCommand(f"start={start!r}: a board starts from 'flash' (the boot program, as a real board), "
                         "'direct' (at main) or 'snapshot' (with snapshot=FILE)")
    if (start == "snapshot") != (snapshot is not None):
        raise BadCommand("a start from a snapshot names it: start='snapshot', snapshot=FILE")
    if start == "direct":
        return ["--direct"]
    if start == "snapshot":
        return ["--load-state", os.fspath(snapshot)]
    return []


class Board:
    """The kiosk on an emulated S3CEV40 board.

    emulator: the s3cev40-emu program (see find_emulator); image: the board image (the
    emulator's default, build/image/kiosk.elf beside it, when None); start: None or 'flash'
    (the flash boot where flash.bin lies beside the image), 'direct' (at main, the host loading
    what the boot program would) or 'snapshot' (from the file `snapshot`); rtc: the real-time
    clock's date and time at power-on (None: the host's, not kept anywhere); cpi: processor
    cycles per instruction; options: more command-line options for the emulator; timeout: the
    longest a command may take, in wall seconds (it is cancelled then).
    """

    def __init__(self, emulator=None, image=None, rtc=DEFAULT_RTC, options=(), timeout=300, start=None,
                 snapshot=None, cpi=None):
        start_options = _start_options(start, snapshot)
        if start == "flash" and image and not os.path.exists(os.path.join(os.path.dirname(os.fspath(image)), "flash.bin")):
            raise BadCommand(f"start='flash' boots flash.bin beside the image, and {os.fspath(image)} has none")
        self._directory = tempfile.mkdtemp(prefix="s3cev40-")
        self.serial_file = os.path.join(self._directory, "serial.txt")
        self.log_file = os.path.join(self._directory, "emulator.log")
        self.timeout = timeout
        address = os.path.join(self._directory, "control")
        command = [find_emulator(emulator), "--headless", "--control", "unix:" + address,
                   "--serial", "file:" + self.serial_file]
        command += ["--rtc", rtc] if rtc else ["--rtc-state", "none"]
        command += start_options + (["--cpi", str(cpi)] if cpi is not None else []) + list(options)
        if image:
            command.append(os.fspath(image))
        self.command = command
        with open(self.log_file, "wb") as log:
            self._process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        self._finalizer = weakref.finalize(self, _stop, self._process, self._directory)
        self._socket = None
        self._events = collections.deque(maxlen=KEPT_EVENTS)
        self._ids = itertools.count(1)
        try:
            self._connect(address)
        except BaseException:
            self._finalizer()
            raise

    def _connect(self, address):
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
        connection.settimeout(self.timeout)
        self._socket = connection
        self._replies = connection.makefile("rb")
        greeting = self._read()
        if "QMP" not in greeting:
            raise EmulatorExited(f"the control socket did not greet as QEMU's machine protocol does: {greeting}")
        self.version = greeting["QMP"]["version"]
        self.execute("qmp_capabilities", enable=["oob"])
        self.commands = [command["name"] for command in self.execute("query-commands")]

    # The protocol: one JSON object a line each way, events among the replies.
    def _read(self):
        try:
            line = self._replies.readline()
        except socket.timeout:
            return None
        if not line:
            status = self._process.wait(timeout=10)
            raise EmulatorExited(f"the emulator ended (exit status {status}):\n{self.log()}")
        return json.loads(line)

    def _send(self, message):
        try:
            self._socket.sendall((json.dumps(message) + "\n").encode())
        except OSError as e:
            raise EmulatorExited(f"the emulator is not there any more ({e}):\n{self.log()}") from None

    def _reply(self, request_id):
        cancelled = False
        while True:
            message = self._read()
            if message is None:
                if cancelled:
                    raise EmulatorExited(f"the emulator answered nothing after the command was cancelled:\n{self.log()}")
                # It outlasted the timeout: cancel it, and say so.
                self.cancel()
                cancelled = True
                continue
            if "event" in message:
                data = message.get("data", {})
                self._events.append(Event(message["event"], data, data.get("virtual_seconds")))
            elif message.get("id") == request_id:
                if cancelled and message.get("error", {}).get("class") == "Cancelled":
                    raise Cancelled(f"the command took longer than {self.timeout} s of wall time and was cancelled "
                                    "(raise Board(timeout=...) for longer runs)", "Cancelled")
                return message

    def execute(self, command, **arguments):
        """Runs an emulator command by its name ("until-quiet") and returns what it returns."""
        if self._socket is None:
            raise EmulatorExited("the board is closed")
        request_id = next(self._ids)
        self._send({"execute": command, "arguments": {k: v for k, v in arguments.items() if v is not None},
                    "id": request_id})
        reply = self._reply(request_id)
        if "error" in reply:
            raise error_of(reply["error"])
        return reply["return"]

    def cancel(self):
        """Ends the command running now (from another thread), where the board is: it raises Cancelled."""
        self._send({"exec-oob": "cancel", "id": "cancel"})

    # Events.
    def events(self, name=None):
        """The events received so far and not yet taken, oldest first (those named `name` only), as
        an iterator that takes each one it yields."""
        while True:
            found = next((e for e in self._events if name is None or e.name == name), None)
            if found is None:
                return
            self._events.remove(found)
            yield found

    def wait_for(self, event, within="10s", where=None):
        """Runs the board until it sends `event` (and `where(event)` holds, if given) and returns it as
        an Event; raises CommandFailed if none comes within `within` of virtual time. An event that came
        earlier and was not taken counts."""
        for found in list(self._events):
            if found.name == event and (where is None or where(found)):
                self._events.remove(found)
                return found
        limit = seconds(within)
        start = self.time
        while True:
            left = limit - (self.time - start)
            if left <= 0:
                break
            reply = self.execute("wait-event", event=event, within=f"{left:.9f}s")["event"]
            data = reply["data"]
            found = Event(reply["event"], data, data.get("virtual_seconds"))
            if where is None or where(found):
                # It came as an event too, before the reply: it is taken here.
                try:
                    self._events.remove(found)
                except ValueError:
                    pass
                return found
        raise CommandFailed(f"no {event} event{' that matched' if where else ''} came within {within}", "CommandFailed")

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

    def chatter(self, key, duration):
        """As bounce, but the command returns at once: the chatter goes on as the board runs."""
        self.execute("chatter", key=_key(key), duration=duration)

    # The serial console (ISO 8859-1: each character of a text is the byte of its number).
    def type(self, text):
        """Bytes into UART0's receiver, at the line rate; end a line with "\\n"."""
        self.execute("type", text=text)

    def drop_typed(self):
        """The bytes typed that UART0 has not taken in yet are dropped."""
        self.execute("drop-typed")

    def expect_serial(self, text, within=None):
        """Runs until `text` comes on the serial line after the previous match (default within 10 s)."""
        self.execute("expect", text=text, within=within)

    def expect_no_serial(self, during="2s"):
        """Runs for `during` and fails (CommandFailed, showing what came) if anything comes on the serial line."""
        self.execute("expect-no-serial", **{"for": during})

    def serial(self, since=0):
        """What the board sent on the serial line, from character `since` on (len() of an earlier result)."""
        return self.execute("query-serial", since=since)["text"]

    # The screen.
    def expect_screen(self, text, at=None, double=False, within=None):
        """Runs until the screen shows `text` in the kiosk's font (default within 10 s): at (x, y)
        when given, else anywhere; at double size if `double`."""
        self.execute("expect-screen", text=text, at=list(at) if at is not None else None,
                     double=double or None, within=within)

    def expect_not_screen(self, text, at=None, double=False, during=None):
        """Fails if the screen shows `text` now or, with `during`, at any look while the board runs that long."""
        self.execute("expect-not-screen", text=text, at=list(at) if at is not None else None,
                     double=double or None, **{"for": during})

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

    def at(self, when):
        """Runs the board until virtual time `when`."""
        self.execute("at", time=when)

    def clock(self, date_time=None, next_carry=None):
        """The real-time clock's date and time ("2024-01-01T10:00:05"), after setting it to `date_time`
        if given (its seconds next carrying at the virtual time `next_carry`, if given)."""
        if date_time is not None:
            self.execute("clock", **{"date-time": date_time, "next-carry": next_carry})
        return self.execute("query-status")["rtc"]

    def reset(self):
        """The reset button: the kiosk starts again; the clock keeps its time."""
        self.execute("reset")

    def save_state(self, path):
        """A snapshot of the whole board now, in the file `path`: Board(start='snapshot', snapshot=path)
        goes on from it as this board goes on, given the same commands."""
        self.execute("save-state", file=os.fspath(path))

    def load_state(self, path):
        """The board goes on from the snapshot in `path` (of the same image and memory images)."""
        self.execute("load-state", file=os.fspath(path))

    def trace(self, on):
        """Pauses (False) or takes up again (True) the trace of an emulator started with --trace FILE."""
        self.execute("trace", state="on" if on else "off")

    def exception(self, kind):
        """The processor takes "undef", "swi", "pabort", "dabort" or "fiq" at the next instruction."""
        self.execute("exception", kind=kind)

    def poke(self, address, data):
        """The debugger's write of the bytes `data` at `address`."""
        self.execute("poke", address=hex(address) if isinstance(address, int) else address, bytes=bytes(data).hex())

    def set_register(self, name, value):
        """The debugger's write of a processor register: "r0".."r12", "sp", "lr", "pc", "cpsr" or "spsr"."""
        self.execute("set-register", name=name, value=hex(value) if isinstance(value, int) else value)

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
