"""The pytest plugin: a `board` fixture, a fresh kiosk at power-on for each test.

    def test_the_spanish_menu(board):
        board.until_quiet()
        board.press("0")
        board.expect_screen("SELECCIONA UN CUADRO", at=(0, 0), double=True)

Options: --s3cev40-emu PROGRAM and --s3cev40-image IMAGE.elf (else $S3CEV40_EMU and
$S3CEV40_IMAGE, else s3cev40-emu on PATH with its own default image), --s3cev40-rtc
YYYY-MM-DDTHH:MM:SS (the clock at power-on). Without an emulator the tests that use the
fixture are skipped. When a test fails, what the emulator said and the serial output are
shown with it.
"""

import os

import pytest

from .board import DEFAULT_RTC, Board, find_emulator
from .errors import EmulatorExited


def pytest_addoption(parser):
    group = parser.getgroup("s3cev40", "the emulated S3CEV40 kiosk board")
    group.addoption("--s3cev40-emu", metavar="PROGRAM", help="the s3cev40-emu program (default $S3CEV40_EMU, or PATH)")
    group.addoption("--s3cev40-image", metavar="IMAGE", help="the board image (default $S3CEV40_IMAGE, or the emulator's)")
    group.addoption("--s3cev40-rtc", metavar="DATE-TIME", default=DEFAULT_RTC,
                    help=f"the real-time clock at power-on (default {DEFAULT_RTC})")


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    outcome = yield
    report = outcome.get_result()
    if report.when == "call":
        item.s3cev40_failed = report.failed


@pytest.fixture
def board(request):
    """The kiosk on a fresh emulated board, powered on and not yet run; closed after the test."""
    config = request.config
    try:
        emulator = find_emulator(config.getoption("s3cev40_emu"))
    except EmulatorExited as e:
        pytest.skip(str(e))
    image = config.getoption("s3cev40_image") or os.environ.get("S3CEV40_IMAGE")
    the_board = Board(emulator=emulator, image=image, rtc=config.getoption("s3cev40_rtc"))
    yield the_board
    if getattr(request.node, "s3cev40_failed", False):
        try:
            serial = the_board.serial()
        except Exception:  # the emulator may be what failed
            serial = "(the emulator is not there to ask)"
        print(f"--- the emulator's messages\n{the_board.log()}--- the serial output\n{serial}")
    the_board.close()
