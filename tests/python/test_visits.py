"""A visit in each language, as a visitor makes it: the welcome, a language, a picture and its
description, and back to the list of pictures."""

from exhibition import narration


def text_above_the_clock(board):
    return [run.text for run in board.screen() if run.y < 224]


def test_a_visit_in_spanish(board):
    board.expect_spoken(narration("welcome"))             # spoken at power-on
    board.press("0")                                      # "1 - Español"
    board.expect_screen("SELECCIONA UN CUADRO", at=(0, 0), double=True)
    board.expect_screen("2 - Arbol bonito", at=(20, 64))
    board.press("4")                                      # the key of picture 2
    board.expect_spoken(narration("arbol_es"))
    assert text_above_the_clock(board) == [], "the picture fills the screen"
    board.until_quiet()
    board.press("2")                                      # no picture's key: back to the list
    board.expect_screen("2 - Arbol bonito", at=(20, 64))


def test_a_visit_in_english(board):
    board.until_quiet()                                   # the welcome
    board.press("4")                                      # "2 - English"
    board.expect_screen("SELECT A PICTURE", at=(20, 0), double=True)
    board.expect_screen("5 - The Godfather", at=(20, 112))
    board.press("1")                                      # the key of picture 5, not of picture 2
    board.expect_spoken(narration("padrino_en"))
    assert text_above_the_clock(board) == [], "the picture fills the screen"
