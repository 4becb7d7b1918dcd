"""The control socket as any client of QEMU's machine protocol meets it: a greeting, the
capabilities negotiated, requests with ids and their replies, the board's events among them.
A client written from the protocol's documentation alone drives the kiosk; every request that
is wrong gets an error object and the connection goes on; a long command ends when cancelled or
when its client leaves; virtual time runs only while a command runs the board, so a session
over the socket is the same run as the same commands in a script."""

import json
import os
import re
import socket
import subprocess
import threading
import time

import pytest

from s3cev40 import BoardError, Cancelled

RTC = "2024-01-01T10:00:00"


class QmpClient:
    """A client of QEMU's machine protocol as its documentation describes it, and no more: JSON
    objects sent with no framing of their own, server messages ended by CR LF, replies matched
    to requests by id, asynchronous events kept aside."""

    def __init__(self, port):
        self.socket = socket.create_connection(("127.0.0.1", port), timeout=60)
        self.file = self.socket.makefile("rb")
        self.greeting = self.receive()
        self.events = []
        self.next_id = 0

    def receive(self):
        line = self.file.readline()
        assert line.endswith(b"\r\n"), f"a server message ends with CR LF: {line[-40:]!r}"
        assert max(line) < 0x80, "the server sends ASCII only"
        return json.loads(line)

    def send(self, message):
        self.socket.sendall(json.dumps(message).encode())

    def reply(self):
        """The next message that is no event."""
        while "event" in (message := self.receive()):
            self.events.append(message)
        return message

    def command(self, name, **arguments):
        self.next_id += 1
        request = {"execute": name, "id": self.next_id}
        if arguments:
            request["arguments"] = arguments
        self.send(request)
        while True:
            message = self.receive()
            if "event" in message:
                self.events.append(message)
            elif message.get("id") == self.next_id:
                return message

    def close(self):
        self.file.close()
        self.socket.close()


@pytest.fixture
def control(request, tmp_path):
    """The emulator listening on a free port of 127.0.0.1: a function that connects a client."""
    from s3cev40.pytest_plugin import _emulator
    emulator = _emulator(request.config)
    image = request.config.getoption("s3cev40_image") or os.environ.get("S3CEV40_IMAGE")
    log = tmp_path / "emulator.log"
    with open(log, "wb") as out:
        process = subprocess.Popen([emulator, "--headless", "--rtc", RTC, "--control", "0",
                                    "--serial", f"file:{tmp_path / 'serial.txt'}"] + ([image] if image else []),
                                   stdin=subprocess.DEVNULL, stdout=out, stderr=out)
    clients = []
    try:
        for _ in range(1000):
            found = re.search(r"control socket on 127\.0\.0\.1:(\d+)", log.read_text())
            if found or process.poll() is not None:
                break
            time.sleep(0.01)
        assert found, f"the emulator printed no port within 10 s:\n{log.read_text()}"

        def connect():
            client = QmpClient(int(found.group(1)))
            clients.append(client)
            return client
        connect.process = process
        yield connect
    finally:
        for client in clients:
            client.close()
        process.terminate()
        process.wait(timeout=10)


def test_a_client_written_to_the_protocol_alone_drives_the_kiosk(control):
    client = control()
    assert set(client.greeting["QMP"]) == {"version", "capabilities"}
    assert set(client.greeting["QMP"]["version"]["qemu"]) == {"major", "minor", "micro"}
    assert client.command("query-status")["error"]["class"] == "CommandNotFound", "negotiation comes first"
    assert client.command("qmp_capabilities") == {"return": {}, "id": 2}
    again = client.command("qmp_capabilities")
    assert again["error"]["class"] == "CommandNotFound", "and only once"

    assert "return" in client.command("until-quiet")
    assert "return" in client.command("press", key="0")
    assert "return" in client.command("expect-screen", text="SELECCIONA UN CUADRO", at=[0, 0], double=True)
    names = [e["event"] for e in client.events]
    for name in ("SERIAL", "UNIT_SPOKEN", "NARRATION_FINISHED", "SCREEN_CHANGED"):
        assert name in names, f"no {name} event among {sorted(set(names))}"
    for event in client.events:
        stamp = event["timestamp"]
        assert set(stamp) == {"seconds", "microseconds"} and 0 <= stamp["microseconds"] < 1_000_000
        assert isinstance(event["data"]["virtual_seconds"], float)
    times = [e["data"]["virtual_seconds"] for e in client.events if e["event"] != "SCREEN_CHANGED"]
    assert times == sorted(times), "events come in the order they happened"
    assert client.command("quit") == {"return": {}, "id": client.next_id}
    assert client.receive()["event"] == "SHUTDOWN"


def test_two_requests_in_one_packet_and_one_over_several_are_read_alike(control):
    client = control()
    client.send({"execute": "qmp_capabilities"})
    client.socket.sendall(b'{"execute": "query-status", "id": "a"}{"execute":\r\n "query-status",\n "id": "b"}')
    replies = [client.receive() for _ in range(3)]
    assert [r.get("id") for r in replies] == [None, "a", "b"]


BAD_REQUESTS = [
    (b"press 4\n", "GenericError", "a request is a JSON object"),
    (b"[1, 2]", "GenericError", "a request is a JSON object"),
    (b'{"arguments": {}}', "GenericError", "names no command"),
    (b'{"execute": "press", "arguments": [4]}', "GenericError", "object of named arguments"),
    (b'{"execute": "press", "frobs": 1}', "GenericError", "no member 'frobs'"),
    (b'{"execute": "frobnicate"}', "CommandNotFound", "no command 'frobnicate'"),
    (b'{"execute": "press"}', "GenericError", "press needs 'key'"),
    (b'{"execute": "press", "arguments": {"key": "4", "for": "1s"}}', "GenericError", "no argument 'for'"),
    (b'{"execute": "press", "arguments": {"key": "Z"}}', "GenericError", "'Z' is not a key"),
    (b'{"execute": "wait", "arguments": {"duration": true}}', "GenericError", "a string or a number"),
    (b'{"execute": "type", "arguments": {"text": "\\u20ac"}}', "GenericError", "beyond U+00FF"),
    (b'{"execute": "expect", "arguments": {"text": "nothing like it", "within": "50ms"}}', "CommandFailed",
     'expected "nothing like it" within 50ms'),
    (b'{"execute": "cancel"}', "GenericError", "runs out of band only"),
    (b'{"exec-oob": "cancel"}', "GenericError", "nothing to cancel"),
    (b'{"exec-oob": "wait", "arguments": {"duration": 1}}', "GenericError", "does not run out of band"),
    (b"x" * (1 << 20) + b"y\n", "GenericError", "longer than 1048576 bytes"),
    (b'{"execute": "query-status", "id": ' + b"[" * 100_000 + b"]" * 100_000 + b"}", "GenericError",
     "nests deeper than 32"),
    (b'{"execute": "query-status", "id": "' + b"i" * 2000 + b'"}', "GenericError", "an id is at most 1024"),
    (b'{"execute": "query-status", "id": 1\x1b', "GenericError", "control character cut the request"),
]


def test_every_wrong_request_gets_an_error_and_the_connection_goes_on(control):
    client = control()
    client.send({"execute": "qmp_capabilities", "arguments": {"enable": ["oob"]}})
    assert client.receive() == {"return": {}}
    for request, error_class, desc in BAD_REQUESTS:
        client.socket.sendall(request)
        reply = client.reply()
        assert reply.get("error", {}).get("class") == error_class, (request[:80], reply)
        assert desc in reply["error"]["desc"], (request[:80], reply)
        assert "id" not in reply or len(json.dumps(reply["id"])) <= 1024
    reply = client.command("screen-text", at=[252, 224], count=8)
    assert reply == {"return": {"text": "        "}, "id": client.next_id}, "answered, and at the time it was"


def test_a_long_command_ends_when_cancelled_or_when_its_client_leaves(board, control):
    threading.Timer(0.3, board.cancel).start()
    with pytest.raises(Cancelled, match="bounce: cancelled by the client"):
        board.bounce("5", "70h")
    assert board.time < 70 * 3600, "the board stopped where it was"
    board.until_quiet()  # and goes on

    client = control()
    client.command("qmp_capabilities")
    client.send({"execute": "wait", "arguments": {"duration": "70h"}})
    time.sleep(0.2)
    client.close()
    second = control()
    for _ in range(200):  # the first one's wait ends, and the socket is free again
        if "QMP" in second.greeting:
            break
        second.close()
        time.sleep(0.05)
        second = control()
    assert "QMP" in second.greeting, second.greeting
    second.command("qmp_capabilities")
    assert second.command("query-status")["return"]["virtual_seconds"] < 70 * 3600


def test_a_second_client_is_told_the_socket_is_busy(control):
    client = control()
    client.command("qmp_capabilities")
    second = control()
    assert second.greeting["error"]["class"] == "Busy"
    assert second.file.readline() == b"", "and it is closed"
    assert "return" in client.command("wait", duration="10ms"), "the first client goes on"


def test_virtual_time_runs_only_while_a_command_runs_the_board(board):
    board.wait("1.5s")
    before = board.time
    time.sleep(0.3)
    assert board.time == before
    assert before == pytest.approx(1.5, abs=1e-5), "a run ends within a block of instructions of its time"


def test_a_session_is_the_same_run_as_its_script(request, tmp_path, make_board, exhibition):
    line = exhibition.menu_line("arbol")
    x, y = exhibition.menu_row(2)
    commands = ["until-quiet", "press 0", f'expect-screen "{line}" at {x},{y}', "press 4", "until-quiet"]
    script = tmp_path / "visit.script"
    script.write_text("\n".join(commands) + "\n")
    board = make_board()
    image = request.config.getoption("s3cev40_image") or os.environ.get("S3CEV40_IMAGE")
    done = subprocess.run([board.command[0], "--headless", "--rtc", RTC, "--serial", "file:/dev/null", "--script",
                           str(script), "--stats", str(tmp_path / "script.json")] + ([image] if image else []),
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    by_script = json.loads((tmp_path / "script.json").read_text())

    board.until_quiet()
    board.press("0")
    board.expect_screen(line, at=(x, y))
    board.press("4")
    board.until_quiet()
    by_socket = board.stats()
    for figure in ["virtual_seconds", "instructions", "serial_tx_bytes", "units_spoken", "rtc"]:
        assert by_socket[figure] == by_script[figure], figure


def test_every_command_of_the_table_is_served(board):
    served = set(board.commands)
    for name in ["poke", "set-register", "clock", "at", "chatter", "drop-typed", "load-state", "save-state",
                 "expect-not-screen", "expect-no-serial", "wait-event", "cancel", "register", "query-screen"]:
        assert name in served, name
    described = board.execute("query-commands")
    assert all(c["what"] for c in described), "each is described"
    assert next(c for c in described if c["name"] == "press")["script"] == "press KEY [HOLD]"


def test_a_register_is_read_by_name_without_its_side_effects(board):
    board.until_quiet()  # the welcome, then the language menu, which does not read the console
    board.type("ab")
    board.wait("100ms")
    for _ in range(2):
        assert board.register("URXH0")["value"] == ord("a"), "a look takes no byte"
    ufstat = board.register("ufstat0")
    assert ufstat["name"] == "UFSTAT0" and ufstat["block"] == "UART0" and isinstance(ufstat["address"], int)
    assert ufstat["fields"]["RX_COUNT"] == 2
    iiscon = board.register("IISCON")
    assert iiscon["fields"]["ENABLE"] == 1 and iiscon["fields"]["PRESCALER"] == 1, "the polling interface runs"
    assert iiscon["fields"]["TX_READY"] == 1, "its transmit FIFO has room"
    assert board.register("UTXH0")["value"] is None, "a write-only register has nothing to read"
    with pytest.raises(BoardError, match="no register 'IISCONN'"):
        board.register("IISCONN")
