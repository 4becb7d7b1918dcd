// Build-time configuration. Only UART0_BAUD_RATE is read by the drivers of this firmware;
// the rest names the I/O methods the board package was designed for.
#ifndef COMMON_CONF_H
#define COMMON_CONF_H

#define POOLING   1
#define INTERRUPT 2
#define DMA       3

#define UART0_BAUD_RATE 115200
#define UART0_IO_METHOD POOLING
#define UART0_FIFO_SIZE 256

#define KEYPAD_IO_METHOD POOLING
#define KEYPAD_FIFO_SIZE 256

#define TS_IO_METHOD POOLING
#define TS_FIFO_SIZE 256

#define ADC_IO_METHOD POOLING
#define ADC_FIFO_SIZE 256

#define IIC_BAUD_RATE 250000

#endif
