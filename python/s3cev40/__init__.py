"""The emulated S3CEV40 kiosk board, driven from Python.

    from s3cev40 import Board

    with Board() as board:
        board.until_quiet()                    # the welcome, spoken at power-on
        board.press("0")                       # 1 - Español
        board.expect_screen("SELECCIONA UN CUADRO", at=(0, 0), double=True)

Every method runs the emulator's command of the same name over its control socket; virtual
time runs only while one does, so a test gives the same run every time. A failed expectation
raises CommandFailed (an AssertionError) with the emulator's message. The board's events (a
serial line, a unit spoken, the screen changed, ...) are kept as they come: Board.events()
takes them, Board.wait_for(name, within=...) runs the board until one comes.
"""

from .board import Board, Event, TextRun, Unit, find_emulator, seconds
from .errors import BadCommand, BoardError, BoardStopped, Cancelled, CommandFailed, EmulatorExited
from .exhibition import Exhibition

__all__ = [
    "Board", "Event", "TextRun", "Unit", "Exhibition", "find_emulator", "seconds",
    "BoardError", "BadCommand", "CommandFailed", "BoardStopped", "Cancelled", "EmulatorExited",
]
