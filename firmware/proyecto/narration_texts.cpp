// What the kiosk says: the bilingual welcome and the description of each picture in Spanish
// and in English written in Spanish spelling, so the one Spanish voice reads both.
// ISO 8859-1 bytes; each array is TXT_MAXLEN long and zero after its text.
#include "proyecto.h"

// Checks each text's length against the figure it was written to, so a stray byte (or an
// escape swallowing the next letter) cannot slip in unnoticed.
#define NARRATION(name, length, text)                                   \
    static_assert(sizeof(text) - 1 == (length), #name " has changed length"); \
    static_assert(sizeof(text) <= TXT_MAXLEN, #name " does not fit");    \
    char name[TXT_MAXLEN] = text

extern "C" {

NARRATION(texto_presentacion, 65, "Bienvenido, selecciona tu idioma. \t\tWelcom, select yur leng\xFC" "eich.");

NARRATION(pikachu_es, 108,
          "En este bonito cuadro, pintado hace dos a\xF1os vemos a toda\t\tla familia y evoluciones de este "
          "popular pok\xE9mon.");
NARRATION(pikachu_en, 102,
          " In dis biutiful pichur , peint chu yiars agou wi viu all family and evolusion of dis popular Pokemon.");

NARRATION(arbol_es, 96,
          "Aqu\xED tenemos una de las joyas de este museo.\t\t Sin muchos comentarios, s\xF3lo miren y disfrutenlo.");
NARRATION(arbol_en, 88, " Jer is uan of de iewels of the miuseum. Wizaut miuch comment , iast watch and enyoy it.");

NARRATION(harry_es, 118,
          "Aqu\xED vemos a Harry el sucio, con Clint Eastwood\t\t, una famosa pel\xED" "cula de los setenta que marc\xF3 "
          "un antes y un despu\xE9s.");
NARRATION(harry_en, 103,
          " Jer wi si Dirti Jarri, bai Clint Istwud\t\t, a feimus film of de seventis dat meid a bifor and an after.");

NARRATION(mapa_es, 181,
          "La divisi\xF3n en provincias de Espa\xF1" "a se hizo hace un porr\xF3n de a\xF1os por \t\tun se\xF1or que se "
          "tap\xF3 los ojos y pas\xF3 el l\xE1piz por donde cay\xF3. Es por su culpa que en \t\tMadrid no haya playa.");
NARRATION(mapa_en, 163,
          "De division intu provins of Spein bicame a yug of yiars agou bay a man ju covered jis ays and passed de "
          "pen wer it stopped. It is deir folt dat Madrid jas no bich.");

NARRATION(padrino_es, 102,
          "En este cuadro vemos el cartel de esa pel\xED" "cula que bati\xF3 todos\t\t los records de taquilla en su estreno");
NARRATION(padrino_en, 85, "In dis pichur wi si de poster of de film dat brouk ol box ofis records in its opening");

}
