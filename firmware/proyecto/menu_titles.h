// How the visitor menus show a picture's title: "N - title" in normal size from x =
// MENU_TITLE_X on the picture's row. The build's content checks read the same figures, so a
// title it accepts is never cut at the screen's edge.
#ifndef MENU_TITLES_H
#define MENU_TITLES_H

#define MENU_TITLE_X              20
#define MENU_TITLE(number, title) number " - " title

#endif
