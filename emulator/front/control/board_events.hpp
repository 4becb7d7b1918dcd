// What the board does that a control client can wait on, as the protocol's events, each with
// the virtual time it happened at:
//   SERIAL {"text"}               a line the board sent (its line feed included), or the bytes
//                                 it sent before falling silent for kSerialPause (a prompt)
//   FATAL_ERROR {"report", "message"}   a report of the firmware or the boot program on the
//                                 console ("*** ERROR FATAL: ...", "*** BOOT STOPPED: ...")
//   UNIT_SPOKEN {"index", "name", "number"}   a recording of the syllable bank starts playing
//   NARRATION_FINISHED {"units"}  the firmware stopped feeding the sound interface after units:
//                                 the units said since the previous narration ended
//   SCREEN_CHANGED {"text"}       the panel's picture changed (looked at every kLookEvery):
//                                 the lines of text on it, as query-screen gives them
//   LEDS {"left", "right"}        a LED went on or off
//   SEVEN_SEGMENT {"latch"}       the display's latch took another value (a bit 0 lights a segment)
//   REFUSED_ACCESS {"kind", "address", "size", "write", "value", "pc", "register", "count"}
//                                 an access the board refused (the ones reported on stderr;
//                                 past those, "count" alone says how many there have been)
// The run adds its own: RESET, STOP {"reason", "message"}, SHUTDOWN {"reason"}.
// Watching costs nothing the board does: serial bytes, LEDs, the latch and the units are heard
// as they come; the screen, the refusals and the end of a narration are looked at between two
// slices of the board's run.
#pragma once

#include "board/board.hpp"
#include "front/control/screen_text.hpp"
#include "front/instruments/unit_recorder.hpp"

#include <nlohmann/json.hpp>

#include <deque>
#include <optional>
#include <string>

namespace emu {

class BoardEvents {
public:
    static constexpr Time kSerialPause = 10 * kTicksPerMs;
    static constexpr Time kLookEvery = 10 * kTicksPerMs;

    struct Event {
        std::string name;
        nlohmann::json data;  // with "virtual_seconds"
    };

    BoardEvents() = default;
    BoardEvents(const BoardEvents&) = delete;
    BoardEvents& operator=(const BoardEvents&) = delete;
    ~BoardEvents() { detach(); }

    // `units` may be null (no units are watched then); both must outlive the attachment.
    void attach(Board& board, UnitRecorder* units);
    void detach();
    // Between slices: what only a look shows.
    void look();
    // One of the run's own.
    void add(const std::string& name, nlohmann::json data = nlohmann::json::object());
    bool empty() const { return events_.empty(); }
    Event take();

private:
    void push(const std::string& name, nlohmann::json data, Time at);
    void serial_byte(std::uint8_t byte);
    void end_serial_piece();

    Board* board_ = nullptr;
    UnitRecorder* units_ = nullptr;
    Connection serial_listener_, leds_listener_, latch_listener_, unit_listener_;
    std::string serial_piece_;  // ISO 8859-1
    Time last_byte_ = 0;
    std::optional<Picture> shown_;
    Time next_look_ = 0;
    std::uint64_t refusals_seen_ = 0;
    std::size_t narration_from_ = 0;  // the first unit of the narration under way
    std::deque<Event> events_;
};

}  // namespace emu
