"""The common ground of the desk tests written in Python (the shell ones source desk.sh): a
folder of the test's own, skipping when a tool is missing, failing with the logs, emulators
started in the background with a log of their own, and the control socket. Every wait has a
bound and says what did not come."""
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time


def fail(why, logs=()):
    """The test fails: FAIL: WHY, then each log file's end."""
    print("FAIL:", why)
    for path in logs:
        if os.path.exists(path):
            print("---", os.path.basename(path))
            with open(path, errors="replace") as f:
                print(f.read()[-20000:])
    sys.exit(1)


def need(*tools):
    """The test is skipped (exit 77) unless every tool is on the PATH."""
    for tool in tools:
        if not shutil.which(tool):
            print(f"SKIP: {tool} is not installed (scripts/bootstrap installs it)")
            sys.exit(77)


def work_folder():
    """A folder of the test's own, removed when the test ends."""
    return tempfile.TemporaryDirectory(prefix="desk.")


def announced_port(err, seconds=60, proc=None):
    """Reads `err` (the emulator's standard error, a file opened "w+") until it names
    127.0.0.1:PORT; None if it has not within `seconds`, or the emulator `proc` ended first."""
    end = time.time() + seconds
    while time.time() < end:
        err.seek(0)
        text = err.read()
        if "127.0.0.1:" in text:
            return int(text.split("127.0.0.1:")[1].split()[0].strip("(),;:"))
        if proc is not None and proc.poll() is not None:
            return None
        time.sleep(0.1)
    return None


class Emulator:
    """An emulator started in the background, its standard error in a log of its own (made
    afresh, so that nothing of an earlier run is read from it)."""

    def __init__(self, program, args, log, **popen):
        self.log = log
        self.err = open(log, "w+")
        self.proc = subprocess.Popen([program] + list(args), stderr=self.err, **popen)

    def port(self, seconds=60):
        """The loopback port it announces (a debugger, a console, a control socket)."""
        port = announced_port(self.err, seconds, self.proc)
        if port is None:
            self.kill()
            fail(f"the emulator did not announce its port within {seconds}s", [self.log])
        return port

    def wait(self, seconds=300):
        """Its exit status, once it ended within `seconds`; else it is killed and the test fails."""
        try:
            return self.proc.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            self.kill()
            fail(f"the emulator did not end within {seconds}s", [self.log])

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


class Control:
    """A client of the control socket: one JSON request a line, and its reply, the line that
    holds "return" or "error" (a greeting or an event on the way is passed over). A session
    starts with the capabilities negotiation, qmp_capabilities, as QMP's do."""

    def __init__(self, port, seconds=120):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=seconds)
        self.file = self.sock.makefile("rwb")
        self.ask("qmp_capabilities")

    def send(self, request):
        """The reply to `request` (a dict), as a dict."""
        self.file.write(json.dumps(request).encode() + b"\n")
        self.file.flush()
        while True:
            line = self.file.readline()
            if not line:
                raise ConnectionError("the control socket closed before it replied")
            reply = json.loads(line)
            if "return" in reply or "error" in reply:
                return reply

    def ask(self, command, **arguments):
        request = {"execute": command}
        if arguments:
            request["arguments"] = arguments
        return self.send(request)

    def close(self):
        self.sock.close()


class Remote:
    """A client of the debugger's port in raw remote-protocol packets (what gdb sends): a
    packet out, its reply's payload back, each acknowledged."""

    def __init__(self, port, seconds=120):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=seconds)
        self.data = b""

    def frame(self, payload):
        return b"$" + payload + b"#%02x" % (sum(payload) & 0xFF)

    def reply(self):
        while True:
            start = self.data.find(b"$")
            end = self.data.find(b"#", start + 1) if start >= 0 else -1
            if start >= 0 and end >= 0 and len(self.data) >= end + 3:
                payload, self.data = self.data[start + 1:end], self.data[end + 3:]
                self.sock.sendall(b"+")
                return payload
            chunk = self.sock.recv(65536)
            if not chunk:
                raise ConnectionError("the stub closed the connection")
            self.data += chunk

    def ask(self, payload):
        self.sock.sendall(self.frame(payload))
        return self.reply()
