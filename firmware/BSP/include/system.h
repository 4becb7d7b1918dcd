// System start-up, processor-state helpers, fatal errors.
#ifndef SYSTEM_H
#define SYSTEM_H

#include "common_types.h"

#define USRMODE 0x10
#define FIQMODE 0x11
#define IRQMODE 0x12
#define SVCMODE 0x13
#define ABTMODE 0x17
#define UNDMODE 0x1B
#define SYSMODE 0x1F

// Short fixed instruction sequences on the program status register (ARM state only).
#define INT_DISABLE \
    asm volatile("mrs r0, cpsr\n\tstmfd sp!, {r0}\n\torr r0, r0, #0xC0\n\tmsr cpsr_c, r0" ::: "r0", "memory")
#define INT_ENABLE asm volatile("ldmfd sp!, {r0}\n\tmsr cpsr_c, r0" ::: "r0", "memory")
#define IRQ_NESTING_ENABLE \
    asm volatile("mrs lr, spsr\n\tstmfd sp!, {lr}\n\tmsr cpsr_c, #0x1F\n\tstmfd sp!, {lr}" ::: "lr", "memory")
#define IRQ_NESTING_DISABLE \
    asm volatile("ldmfd sp!, {lr}\n\tmsr cpsr_c, #0x92\n\tldmfd sp!, {lr}\n\tmsr spsr_cxsf, lr" ::: "lr", "memory")
#define SET_OPMODE(mode) \
    asm volatile("mrs r0, cpsr\n\tbic r0, r0, #0x1F\n\torr r0, r0, %0\n\tmsr cpsr_c, r0" ::"I"(mode) : "r0", "memory")
#define SET_IRQFLAG(value)                                                                                   \
    asm volatile("mrs r0, cpsr\n\tbic r0, r0, #0x80\n\torr r0, r0, %0\n\tmsr cpsr_c, r0" ::"I"((value) << 7) \
                 : "r0", "memory")
#define SET_FIQFLAG(value)                                                                                   \
    asm volatile("mrs r0, cpsr\n\tbic r0, r0, #0x40\n\torr r0, r0, %0\n\tmsr cpsr_c, r0" ::"I"((value) << 6) \
                 : "r0", "memory")
#define LOCK_MUTEX(mutex)                                                                   \
    asm volatile("mov r1, #1\n1:\n\tswpb r0, r1, [%0]\n\tcmp r0, #0\n\tbne 1b" ::"r"(mutex) \
                 : "r0", "r1", "cc", "memory")
#define UNLOCK_MUTEX(mutex) (*(volatile uint8 *)(mutex) = 0)
#define NOP                 asm volatile("mov r0, r0")

extern "C" {

extern uint32 mclk;

void sys_init(void);
void *getmem(uint32 nbytes);
void sleep(void);

void isr_UNDEF_dummy(void);
void isr_SWI_dummy(void);
void isr_PABORT_dummy(void);
void isr_DABORT_dummy(void);
void isr_IRQ_dummy(void);
void isr_FIQ_dummy(void);
void isr_ADC_dummy(void);
void isr_RTC_dummy(void);
void isr_UTXD1_dummy(void);
void isr_UTXD0_dummy(void);
void isr_SIO_dummy(void);
void isr_IIC_dummy(void);
void isr_URXD1_dummy(void);
void isr_URXD0_dummy(void);
void isr_TIMER5_dummy(void);
void isr_TIMER4_dummy(void);
void isr_TIMER3_dummy(void);
void isr_TIMER2_dummy(void);
void isr_TIMER1_dummy(void);
void isr_TIMER0_dummy(void);
void isr_UERR01_dummy(void);
void isr_WDT_dummy(void);
void isr_BDMA1_dummy(void);
void isr_BDMA0_dummy(void);
void isr_ZDMA1_dummy(void);
void isr_ZDMA0_dummy(void);
void isr_TICK_dummy(void);
void isr_PB_dummy(void);
void isr_ETHERNET_dummy(void);
void isr_TS_dummy(void);
void isr_KEYPAD_dummy(void);
void isr_USB_dummy(void);
}

#endif
