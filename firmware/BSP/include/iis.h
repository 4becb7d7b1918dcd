// IIS audio interface: 16-bit stereo frames to and from the codec, by polling or by bridge DMA.
#ifndef IIS_H
#define IIS_H

#include "common_types.h"

#define IIS_DMA     1
#define IIS_POLLING 2

extern "C" {
void iis_init(uint8 mode);
void iis_putSample(int16 ch0, int16 ch1);
void iis_getSample(int16 *ch0, int16 *ch1);
void iis_play(int16 *buffer, uint32 length, uint8 loop);
void iis_rec(int16 *buffer, uint32 length);
void iis_pause(void);
void iis_continue(void);
uint8 iis_status(void);
void iis_playwawFile(uint8 *fileAddr);
}

#endif
