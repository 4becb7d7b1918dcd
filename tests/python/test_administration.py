"""The administrator at the serial console: the clock set there shows on the screen, and a
picture hidden there is no longer offered to visitors, until the board is reset. The titles are
the exhibition's, as the content folder the kiosk was built from gives them."""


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
    assert board.clock().startswith("2026-12-24T18:30:0"), "the clock the console set"
    board.type("4\n")                                     # "Salir"
    board.expect_screen("MUSEO VIRO", at=(20, 0), double=True)


def test_a_picture_hidden_at_the_console_leaves_its_row_empty(board, exhibition):
    harry = exhibition.picture("harry")
    enter_administration(board)
    board.type("2\n")                                     # "Cambiar estado de cuadros"
    board.expect_serial(f" {harry.number} - {harry.console_title}: Mostrando\n")
    board.type(f"{harry.number}\n")
    board.expect_serial(f" {harry.number} - {harry.console_title}: Oculto\n")
    board.type("6\n")                                     # "Volver atrás"
    board.expect_serial("  - 4 - Salir: \n")
    board.type("4\n")
    board.expect_spoken(exhibition.welcome)               # the language menu again
    board.until_quiet()
    board.press("0")                                      # "1 - Español"
    board.expect_screen("SELECCIONA UN CUADRO", at=(0, 0), double=True)
    for picture in exhibition.pictures:
        x, y = exhibition.menu_row(picture.number)
        line = exhibition.menu_line(picture.name)
        if picture is harry:
            assert board.screen_text(x, y, len(line)) == " " * len(line), "the hidden picture's row is empty"
        else:
            assert board.screen_text(x, y, len(line)) == line, "the other rows stay"
    board.expect_not_screen(harry.title_es)
    played = len(board.units_spoken())
    board.press(harry.key)                                # the key of the hidden picture
    board.wait("1s")
    assert board.units_spoken(since=played) == [], "nothing is said"
    board.expect_screen("SELECCIONA UN CUADRO", at=(0, 0), double=True)

    board.reset()                                         # the flags live in RAM only
    board.until_quiet()
    board.press("0")
    board.expect_screen(exhibition.menu_line("harry"), at=exhibition.menu_row(harry.number))
