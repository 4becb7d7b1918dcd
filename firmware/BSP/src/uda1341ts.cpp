// The UDA1341TS codec over the L3 bus: reset and format set-up, volume, mute and converter
// power. The codec's registers cannot be read back, so `volume` and `state` record what was
// last sent.
#include "uda1341ts.h"
#include "l3.h"

namespace {

constexpr uint8 ADDRESS = 0x05;  // the codec's 6-bit L3 address
constexpr uint8 DATA0 = 0x0;
constexpr uint8 DATA1 = 0x1;  // peak level, read only: never addressed here
constexpr uint8 STATUS = 0x2;
constexpr uint8 EA = 0x18 << 3;  // extended-address prefix of a data-0 byte
constexpr uint8 ED = 0x7 << 5;   // extended-data prefix

constexpr uint8 address_byte(uint8 type) { return static_cast<uint8>((ADDRESS << 2) | type); }
static_assert(address_byte(DATA0) == 0x14 && address_byte(DATA1) == 0x15 && address_byte(STATUS) == 0x16);
static_assert(EA == 0xC0 && ED == 0xE0);

// Status 0 (bit 7 clear): reset, system clock 256 fs (SC 10), IIS input format (000), DC filter off.
constexpr uint8 STATUS0_RESET = 0x40;
constexpr uint8 STATUS0_256FS_IIS = 0x20;
// Status 1 (bit 7 set) with input gain +6 dB; the low two bits power the ADC (bit 1) and DAC (bit 0).
constexpr uint8 STATUS1_IGS = 0xA0;
// Data 0, bits 7..6 = 10: mute (bit 2), no de-emphasis, flat tone.
constexpr uint8 DATA0_MODE = 0x80;
constexpr uint8 DATA0_MUTE = 0x04;
// Extended register 2: microphone sensitivity 000, mixer mode 01 (input channel 1).
constexpr uint8 EXT_MIC_MIXER = 2;
constexpr uint8 MIC0_MIXER_CHANNEL1 = 0x01;

uint8 volume = 0;
uint8 state = 0;

void send(uint8 type, uint8 data) {
    L3_putByte(address_byte(type), L3_ADDR_MODE);
    L3_putByte(data, L3_DATA_MODE);
}

void send_power(void) { send(STATUS, static_cast<uint8>(STATUS1_IGS | state)); }

}  // namespace

extern "C" void uda1341ts_init(void) {
    L3_init();
    L3_putByte(address_byte(STATUS), L3_ADDR_MODE);
    L3_putByte(STATUS0_RESET | STATUS0_256FS_IIS, L3_DATA_MODE);
    L3_putByte(STATUS0_256FS_IIS, L3_DATA_MODE);
    L3_putByte(address_byte(DATA0), L3_ADDR_MODE);
    L3_putByte(EA | EXT_MIC_MIXER, L3_DATA_MODE);
    L3_putByte(ED | MIC0_MIXER_CHANNEL1, L3_DATA_MODE);
    uda1341ts_setvol(VOL_MAX);
    uda1341ts_on(UDA_DAC);
    uda1341ts_on(UDA_ADC);
}

extern "C" void uda1341ts_mute(uint8 on) { send(DATA0, on ? DATA0_MODE | DATA0_MUTE : DATA0_MODE); }

extern "C" void uda1341ts_on(uint8 converter) {
    state |= converter & (UDA_DAC | UDA_ADC);
    send_power();
}

extern "C" void uda1341ts_off(uint8 converter) {
    state &= static_cast<uint8>(~converter);
    send_power();
}

extern "C" uint8 uda1341ts_status(uint8 converter) { return (state & converter) >> (converter == UDA_ADC ? 1 : 0); }

extern "C" void uda1341ts_setvol(uint8 vol) {
    volume = vol & VOL_MAX;
    send(DATA0, static_cast<uint8>(VOL_MAX - volume));  // an attenuation code: 0 is 0 dB
}

extern "C" uint8 uda1341ts_getvol(void) { return volume; }
