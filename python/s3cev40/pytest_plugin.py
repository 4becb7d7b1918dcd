"""The pytest plugin: a `board` fixture, a fresh kiosk for each test, a `make_board` factory
for more than one or for boards started otherwise, and the `exhibition` the kiosk was built from.

    def test_the_spanish_menu(board, exhibition):
        board.until_quiet()
        board.press("0")
        board.expect_screen("SELECCIONA UN CUADRO", at=(0, 0), double=True)
        board.expect_screen(exhibition.menu_line("arbol"), at=exhibition.menu_row(2))

    @pytest.mark.s3cev40(start="direct", rtc="2024-12-24T18:00:00", cpi=2)
    def test_at_main(board): ...

    def test_two_boards(make_board, tmp_path):
        first = make_board()
        first.wait("3s")
        first.save_state(tmp_path / "s.state")
        second = make_board(start="snapshot", snapshot=tmp_path / "s.state")

The marker and make_board take Board's own arguments: start ("flash", "direct" or "snapshot"
with snapshot=FILE), rtc, cpi, image, options (more of the emulator's command-line options),
timeout. Command-line options: --s3cev40-emu PROGRAM and --s3cev40-image IMAGE.elf (else
$S3CEV40_EMU and $S3CEV40_IMAGE, else s3cev40-emu on PATH with its own default image),
--s3cev40-rtc YYYY-MM-DDTHH:MM:SS, --s3cev40-content FOLDER (else $S3CEV40_CONTENT: the content
folder the image was built from), --s3cev40-skip-missing (skip, rather than fail, the tests of
a machine without an emulator). When a test fails, the last lines of the serial output and of
the emulator's messages are shown with it, and both whole in files whose names are given.
"""

import os
import pathlib

import pytest

from .board import DEFAULT_RTC, Board, find_emulator
from .errors import EmulatorExited
from .exhibition import Exhibition

REPORT_LINES = 12


def pytest_addoption(parser):
    group = parser.getgroup("s3cev40", "the emulated S3CEV40 kiosk board")
    group.addoption("--s3cev40-emu", metavar="PROGRAM", help="the s3cev40-emu program (default $S3CEV40_EMU, or PATH)")
    group.addoption("--s3cev40-image", metavar="IMAGE", help="the board image (default $S3CEV40_IMAGE, or the emulator's)")
    group.addoption("--s3cev40-rtc", metavar="DATE-TIME", default=DEFAULT_RTC,
                    help=f"the real-time clock at power-on (default {DEFAULT_RTC})")
    group.addoption("--s3cev40-content", metavar="FOLDER",
                    help="the content folder the image was built from (default $S3CEV40_CONTENT)")
    group.addoption("--s3cev40-skip-missing", action="store_true",
                    help="skip the tests that need the emulator when there is none (by default they fail)")


def pytest_configure(config):
    config.addinivalue_line("markers", "s3cev40(**options): how the board fixture starts the board: start "
                                       "('flash', 'direct', 'snapshot' with snapshot=FILE), rtc, cpi, image, "
                                       "options, timeout")


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    outcome = yield
    report = outcome.get_result()
    if report.when == "call":
        item.s3cev40_failed = report.failed


def _emulator(config):
    try:
        return find_emulator(config.getoption("s3cev40_emu"))
    except EmulatorExited as e:
        if config.getoption("s3cev40_skip_missing"):
            pytest.skip(str(e))
        pytest.fail(f"{e} (or give --s3cev40-skip-missing to skip the tests that need it)", pytrace=False)


def _last_lines(text, n):
    lines = text.splitlines()
    return "\n".join(lines[-n:]) if lines else "(nothing)"


def _report(board, folder):
    """What a failed test shows of its board: the last lines, and where the whole is."""
    try:
        serial = board.serial()
    except Exception:  # the emulator may be what failed
        try:
            serial = pathlib.Path(board.serial_file).read_text(encoding="latin-1")
        except OSError:
            serial = "(the emulator is not there to ask)"
    log = board.log()
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "serial.txt").write_text(serial, encoding="utf-8")
    (folder / "emulator.log").write_text(log, encoding="utf-8")
    print(f"--- the last serial lines (all of them: {folder / 'serial.txt'})\n{_last_lines(serial, REPORT_LINES)}\n"
          f"--- the emulator's last messages (all of them: {folder / 'emulator.log'})\n{_last_lines(log, REPORT_LINES)}")


class _Boards:
    """The boards a test made, closed after it, each reported if it failed."""

    def __init__(self, request, defaults):
        self.request = request
        self.defaults = defaults
        self.made = []
        # The test's own folder, which pytest keeps for the last few runs.
        self.folder = request.getfixturevalue("tmp_path")

    def __call__(self, **options):
        arguments = dict(self.defaults)
        arguments.update(options)
        board = Board(**arguments)
        self.made.append(board)
        return board

    def close(self):
        failed = getattr(self.request.node, "s3cev40_failed", False)
        for k, board in enumerate(self.made):
            if failed:
                _report(board, self.folder / f"s3cev40-board-{k + 1}")
            board.close()


def _defaults(request):
    config = request.config
    return {"emulator": _emulator(config),
            "image": config.getoption("s3cev40_image") or os.environ.get("S3CEV40_IMAGE"),
            "rtc": config.getoption("s3cev40_rtc")}


@pytest.fixture
def make_board(request):
    """Makes boards, each with Board's arguments (start, snapshot, rtc, cpi, image, options, timeout)
    over the command line's; closes them after the test."""
    boards = _Boards(request, _defaults(request))
    yield boards
    boards.close()


@pytest.fixture
def board(request):
    """The kiosk on a fresh emulated board, started as the test's s3cev40 marker says (at power-on
    from the flash by default) and not yet run; closed after the test."""
    marker = request.node.get_closest_marker("s3cev40")
    boards = _Boards(request, _defaults(request))
    try:
        the_board = boards(**(marker.kwargs if marker else {}))
    except TypeError as e:
        pytest.fail(f"the s3cev40 marker takes Board's arguments: {e}", pytrace=False)
    yield the_board
    boards.close()


@pytest.fixture
def exhibition(request):
    """The exhibition of the content folder the image was built from (--s3cev40-content, $S3CEV40_CONTENT)."""
    folder = request.config.getoption("s3cev40_content") or os.environ.get("S3CEV40_CONTENT")
    if not folder:
        pytest.fail("the exhibition fixture reads the content folder the image was built from: name it with "
                    "--s3cev40-content FOLDER or $S3CEV40_CONTENT", pytrace=False)
    return Exhibition(folder)
