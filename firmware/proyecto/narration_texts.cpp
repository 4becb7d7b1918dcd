// What the kiosk says: the bilingual welcome and the description of each picture in Spanish
// and in English written in Spanish spelling, so the one Spanish voice reads both. The texts
// come from the content folder, through the header the build makes of it; each array is
// TXT_MAXLEN long and zero after its text.
#include "proyecto.h"

#include "exhibition_content.h"

// The build refuses longer texts with a message for their author; this keeps the firmware
// safe from a header made some other way.
#define NARRATION(name, text)                                         \
    static_assert(sizeof(text) <= TXT_MAXLEN, #name " does not fit"); \
    char name[TXT_MAXLEN] = text

extern "C" {

NARRATION(texto_presentacion, WELCOME_TEXT);

NARRATION(pikachu_es, PIKACHU_ES_TEXT);
NARRATION(pikachu_en, PIKACHU_EN_TEXT);

NARRATION(arbol_es, ARBOL_ES_TEXT);
NARRATION(arbol_en, ARBOL_EN_TEXT);

NARRATION(harry_es, HARRY_ES_TEXT);
NARRATION(harry_en, HARRY_EN_TEXT);

NARRATION(mapa_es, MAPA_ES_TEXT);
NARRATION(mapa_en, MAPA_EN_TEXT);

NARRATION(padrino_es, PADRINO_ES_TEXT);
NARRATION(padrino_en, PADRINO_EN_TEXT);
}
