// IIS audio interface: 16-bit stereo frames to the codec and from it, by polling the FIFOs or
// through bridge DMA channel 0, and WAV recordings played from memory.
//
// At 15,625 frames per second the 8-sample transmit FIFO holds 4 frames, 256 us of sound: in
// polling mode nothing between two frames may take longer than that, so the play loops stay
// bare and every decision is taken before the first frame.
#include "iis.h"
#include "dma.h"
#include "power.h"
#include "s3c44b0x.h"
#include "s3cev40.h"
#include "wav_locate.h"

namespace {

constexpr uint32 IISCON_ENABLE = 1u << 0;
constexpr uint32 IISCON_PRESCALER = 1u << 1;
constexpr uint32 IISCON_RX_DMA = 1u << 4;
constexpr uint32 IISCON_TX_DMA = 1u << 5;

// Master, IIS format, left channel while IISLRCK is low, 16 bits per channel, CODECLK 256 fs,
// serial bit clock 32 fs: what the codec is set to over L3.
constexpr uint32 IISMOD_MASTER_IIS_16BIT_256FS = (1u << 3) | 0x1;
constexpr uint32 IISMOD_TRANSFER = 0xC0;
constexpr uint32 IISMOD_RX = 0x40;
constexpr uint32 IISMOD_TX = 0x80;
static_assert(IISMOD_MASTER_IIS_16BIT_256FS == 9);

constexpr uint32 IISFCON_RX_FIFO = 1u << 8;
constexpr uint32 IISFCON_TX_FIFO = 1u << 9;
constexpr uint32 IISFCON_RX_DMA = 1u << 10;
constexpr uint32 IISFCON_TX_DMA = 1u << 11;
constexpr uint32 FIFO_SAMPLES = 8;

// Both prescalers at 7 divide mclk by 16: 64 MHz / 16 = 4 MHz CODECLK = 256 x 15,625 Hz.
constexpr uint32 PRESCALERS_DIV16 = 0x77;

// Bridge DMA fields: 16-bit items, addresses incrementing in memory and fixed at IISFIF.
constexpr uint32 BDMA_HALFWORDS_INCREMENTING = (1u << 30) | (1u << 28);
constexpr uint32 BDMA_TO_PERIPHERAL_FIXED = (1u << 30) | (3u << 28);
constexpr uint32 BDMA_TO_MEMORY_INCREMENTING = (2u << 30) | (1u << 28);
constexpr uint32 BDMA_HALFWORDS_FIXED = (1u << 30) | (3u << 28);
constexpr uint32 BDICNT_IIS_REQUEST = (1u << 30) | (1u << 26);
constexpr uint32 BDICNT_INTERRUPT_WHEN_DONE = 3u << 22;
constexpr uint32 BDICNT_RELOAD = 1u << 21;
constexpr uint32 BDICNT_ENABLE = 1u << 20;
constexpr uint32 BDMA_MAX_BYTES = 0xFFFFF;  // the count field's 20 bits
static_assert((BDMA_HALFWORDS_INCREMENTING) == 0x50000000);
static_assert((BDICNT_IIS_REQUEST | BDICNT_INTERRUPT_WHEN_DONE | BDICNT_ENABLE) == 0x44D00000);
static_assert((BDICNT_IIS_REQUEST | BDICNT_RELOAD | BDICNT_ENABLE) == 0x44300000);

// The syllable bank: one recording per 32 KiB slot; a recording never reads past its slot.
constexpr uint32 SLOT_BYTES = SYLLABLE_SLOT_SIZE;
constexpr uint32 BANK_START = SYLLABLE_BANK_BASE;
constexpr uint32 BANK_END = BANK_START + SYLLABLE_BANK_SLOTS * SLOT_BYTES;
static_assert(BANK_START % SLOT_BYTES == 0 && (SLOT_BYTES & (SLOT_BYTES - 1)) == 0, "slots are aligned powers of two");

// The DMA channel takes IISFIF's address as a number; the register map names the location.
inline uint32 address_of(volatile uint32 &location) { return reinterpret_cast<uint32>(&location); }

constexpr uint32 FRAME_BYTES = 4;

uint8 iomode = 0;
volatile uint8 flag = 0;  // also written by isr_bdma0

// Whole frames only: the bytes of a last incomplete frame are never read.
inline uint32 whole_frames_bytes(uint32 length) { return length & ~(FRAME_BYTES - 1); }

// A DMA count must fit its 20-bit field and keep the left/right order of the next transfer.
inline uint32 dma_count(uint32 length) { return whole_frames_bytes(length > BDMA_MAX_BYTES ? BDMA_MAX_BYTES : length); }

// Samples travel as their 16-bit patterns, loaded zero-extended: the loop spends nothing on
// sign extension. A frame goes in once the transmit count (IISFCON bits 7..4) is 6 or less,
// tested in place.
inline void put_frame(uint16 ch0, uint16 ch1) {
    while ((IISFCON & 0xF0) > (FIFO_SAMPLES - 2) << 4) {}
    IISFIF = ch0;
    IISFIF = ch1;
}

// Sample data at an odd address (a "data" tag at an odd offset) cannot be read as 16-bit
// words: it is assembled byte by byte instead.
void play_bytewise(const uint8 *p, uint32 bytes) {
    for (const uint8 *end = p + whole_frames_bytes(bytes); p != end; p += FRAME_BYTES)
        put_frame(static_cast<uint16>(p[0] | (p[1] << 8)), static_cast<uint16>(p[2] | (p[3] << 8)));
}

// The end of the 32 KiB slot a recording lives in: the slot's own end inside the bank, and
// 32 KiB from the recording's start anywhere else.
uint32 slot_end(uint32 file) {
    if (file >= BANK_START && file < BANK_END) return (file & ~(SLOT_BYTES - 1)) + SLOT_BYTES;
    return file > 0xFFFFFFFF - SLOT_BYTES ? 0xFFFFFFFF : file + SLOT_BYTES;
}

}  // namespace

extern "C" {
__attribute__((interrupt("IRQ"))) static void isr_bdma0(void);
}

// The one-shot transfer's count is done: the last sample is in the FIFO.
static void isr_bdma0(void) {
    IISCON = IISCON & ~IISCON_ENABLE;
    flag = 0;
    I_ISPC = BIT_BDMA0;
}

extern "C" void iis_init(uint8 mode) {
    power_on(IIS);
    PCONC = PCONC | 0xFF;                   // PC0..PC3: IISLRCK, IISDO, IISDI, IISCLK
    PUPC = (PUPC & ~0xFu) | 0xB;            // pull-up only on IISDI, the input
    PCONE = (PCONE & ~0x30000u) | 0x20000;  // PE8: CODECLK to the codec
    PUPE = PUPE | 0x100;
    IISPSR = PRESCALERS_DIV16;
    IISMOD = IISMOD_MASTER_IIS_16BIT_256FS;
    if (mode == IIS_DMA) {
        IISFCON = 0;
        IISCON = 0;
        bdma0_init();
        bdma0_open(isr_bdma0);
        flag = 0;
    } else if (mode == IIS_POLLING) {
        IISMOD = IISMOD | IISMOD_TRANSFER;
        IISFCON = IISFCON_TX_FIFO | IISFCON_RX_FIFO;
        IISCON = IISCON_PRESCALER | IISCON_ENABLE;  // runs from here on, for ever
    }
    iomode = mode;
}

extern "C" void iis_putSample(int16 ch0, int16 ch1) { put_frame(static_cast<uint16>(ch0), static_cast<uint16>(ch1)); }

extern "C" void iis_getSample(int16 *ch0, int16 *ch1) {
    while ((IISFCON & 0xF) <= 1) {}
    *ch0 = static_cast<int16>(IISFIF);
    *ch1 = static_cast<int16>(IISFIF);
}

extern "C" void iis_play(int16 *buffer, uint32 length, uint8 loop) {
    if (iomode == IIS_DMA) {
        uint32 count = dma_count(length);
        if (count == 0) return;  // nothing to send: no transfer starts, the flag stays as it is
        while (flag) {}
        BDISRC0 = reinterpret_cast<uint32>(buffer) | BDMA_HALFWORDS_INCREMENTING;
        BDIDES0 = BDMA_TO_PERIPHERAL_FIXED | address_of(IISFIF);
        BDCON0 = 0;
        BDICNT0 = count | BDICNT_IIS_REQUEST | BDICNT_ENABLE | (loop ? BDICNT_RELOAD : BDICNT_INTERRUPT_WHEN_DONE);
        IISMOD = (IISMOD & ~IISMOD_TRANSFER) | IISMOD_TX;
        IISFCON = IISFCON_TX_FIFO | IISFCON_TX_DMA;
        IISCON = IISCON_TX_DMA | IISCON_PRESCALER | IISCON_ENABLE;
        flag = 1;
    } else if (iomode == IIS_POLLING) {
        const uint16 *p = reinterpret_cast<const uint16 *>(buffer);
        for (const uint16 *end = p + whole_frames_bytes(length) / 2; p != end; p += 2) put_frame(p[0], p[1]);
    }
}

extern "C" void iis_rec(int16 *buffer, uint32 length) {
    if (iomode == IIS_DMA) {
        uint32 count = dma_count(length);
        if (count == 0) return;
        while (flag) {}
        BDISRC0 = BDMA_HALFWORDS_FIXED | address_of(IISFIF);
        BDIDES0 = reinterpret_cast<uint32>(buffer) | BDMA_TO_MEMORY_INCREMENTING;
        BDCON0 = 0;
        BDICNT0 = count | BDICNT_IIS_REQUEST | BDICNT_INTERRUPT_WHEN_DONE | BDICNT_ENABLE;
        IISMOD = (IISMOD & ~IISMOD_TRANSFER) | IISMOD_RX;
        IISFCON = IISFCON_RX_FIFO | IISFCON_RX_DMA;
        IISCON = IISCON_RX_DMA | IISCON_PRESCALER | IISCON_ENABLE;
        flag = 1;
    } else if (iomode == IIS_POLLING) {
        for (int16 *p = buffer, *end = buffer + whole_frames_bytes(length) / 2; p != end; p += 2) {
            int16 ch0, ch1;
            iis_getSample(&ch0, &ch1);
            p[0] = ch0;
            p[1] = ch1;
        }
    }
}

extern "C" void iis_pause(void) {
    IISCON = IISCON & ~IISCON_ENABLE;
    flag = 0;
}

extern "C" void iis_continue(void) {
    IISCON = IISCON | IISCON_ENABLE;
    flag = 1;
}

extern "C" uint8 iis_status(void) { return flag; }

// Plays the recording whose first "data" tag lies inside its slot, from the samples after the
// tag's length field, for that length or up to the end of the slot, whichever comes first. A
// slot without the tag plays nothing. Samples at an odd address play byte by byte in polling
// mode; DMA moves 16-bit words only, so in DMA mode such a recording plays nothing.
extern "C" void iis_playwawFile(uint8 *fileAddr) {
    const uint32 file = reinterpret_cast<uint32>(fileAddr);
    WavSamples samples;
    if (!wav_locate(fileAddr, slot_end(file) - file, &samples)) return;
    const uint8 *data = fileAddr + samples.offset;
    if (reinterpret_cast<uint32>(data) & 1) {
        if (iomode == IIS_POLLING) play_bytewise(data, samples.bytes);
        return;
    }
    iis_play(reinterpret_cast<int16 *>(const_cast<uint8 *>(data)), samples.bytes, 0);
}
