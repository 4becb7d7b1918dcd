"""A snapshot taken over the control socket: a second board started from it goes on as the
first one does, given the same commands; and a board goes back to it with load_state."""

from s3cev40 import CommandFailed

import pytest


def test_a_board_from_a_snapshot_goes_on_as_the_first(board, make_board, tmp_path):
    snapshot = tmp_path / "welcome.state"
    board.wait("3s")                                      # in the middle of the welcome
    board.save_state(snapshot)
    resumed = make_board(start="snapshot", snapshot=snapshot)
    assert resumed.time == board.time
    for kiosk in (board, resumed):
        kiosk.until_quiet()                               # the rest of the welcome
        kiosk.press("0")                                  # Spanish
        kiosk.wait("2s")
    first, second = board.stats(), resumed.stats()
    for key in ("instructions", "virtual_seconds", "rtc", "serial_tx_bytes", "iis"):
        assert first[key] == second[key], key
    assert board.screen() == resumed.screen()

    board.load_state(snapshot)                            # and back to the welcome
    assert board.time == pytest.approx(3.0, abs=1e-5)
    board.until_quiet()
    board.press("0")
    board.wait("2s")
    assert board.stats()["instructions"] == first["instructions"], "the same run again"
    with pytest.raises(CommandFailed):
        board.load_state(tmp_path / "no such snapshot")
