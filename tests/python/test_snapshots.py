"""A snapshot taken over the control socket: a second board started from it goes on as the
first one does, given the same commands."""

import os

from s3cev40 import Board


def test_a_board_from_a_snapshot_goes_on_as_the_first(board, request, tmp_path):
    snapshot = tmp_path / "welcome.state"
    board.wait("3s")                                      # in the middle of the welcome
    board.save_state(snapshot)
    config = request.config
    image = config.getoption("s3cev40_image") or os.environ.get("S3CEV40_IMAGE")
    with Board(emulator=config.getoption("s3cev40_emu"), image=image, rtc=config.getoption("s3cev40_rtc"),
               options=["--load-state", os.fspath(snapshot)]) as resumed:
        assert resumed.time == board.time
        for kiosk in (board, resumed):
            kiosk.until_quiet()                           # the rest of the welcome
            kiosk.press("0")                              # Spanish
            kiosk.wait("2s")
        first, second = board.stats(), resumed.stats()
        for key in ("instructions", "virtual_seconds", "rtc", "serial_tx_bytes", "iis"):
            assert first[key] == second[key], key
        assert board.screen() == resumed.screen()
