// Bridge DMA channel 0, as the IIS driver uses it.
#ifndef DMA_H
#define DMA_H

#include "common_types.h"

extern "C" {
void bdma0_init(void);
void bdma0_open(void (*isr)(void));
void bdma0_close(void);
}

#endif
