"""What a test can wait on and rule out: the board's events (a fatal report, the LEDs, a
prompt on the console, a reset), negative checks, and the failures that say what was there."""

import pytest

from s3cev40 import CommandFailed


def test_a_fatal_error_is_an_event_and_then_the_console_falls_silent(board):
    board.until_quiet()
    board.exception("undef")
    fatal = board.wait_for("FATAL_ERROR", within="1s")
    assert fatal.data == {"report": "ERROR FATAL", "message": "ejecutando isr_UNDEF_dummy",
                          "virtual_seconds": fatal.time}
    board.wait_for("LEDS", within="1s", where=lambda e: e.data["left"] and e.data["right"])
    assert board.wait_for("SEVEN_SEGMENT", within="1s").data["latch"] in (0x70, 0xFF)
    board.expect_no_serial(during="2s")                  # the report, then nothing more
    board.reset()
    assert board.wait_for("RESET").time == pytest.approx(board.time)
    with pytest.raises(CommandFailed, match="expected nothing on the serial line for 2s"):
        board.expect_no_serial()                         # the banner comes


def test_a_prompt_without_its_line_end_comes_as_an_event_after_a_pause(board):
    board.until_quiet()
    board.press("C")                                      # the administration console
    board.expect_serial("  - 4 - Salir: \n")
    board.type("1\n")
    prompt = board.wait_for("SERIAL", within="1s", where=lambda e: e.data["text"].endswith("Dia: "))
    assert "\n" not in prompt.data["text"]
    earlier = list(board.events("SERIAL"))
    assert prompt not in earlier, "taken"
    assert "".join(e.data["text"] for e in earlier) + prompt.data["text"] == board.serial(), "all of it, in pieces"


def test_an_expectation_at_the_wrong_size_says_where_the_text_is(board):
    board.until_quiet()
    board.press("C")
    with pytest.raises(CommandFailed, match=r"looked at normal size only, and the text is at 80,50 double"):
        board.expect_screen("MODO ADMIN", within="1s")
    with pytest.raises(CommandFailed, match=r'"MODO ADMIN" was not to be on the screen'):
        board.expect_not_screen("MODO ADMIN", double=True)
    board.expect_not_screen("MODO ADMIN", during="200ms"), "not at normal size"


def test_the_clock_is_set_and_read(board):
    assert board.clock("2030-06-15T08:00:00") == "2030-06-15T08:00:00"
    board.wait("2.5s")
    assert board.clock() in ("2030-06-15T08:00:02", "2030-06-15T08:00:03")
