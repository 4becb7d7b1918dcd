// System start-up: takes the processor from whatever the loader left to the state every driver
// assumes, fills the RAM vector slots with handlers that report a stray exception or interrupt,
// and sends the start-up banner.
#include "system.h"
#include "s3c44b0x.h"
#include "s3cev40.h"
#include "uart.h"

extern "C" {
// Layout symbols of the link; only their addresses are used, as numbers.
extern const uint8 _code_start[], _code_end[], _code_size[];
extern const uint8 _data_start[], _data_end[], _data_size[], _total_size[];
extern const uint8 end[];

uint32 mclk = CLKIN;
}

static void *heap_base = const_cast<uint8 *>(end);

namespace {

inline uint32 symbol_value(const uint8 *symbol) { return reinterpret_cast<uint32>(symbol); }

}  // namespace

[[noreturn]] static void fatalerror(const char *msg) {
    uart0_puts("\n\n*** ERROR FATAL: ");
    uart0_puts(msg);
    PCONB = 0x14F;  // LED pins back to outputs, whatever a driver did
    for (;;) {
        SEGS = 0x70;  // the display's error pattern
        PDATB = 0;    // both LEDs on
        for (uint32 i = 0; i <= 99999; ++i) asm volatile("");
        SEGS = 0xFF;
        PDATB = 0x600;
        for (uint32 i = 0; i <= 99999; ++i) asm volatile("");
    }
}

#define DUMMY_ISR(source) \
    extern "C" void isr_##source##_dummy(void) { fatalerror("ejecutando isr_" #source "_dummy"); }
DUMMY_ISR(UNDEF)
DUMMY_ISR(SWI) DUMMY_ISR(PABORT) DUMMY_ISR(DABORT) DUMMY_ISR(IRQ) DUMMY_ISR(FIQ) DUMMY_ISR(ADC) DUMMY_ISR(RTC)
    DUMMY_ISR(UTXD1) DUMMY_ISR(UTXD0) DUMMY_ISR(SIO) DUMMY_ISR(IIC) DUMMY_ISR(URXD1) DUMMY_ISR(URXD0) DUMMY_ISR(TIMER5)
        DUMMY_ISR(TIMER4) DUMMY_ISR(TIMER3) DUMMY_ISR(TIMER2) DUMMY_ISR(TIMER1) DUMMY_ISR(TIMER0) DUMMY_ISR(UERR01)
            DUMMY_ISR(WDT) DUMMY_ISR(BDMA1) DUMMY_ISR(BDMA0) DUMMY_ISR(ZDMA1) DUMMY_ISR(ZDMA0) DUMMY_ISR(TICK)
                DUMMY_ISR(PB) DUMMY_ISR(ETHERNET) DUMMY_ISR(TS) DUMMY_ISR(KEYPAD) DUMMY_ISR(USB)
#undef DUMMY_ISR

                    static void install_dummy_isr(void) {
    pISR_SWI = isr_SWI_dummy;
    pISR_UNDEF = isr_UNDEF_dummy;
    pISR_IRQ = isr_IRQ_dummy;
    pISR_FIQ = isr_FIQ_dummy;
    pISR_PABORT = isr_PABORT_dummy;
    pISR_DABORT = isr_DABORT_dummy;
    // Interrupt sources 0..25, in slot order.
    static void (*const sources[])(void) = {
        isr_ADC_dummy,    isr_RTC_dummy,    isr_UTXD1_dummy,  isr_UTXD0_dummy,  isr_SIO_dummy,      isr_IIC_dummy,
        isr_URXD1_dummy,  isr_URXD0_dummy,  isr_TIMER5_dummy, isr_TIMER4_dummy, isr_TIMER3_dummy,   isr_TIMER2_dummy,
        isr_TIMER1_dummy, isr_TIMER0_dummy, isr_UERR01_dummy, isr_WDT_dummy,    isr_BDMA1_dummy,    isr_BDMA0_dummy,
        isr_ZDMA1_dummy,  isr_ZDMA0_dummy,  isr_TICK_dummy,   isr_PB_dummy,     isr_ETHERNET_dummy, isr_TS_dummy,
        isr_KEYPAD_dummy, isr_USB_dummy,
    };
    static_assert(sizeof sources / sizeof sources[0] == 26, "one dummy per interrupt source");
    for (uint32 n = 0; n < 26; ++n) ISR_SLOT(ISR_SOURCE_SLOTS + 4 * n) = sources[n];
}

static void port_init(void) {
    struct Pass {
        uint32 pdata, pcona, pdatb, pconb, pdatc, pconc, pupc, pdatd, pcond, pupd, pdate, pcone, pupe, pdatf, pconf,
            pupf, pdatg, pcong, pupg, spucr, extint;
    };
    static const Pass passes[2] = {
        {0xFFFFFFFF, 0xFE,       0xFFFFFFFF, 0x14F,      0xFFFFFFFF, 0x55555555, 0xFFFFFFFF,
         0xFFFFFFFF, 0x5555,     0xFFFFFFFF, 0xFFFFFFFF, 0x15555,    0xFFFFFFFF, 0xFFFFFFFF,
         0x2555,     0xFFFFFFFF, 0xFFFFFFFF, 0x5555,     0xFFFFFFFF, 7,          0x22222222},
        {0xFFFFFFFF, 0xFE,   0xFFFFFFFF, 0x14F,      0xFFFFFFFF, 0x5FF555FF, 0x94FB,
         0xFFFFFFFF, 0xAAAA, 0xFF,       0xFFFFFFFF, 0x255A9,    0x1FB,      0xFFFFFFFF,
         0x251A,     0x74,   0xFFFFFFFF, 0xF5FF,     0x30,       7,          0x22000220},
    };
    for (const Pass &p : passes) {
        PDATA = p.pdata;
        PCONA = p.pcona;
        PDATB = p.pdatb;
        PCONB = p.pconb;
        PDATC = p.pdatc;
        PCONC = p.pconc;
        PUPC = p.pupc;
        PDATD = p.pdatd;
        PCOND = p.pcond;
        PUPD = p.pupd;
        PDATE = p.pdate;
        PCONE = p.pcone;
        PUPE = p.pupe;
        PDATF = p.pdatf;
        PCONF = p.pconf;
        PUPF = p.pupf;
        PDATG = p.pdatg;
        PCONG = p.pcong;
        PUPG = p.pupg;
        SPUCR = p.spucr;
        EXTINT = p.extint;
    }
}

static void show_sys_info(void) {
    uart0_puts("*******************************************\n");
    uart0_puts("\nViRo Firmware 0.01");
    uart0_puts("\nAudioguia del museo: arranque del sistema\n");
    uart0_puts("\nCompilado: ");
    uart0_puts(__DATE__);
    uart0_puts(" (");
    uart0_puts(__TIME__);
    uart0_puts(")");
    uart0_puts("\n- Compilador ......... GCC ");
    uart0_puts(__VERSION__);
    uart0_puts("\n- Plataforma ......... Embest S3CEV40");
    uart0_puts("\n- CPU ................ ");
    uart0_puts(CPU);
    uart0_puts(" (ARM7TDMI)");
    uart0_puts("\n- Memoria ROM ........ ");
    uart0_putint(ROM_SIZE / (1024 * 1024));
    uart0_puts(" MB");
    uart0_puts("\n- Memoria RAM ........ ");
    uart0_putint(RAM_SIZE / (1024 * 1024));
    uart0_puts(" MB");
    uart0_puts("\n- Memoria Cache ...... desactivada");
    uart0_puts("\n- Reloj .............. ");
    uart0_putint(static_cast<int32>(mclk / 1000000));
    uart0_puts(" MHz\n");
    const uint32 total = symbol_value(_total_size);
    uart0_puts("\nMemoria total usada: ");
    uart0_putint(static_cast<int32>(total / 1024));
    uart0_puts("KB (");
    uart0_putint(static_cast<int32>(total));
    uart0_puts(" B, ");
    uart0_putint(static_cast<int32>(total * 100 / RAM_SIZE));
    uart0_puts("%)");
    const uint32 code = symbol_value(_code_size);
    uart0_puts("\n- Programa ........... ");
    uart0_putint(static_cast<int32>(code / 1024));
    uart0_puts("KB (");
    uart0_putint(static_cast<int32>(code));
    uart0_puts(" B)");
    uart0_puts("\n    Dir. de inicio ... 0x");
    uart0_puthex(symbol_value(_code_start));
    uart0_puts("\n    Dir. de fin ...... 0x");
    uart0_puthex(symbol_value(_code_end) - 1);
    const uint32 data = symbol_value(_data_size);
    uart0_puts("\n- Datos globales ..... ");
    uart0_putint(static_cast<int32>(data / 1024));
    uart0_puts("KB (");
    uart0_putint(static_cast<int32>(data));
    uart0_puts(" B)");
    uart0_puts("\n    Dir. de inicio ... 0x");
    uart0_puthex(symbol_value(_data_start));
    uart0_puts("\n    Dir. de fin ...... 0x");
    uart0_puthex(symbol_value(_data_end) - 1);
    uart0_puts("\n*******************************************\n");
}

extern "C" void sys_init(void) {
    WTCON = 0;
    INTMSK = 0xFFFFFFFF;
    LOCKTIME = 0xFFF;
    PLLCON = 0x38021;  // m = 64, p = 4, s = 1: 64 x 8 MHz / (4 x 2) = 64 MHz
    CLKSLOW = 8;
    CLKCON = 0x7FF8;  // every peripheral clock on
    mclk = 64000000;
    SBUSCON = 0x8000001B;
    SYSCFG = 0;  // cache off
    I_PMST = 0x1F1B;
    I_PSLV = 0x1B1B1B1B;
    INTMOD = 0;
    install_dummy_isr();
    EXTINTPND = 0xFFFFFFFF;
    I_ISPC = 0xFFFFFFFF;
    INTCON = 1;  // vectored IRQ, FIQ line off
    SET_OPMODE(SVCMODE);
    SET_IRQFLAG(0);
    SET_FIQFLAG(1);
    port_init();
    uart0_init();
    show_sys_info();
}

extern "C" void *getmem(uint32 nbytes) {
    uint32 p = (reinterpret_cast<uint32>(heap_base) + 3) & ~3u;
    heap_base = reinterpret_cast<void *>(p + nbytes);
    return reinterpret_cast<void *>(p);
}

extern "C" void sleep(void) { CLKCON = CLKCON | 0x4u; }
