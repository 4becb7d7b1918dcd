"""The exhibition's texts as museum staff write them in content/, for the tests to expect."""

import pathlib

CONTENT = pathlib.Path(__file__).resolve().parents[2] / "content"


def narration(name):
    """The text of content/NAME.txt ("welcome", "arbol_es", ...), as the kiosk speaks it."""
    return (CONTENT / f"{name}.txt").read_text(encoding="utf-8").rstrip("\n")
