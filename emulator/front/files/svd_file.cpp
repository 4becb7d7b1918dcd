#include "front/files/svd_file.hpp"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace emu {
namespace {

// Which block raises each interrupt source, by its identifier (UERR01 serves both UARTs; it is
// listed with UART0).
constexpr std::string_view kSourceOwner[InterruptController::kSources] = {
    "ADC",  "RTC",  "UART1", "UART0",  "SIO",    "IIC",    "UART1",  "UART0",  "PWM",
    "PWM",  "PWM",  "PWM",   "PWM",    "PWM",    "UART0",  "WDT",    "BDMA",   "BDMA",
    "ZDMA", "ZDMA", "RTC",   "IOPORT", "IOPORT", "IOPORT", "IOPORT", "IOPORT",
};

std::string hex(std::uint32_t value, int digits = 8) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

std::string escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

class Xml {
public:
    explicit Xml(int depth) : depth_(depth) {}
    void open(std::string_view tag) {
        indent();
        text_ += "<" + std::string(tag) + ">\n";
        ++depth_;
    }
    void close(std::string_view tag) {
        --depth_;
        indent();
        text_ += "</" + std::string(tag) + ">\n";
    }
    void element(std::string_view tag, std::string_view value) {
        indent();
        text_ += "<" + std::string(tag) + ">" + escaped(value) + "</" + std::string(tag) + ">\n";
    }
    const std::string& text() const { return text_; }

private:
    void indent() { text_.append(2 * static_cast<std::size_t>(depth_), ' '); }
    std::string text_;
    int depth_;
};

const char* access_of(const Register& r) {
    switch (r.access) {
        case Access::ReadOnly: return "read-only";
        case Access::WriteOnly: return "write-only";
        default: return "read-write";
    }
}

std::uint32_t bits_of(const Field& f) { return static_cast<std::uint32_t>(((1ull << f.width) - 1) << f.lsb); }

void write_register(Xml& xml, const Device& device, unsigned index) {
    const Register& r = device.registers()[index];
    const unsigned bits = r.widths & kWord ? 32 : r.widths & kHalfWord ? 16 : 8;
    xml.open("register");
    xml.element("name", device.register_name(index));
    std::string description(r.description);
    if (r.storage == Storage::Absent) description += " (not modelled by the emulated board)";
    xml.element("description", description);
    xml.element("addressOffset", hex(r.offset, 3));
    xml.element("size", std::to_string(bits));
    xml.element("access", access_of(r));
    xml.element("resetValue", hex(r.reset));
    if (r.write_one_to_clear) xml.element("modifiedWriteValues", "oneToClear");
    if (r.read_effect == ReadEffect::Pops) xml.element("readAction", "modify");
    if (r.read_effect == ReadEffect::Clears) xml.element("readAction", "clear");
    if (!r.fields.empty()) {
        xml.open("fields");
        for (const Field& f : r.fields) {
            xml.open("field");
            xml.element("name", f.name);
            if (!f.description.empty()) xml.element("description", f.description);
            xml.element("bitOffset", std::to_string(f.lsb));
            xml.element("bitWidth", std::to_string(f.width));
            const bool status = (bits_of(f) & ~r.read_only) == 0;
            xml.element("access", r.access != Access::ReadWrite ? access_of(r) : status ? "read-only" : "read-write");
            xml.close("field");
        }
        xml.close("fields");
    }
    xml.close("register");
}

void write_peripheral(Xml& xml, const Device& device) {
    xml.open("peripheral");
    xml.element("name", device.identifier());
    std::string description(device.name());
    description[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(description[0])));
    xml.element("description", description);
    xml.element("baseAddress", hex(device.base()));
    xml.open("addressBlock");
    xml.element("offset", "0x0");
    xml.element("size", hex(device.span(), 1));
    xml.element("usage", "registers");
    xml.close("addressBlock");
    for (unsigned n = 0; n < InterruptController::kSources; ++n)
        if (kSourceOwner[n] == device.identifier()) {
            xml.open("interrupt");
            xml.element("name", InterruptController::source_name(n));
            xml.element("value", std::to_string(n));
            xml.close("interrupt");
        }
    xml.open("registers");
    for (unsigned i = 0; i < device.registers().size(); ++i) write_register(xml, device, i);
    xml.close("registers");
    xml.close("peripheral");
}

}  // namespace

std::string s3c44b0x_svd(const Board& board) {
    Xml xml(1);
    xml.element("vendor", "Samsung");
    xml.element("name", fw::CPU);
    xml.element("version", "1.0");
    xml.element("description",
                "ARM7TDMI microcontroller, its special registers as the kiosk's emulated board "
                "models them (names as in the processor's manual)");
    xml.element("addressUnitBits", "8");
    xml.element("width", "32");
    xml.element("size", "32");
    xml.element("access", "read-write");
    xml.element("resetValue", hex(0));
    xml.element("resetMask", hex(0xFFFFFFFF));
    xml.open("peripherals");
    for (const Device* d : board.devices())
        if (kSpecialRegisterSpace.contains(d->base())) write_peripheral(xml, *d);
    xml.close("peripherals");
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<!-- Made by s3c44b0x-svd from the register tables of the emulated S3CEV40: do not edit. -->\n"
           "<device schemaVersion=\"1.3\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xs:noNamespaceSchemaLocation=\"CMSIS-SVD.xsd\">\n" +
           xml.text() + "</device>\n";
}

}  // namespace emu
