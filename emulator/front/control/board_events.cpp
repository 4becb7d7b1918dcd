#include "front/control/board_events.hpp"

#include "front/host/serial_charset.hpp"

#include <stdexcept>

namespace emu {
namespace {

std::string utf8_of(const std::string& latin1) {
    std::string text;
    for (char c : latin1) text += latin1_to_utf8(static_cast<std::uint8_t>(c));
    return text;
}

const char* refusal_name(Refusal kind) {
    switch (kind) {
        case Refusal::Unimplemented: return "unimplemented";
        case Refusal::WrongWidth: return "wrong-width";
        case Refusal::ReadOnly: return "read-only";
        case Refusal::WriteOnly: return "write-only";
        case Refusal::ClockOff: return "clock-off";
        case Refusal::NotSetUp: return "not-set-up";
    }
    return "?";
}

// "*** ERROR FATAL: ..." (the kiosk's fatalerror), "*** BOOT STOPPED: ..." (the boot program):
// the reports that end a board's work, as they come on the console.
std::optional<std::pair<std::string, std::string>> fatal_report(const std::string& text) {
    const std::size_t start = text.find("*** ");
    if (start == std::string::npos) return std::nullopt;
    const std::size_t colon = text.find(": ", start);
    if (colon == std::string::npos) return std::nullopt;
    const std::string report = text.substr(start + 4, colon - start - 4);
    if (report.empty() || report.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ ") != std::string::npos)
        return std::nullopt;
    std::string message = text.substr(colon + 2);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
    return std::pair{report, message};
}

}  // namespace

void BoardEvents::attach(Board& board, UnitRecorder* units) {
    detach();
    board_ = &board;
    units_ = units;
    serial_listener_ = board.uart0.transmitted.listen([this](std::uint8_t byte) { serial_byte(byte); });
    leds_listener_ = board.leds.lit_changed.listen([this](bool left, bool right) {
        push("LEDS", {{"left", left}, {"right", right}}, board_->now());
    });
    latch_listener_ = board.segments.latched.listen([this](std::uint8_t latch) {
        push("SEVEN_SEGMENT", {{"latch", latch}}, board_->now());
    });
    if (units_) {
        unit_listener_ = units_->unit_started.listen([this](std::size_t index) {
            const std::size_t unit = units_->units()[index];
            push("UNIT_SPOKEN", {{"index", index}, {"name", UnitRecorder::name(unit)}, {"number", unit}},
                 board_->now());
        });
        narration_from_ = units_->units().size();
    }
    shown_ = board.panel();
    next_look_ = board.now();
    refusals_seen_ = board.diagnostics.refused_count();
}

void BoardEvents::detach() {
    if (!board_) return;
    end_serial_piece();
    serial_listener_.reset();
    leds_listener_.reset();
    latch_listener_.reset();
    unit_listener_.reset();
    board_ = nullptr;
    units_ = nullptr;
}

void BoardEvents::push(const std::string& name, nlohmann::json data, Time at) {
    data["virtual_seconds"] = to_seconds(at);
    events_.push_back({name, std::move(data)});
}

void BoardEvents::add(const std::string& name, nlohmann::json data) {
    push(name, std::move(data), board_ ? board_->now() : 0);
}

BoardEvents::Event BoardEvents::take() {
    Event event = std::move(events_.front());
    events_.pop_front();
    return event;
}

void BoardEvents::serial_byte(std::uint8_t byte) {
    serial_piece_.push_back(static_cast<char>(byte));
    last_byte_ = board_->now();
    if (byte == '\n') end_serial_piece();
}

void BoardEvents::end_serial_piece() {
    if (serial_piece_.empty()) return;
    push("SERIAL", {{"text", utf8_of(serial_piece_)}}, last_byte_);
    if (auto report = fatal_report(serial_piece_))
        push("FATAL_ERROR", {{"report", report->first}, {"message", utf8_of(report->second)}}, last_byte_);
    serial_piece_.clear();
}

void BoardEvents::look() {
    if (!board_) return;
    Board& board = *board_;
    const Time now = board.now();
    if (!serial_piece_.empty() && now >= later(last_byte_, kSerialPause)) end_serial_piece();

    const Diagnostics& diagnostics = board.diagnostics;
    for (; refusals_seen_ < diagnostics.refused_count(); ++refusals_seen_) {
        const std::vector<RefusedAccess>& kept = diagnostics.refused_accesses();
        if (refusals_seen_ >= kept.size()) {
            refusals_seen_ = diagnostics.refused_count();
            push("REFUSED_ACCESS", {{"count", refusals_seen_}}, now);
            break;
        }
        const RefusedAccess& a = kept[refusals_seen_];
        push("REFUSED_ACCESS",
             {{"kind", refusal_name(a.kind)},
              {"address", a.address},
              {"size", a.size},
              {"write", a.write},
              {"value", a.value},
              {"pc", a.pc},
              {"register", a.register_name},
              {"count", refusals_seen_ + 1}},
             now);
    }

    if (units_ && units_->units().size() > narration_from_) {
        board.iis.sync();
        const std::optional<Time> fed = board.iis.last_data_frame();
        // The firmware feeds a recording without a pause longer than an interrupt handler's.
        if (fed && now >= later(*fed, kSerialPause)) {
            const std::vector<std::size_t>& units = units_->units();
            push("NARRATION_FINISHED",
                 {{"units",
                   UnitRecorder::json({units.begin() + static_cast<std::ptrdiff_t>(narration_from_), units.end()})}},
                 *fed);
            narration_from_ = units.size();
        }
    }

    if (now < next_look_) return;
    next_look_ = later(now, kLookEvery);
    Picture picture = board.panel();
    if (shown_ && picture == *shown_) return;
    nlohmann::json runs = nlohmann::json::array();
    try {
        // The font is read anew: at power-on the boot program has yet to unpack the image.
        for (const TextRun& run : ScreenFont::of(board).read_screen(picture))
            runs.push_back({{"x", run.place.x},
                            {"y", run.place.y},
                            {"double", run.place.scale == 2},
                            {"text", screen_text_utf8(run.text)}});
    } catch (const std::runtime_error&) {
        // an image without a font: the change is told, with no text
    }
    shown_ = picture;
    push("SCREEN_CHANGED", {{"text", runs}}, now);
}

}  // namespace emu
