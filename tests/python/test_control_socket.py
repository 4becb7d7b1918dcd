"""The control socket as any client meets it, one JSON object a line: every request that is
wrong gets an error object and the connection goes on; a second client is told the socket is
busy; virtual time runs only while a command runs the board, so a session over the socket is
the same run as the same commands in a script."""

import json
import os
import re
import socket
import subprocess
import time

import pytest

from s3cev40 import Board, BoardError, find_emulator

RTC = "2024-01-01T10:00:00"


@pytest.fixture
def control(request, tmp_path):
    """The emulator listening on a free port of 127.0.0.1, and a client's connection to it."""
    try:
        emulator = find_emulator(request.config.getoption("s3cev40_emu"))
    except Exception as e:
        pytest.skip(str(e))
    image = request.config.getoption("s3cev40_image") or os.environ.get("S3CEV40_IMAGE")
    log = tmp_path / "emulator.log"
    with open(log, "wb") as out:
        process = subprocess.Popen([emulator, "--headless", "--rtc", RTC, "--control", "0",
                                    "--serial", f"file:{tmp_path / 'serial.txt'}"] + ([image] if image else []),
                                   stdin=subprocess.DEVNULL, stdout=out, stderr=out)
    try:
        for _ in range(500):
            found = re.search(r"control socket on 127\.0\.0\.1:(\d+)", log.read_text())
            if found or process.poll() is not None:
                break
            time.sleep(0.01)
        assert found, f"the emulator printed no port:\n{log.read_text()}"
        client = Client(int(found.group(1)))
        yield client, process, int(found.group(1))
        client.close()
    finally:
        process.terminate()
        process.wait(timeout=10)


class Client:
    def __init__(self, port):
        self.socket = socket.create_connection(("127.0.0.1", port), timeout=60)
        self.replies = self.socket.makefile("rb")
        self.greeting = self.read()

    def read(self):
        return json.loads(self.replies.readline())

    def send_line(self, line):
        self.socket.sendall(line + b"\n")
        return self.read()

    def execute(self, command, **arguments):
        return self.send_line(json.dumps({"execute": command, "arguments": arguments}).encode())

    def close(self):
        self.replies.close()
        self.socket.close()


BAD_REQUESTS = [
    (b"press 4", "GenericError", "one JSON object a line"),
    (b"[1, 2]", "GenericError", "one JSON object a line"),
    (b'{"arguments": {}}', "GenericError", "names no command"),
    (b'{"execute": "press", "arguments": [4]}', "GenericError", "object of named arguments"),
    (b'{"execute": "frobnicate"}', "CommandNotFound", "no command 'frobnicate'"),
    (b'{"execute": "press"}', "GenericError", "press needs 'key'"),
    (b'{"execute": "press", "arguments": {"key": "4", "for": "1s"}}', "GenericError", "no argument 'for'"),
    (b'{"execute": "press", "arguments": {"key": "Z"}}', "GenericError", "'Z' is not a key"),
    (b'{"execute": "wait", "arguments": {"duration": true}}', "GenericError", "a string or a number"),
    (b'{"execute": "type", "arguments": {"text": "\\u20ac"}}', "GenericError", "beyond U+00FF"),
    (b'{"execute": "expect", "arguments": {"text": "nothing like it", "within": "50ms"}}', "CommandFailed",
     'expected "nothing like it" within 50ms'),
    (b"x" * (1 << 20) + b"y", "GenericError", "longer than 1048576 bytes"),
]


def test_every_wrong_request_gets_an_error_and_the_connection_goes_on(control):
    client, _, _ = control
    assert client.greeting["s3cev40"]["version"] == 1
    for line, error_class, desc in BAD_REQUESTS:
        reply = client.send_line(line)
        assert reply["error"]["class"] == error_class, line[:80]
        assert desc in reply["error"]["desc"], line[:80]
    reply = client.send_line(b'{"execute": "screen-text", "arguments": {"at": [252, 224], "count": 8}, "id": 7}')
    assert reply == {"return": {"text": "        "}, "id": 7}, "answered, and at the time it was"


def test_what_a_client_types_ahead_of_the_board_is_bounded(control):
    client, _, _ = control
    assert "return" in client.execute("type", text="2" * 600_000)
    reply = client.execute("type", text="2" * 600_000)
    assert reply["error"]["class"] == "GenericError" and "600000 bytes still to take in" in reply["error"]["desc"]


def test_a_second_client_is_told_the_socket_is_busy(control):
    client, _, port = control
    second = Client(port)
    assert second.greeting["error"]["class"] == "Busy"
    assert second.replies.readline() == b"", "and it is closed"
    second.close()
    assert "return" in client.execute("wait", duration="10ms"), "the first client goes on"


def test_virtual_time_runs_only_while_a_command_runs_the_board(control):
    client, _, _ = control
    client.execute("wait", duration="1.5s")
    before = client.execute("query-status")["return"]["virtual_seconds"]
    time.sleep(0.3)
    assert client.execute("query-status")["return"]["virtual_seconds"] == before
    assert before == pytest.approx(1.5, abs=1e-5), "a run ends within a block of instructions of its time"


def test_a_session_is_the_same_run_as_its_script(request, tmp_path):
    commands = ["until-quiet", "press 0", 'expect-screen "2 - Arbol bonito" at 20,64', "press 4", "until-quiet"]
    script = tmp_path / "visit.script"
    script.write_text("\n".join(commands) + "\n")
    emulator = find_emulator(request.config.getoption("s3cev40_emu"))
    image = request.config.getoption("s3cev40_image") or os.environ.get("S3CEV40_IMAGE")
    subprocess.run([emulator, "--headless", "--rtc", RTC, "--serial", "file:/dev/null", "--script", str(script),
                    "--stats", str(tmp_path / "script.json")] + ([image] if image else []), check=True)
    by_script = json.loads((tmp_path / "script.json").read_text())

    with Board(emulator=emulator, image=image, rtc=RTC) as board:
        board.until_quiet()
        board.press("0")
        board.expect_screen("2 - Arbol bonito", at=(20, 64))
        board.press("4")
        board.until_quiet()
        by_socket = board.stats()
    for figure in ["virtual_seconds", "instructions", "serial_tx_bytes", "units_spoken", "rtc"]:
        assert by_socket[figure] == by_script[figure], figure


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
