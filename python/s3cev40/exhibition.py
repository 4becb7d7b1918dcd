"""The exhibition as museum staff write it in a content folder (content/ of the checkout):
the welcome, and each picture's titles and descriptions, for tests to expect what the kiosk
built from that folder shows and says, whatever the museum has changed."""

import collections
import pathlib

# The kiosk's own five pictures, in the order of its menus: the name of its heading in
# exhibition.txt and the key of the keypad that shows it.
PICTURES = (("pikachu", "0"), ("arbol", "4"), ("harry", "8"), ("mapa", "C"), ("padrino", "1"))
# Where the menus draw their titles: the first row's top-left pixel, and the rows' spacing.
MENU_TITLE_X, MENU_FIRST_ROW_Y, MENU_ROW_HEIGHT = 20, 48, 16

Picture = collections.namedtuple("Picture", "name number key title_es title_en console_title text_es text_en")
Picture.__doc__ = ("A picture of the exhibition: its heading's name, its number in the menus (1 to 5), the key "
                   "that shows it, its titles and its two descriptions (the texts, as the kiosk speaks them).")


def _narration(folder, file_name):
    text = (folder / file_name).read_text(encoding="utf-8")
    # Editors end a file with a line break; the text is what comes before it.
    if text.endswith("\n"):
        text = text[:-1]
    if text.endswith("\r"):
        text = text[:-1]
    return text


class Exhibition:
    """The content folder `folder` (its exhibition.txt and the texts it names)."""

    def __init__(self, folder):
        self.folder = pathlib.Path(folder)
        sections = {"": {}}
        current = sections[""]
        manifest = self.folder / "exhibition.txt"
        for line in manifest.read_text(encoding="utf-8-sig").splitlines():
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            if line.startswith("[") and line.endswith("]"):
                current = sections.setdefault(line[1:-1].strip(), {})
            elif "=" in line:
                key, value = line.split("=", 1)
                current[key.strip()] = value.strip()
        self.welcome = _narration(self.folder, sections[""]["welcome"])
        self.pictures = []
        for number, (name, key) in enumerate(PICTURES, start=1):
            s = sections[name]
            self.pictures.append(Picture(name, number, key, s["title_es"], s["title_en"], s["console_title"],
                                         _narration(self.folder, s["text_es"]), _narration(self.folder, s["text_en"])))

    def picture(self, name):
        """The picture whose heading is `name` ("arbol")."""
        return next(p for p in self.pictures if p.name == name)

    @staticmethod
    def menu_row(number):
        """Where a menu draws the title of picture `number` (1 to 5): (x, y)."""
        return MENU_TITLE_X, MENU_FIRST_ROW_Y + MENU_ROW_HEIGHT * (number - 1)

    def menu_line(self, name, language="es"):
        """The line a menu shows for the picture: "2 - Arbol bonito"."""
        p = self.picture(name)
        return f"{p.number} - {p.title_es if language == 'es' else p.title_en}"
