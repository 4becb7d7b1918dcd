"""The emulated S3CEV40 kiosk board, driven from Python.

    from s3cev40 import Board

    with Board() as board:
        board.until_quiet()                    # the welcome, spoken at power-on
        board.press("0")                       # 1 - Español
        board.expect_screen("SELECCIONA UN CUADRO", at=(0, 0), double=True)

Every method runs the emulator's command of the same name over its control socket; virtual
time runs only while one does, so a test gives the same run every time. A failed expectation
raises CommandFailed (an AssertionError) with the emulator's message.
"""

from .board import Board, TextRun, Unit, find_emulator
from .errors import BadCommand, BoardError, BoardStopped, CommandFailed, EmulatorExited

__all__ = [
    "Board", "TextRun", "Unit", "find_emulator",
    "BoardError", "BadCommand", "CommandFailed", "BoardStopped", "EmulatorExited",
]
