"""A visit in each language, as a visitor makes it: the welcome, a language, a picture and its
description, and back to the list of pictures. The titles and texts are the exhibition's, as
museum staff wrote them in the content folder the kiosk was built from."""


def text_above_the_clock(board):
    return [run.text for run in board.screen() if run.y < 224]


def test_a_visit_in_spanish(board, exhibition):
    arbol = exhibition.picture("arbol")
    board.expect_spoken(exhibition.welcome)               # spoken at power-on
    board.press("0")                                      # "1 - Español"
    board.expect_screen("SELECCIONA UN CUADRO", at=(0, 0), double=True)
    board.expect_screen(exhibition.menu_line("arbol"), at=exhibition.menu_row(arbol.number))
    board.press(arbol.key)
    board.expect_spoken(arbol.text_es)
    assert text_above_the_clock(board) == [], "the picture fills the screen"
    board.until_quiet()
    board.press("2")                                      # no picture's key: back to the list
    board.expect_screen(exhibition.menu_line("arbol"), at=exhibition.menu_row(arbol.number))


def test_a_visit_in_english(board, exhibition):
    padrino = exhibition.picture("padrino")
    board.until_quiet()                                   # the welcome
    board.press("4")                                      # "2 - English"
    board.expect_screen("SELECT A PICTURE", at=(20, 0), double=True)
    board.expect_screen(exhibition.menu_line("padrino", "en"), at=exhibition.menu_row(padrino.number))
    board.press(padrino.key)                              # the key of picture 5, not of picture 2
    board.expect_spoken(padrino.text_en)
    assert text_above_the_clock(board) == [], "the picture fills the screen"
