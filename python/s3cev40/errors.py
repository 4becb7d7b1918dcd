"""What the emulator's replies and its ending raise, by the error class of the reply."""


class BoardError(Exception):
    """An error the emulator reported: `error_class` is the reply's class, the message its text."""

    def __init__(self, message, error_class="GenericError"):
        super().__init__(message)
        self.error_class = error_class


class BadCommand(BoardError):
    """A command the emulator does not know, or wrong arguments: a fault of the test itself."""


class CommandFailed(BoardError, AssertionError):
    """An expectation that was not met (or a file not written): the test fails with the emulator's message."""


class BoardStopped(BoardError):
    """The firmware stopped the board (a bus error, a watchdog reset); reset() starts it again."""


class Cancelled(BoardError):
    """The command was cancelled (Board.cancel, or it outlasted the board's timeout)."""


class EmulatorExited(BoardError):
    """The emulator is not running (it could not start, or it ended)."""


_BY_CLASS = {
    "GenericError": BadCommand,
    "CommandNotFound": BadCommand,
    "CommandFailed": CommandFailed,
    "BoardStopped": BoardStopped,
    "Cancelled": Cancelled,
}


def error_of(reply_error):
    """The exception for a reply's {"class": ..., "desc": ...}."""
    error_class = reply_error.get("class", "GenericError")
    return _BY_CLASS.get(error_class, BoardError)(reply_error.get("desc", "(no description)"), error_class)
