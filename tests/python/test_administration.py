"""The administrator at the serial console: the clock set there shows on the screen, and a
picture hidden there is no longer offered to visitors, until the board is reset."""

from exhibition import narration


def enter_administration(board):
    board.until_quiet()                                   # the welcome
    board.press("C")                                      # "4 - Administracion"
    board.expect_screen("MODO ADMIN", at=(80, 50), double=True)
    board.expect_serial("  - 4 - Salir: \n")


def test_the_clock_set_at_the_console_shows_on_the_screen(board):
    enter_administration(board)
    board.type("1\n")                                     # "Actualizar la fecha y la hora"
    for prompt, value in [("Dia: ", 24), ("Mes: ", 12), ("Año (2 digitos): ", 26),
                          ("Hora: ", 18), ("Minuto: ", 30), ("Segundo: ", 0)]:
        board.expect_serial(prompt)
        board.type(f"{value}\n")
    board.expect_screen("18:30:0", at=(252, 224), within="2s")
    board.type("4\n")                                     # "Salir"
    board.expect_screen("MUSEO VIRO", at=(20, 0), double=True)


def test_a_picture_hidden_at_the_console_leaves_its_row_empty(board):
    enter_administration(board)
    board.type("2\n")                                     # "Cambiar estado de cuadros"
    board.expect_serial(" 3 - Harry tiene una pistola: Mostrando\n")
    board.type("3\n")
    board.expect_serial(" 3 - Harry tiene una pistola: Oculto\n")
    board.type("6\n")                                     # "Volver atrás"
    board.expect_serial("  - 4 - Salir: \n")
    board.type("4\n")
    board.expect_spoken(narration("welcome"))             # the language menu again
    board.until_quiet()
    board.press("0")                                      # "1 - Español"
    board.expect_screen("SELECCIONA UN CUADRO", at=(0, 0), double=True)
    assert board.screen_text(20, 64, 16) == "2 - Arbol bonito"
    assert board.screen_text(20, 80, 27) == " " * 27, "picture 3's row is empty"
    assert board.screen_text(20, 96, 24) == "4 - Provincias Españolas", "the rows below stay"
    played = len(board.units_spoken())
    board.press("8")                                      # the key of the hidden picture
    board.wait("1s")
    assert board.units_spoken(since=played) == [], "nothing is said"
    board.expect_screen("SELECCIONA UN CUADRO", at=(0, 0), double=True)

    board.reset()                                         # the flags live in RAM only
    board.until_quiet()
    board.press("0")
    board.expect_screen("3 - Harry tiene una pistola", at=(20, 80))
