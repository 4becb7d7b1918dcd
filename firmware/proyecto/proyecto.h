// The museum guide application: start-up, the language menu and the on-screen clock, the
// visitor menus with the picture catalogue, and the administration console.
#ifndef PROYECTO_H
#define PROYECTO_H

#include "common_types.h"

#include "sintesisVoz.h"  // TXT_MAXLEN: the narration arrays are the engine's buffer size

extern "C" {

// Visibility of each picture: offered in the visitor menus while not zero. RAM only: every
// picture is offered again after a restart.
extern boolean pikachu, arbol, harry, mapa, padrino;

extern char texto_presentacion[TXT_MAXLEN];
extern char pikachu_es[TXT_MAXLEN], pikachu_en[TXT_MAXLEN];
extern char arbol_es[TXT_MAXLEN], arbol_en[TXT_MAXLEN];
extern char harry_es[TXT_MAXLEN], harry_en[TXT_MAXLEN];
extern char mapa_es[TXT_MAXLEN], mapa_en[TXT_MAXLEN];
extern char padrino_es[TXT_MAXLEN], padrino_en[TXT_MAXLEN];

// The picture bitmaps, placed in memory by the loader, one per 64 KB.
extern uint8 *const ARBOL;
extern uint8 *const PADRINO;
extern uint8 *const PICACHU;
extern uint8 *const HARRY;
extern uint8 *const MAPA;

[[noreturn]] void main(void);
void printTime(void);
void isr_tick(void);
[[noreturn]] void menuUserESP(void);
[[noreturn]] void menuUserENG(void);
void menuAdmin(void);
}

#endif
