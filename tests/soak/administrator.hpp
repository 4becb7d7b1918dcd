// An administrator at the console, from the language menu: sessions that list the pictures and
// show or hide them, set the clock, and try options that do not exist, every answer checked
// byte for byte against what the console must say.
#pragma once

#include "clock_check.hpp"
#include "kiosk_expectations.hpp"
#include "report.hpp"
#include "soak_board.hpp"
#include "soak_options.hpp"

#include <string>

namespace soak {

class Administrator {
public:
    Administrator(SoakBoard& kiosk, const Exhibit& exhibit, Report& report, ClockCheck& clock, Random& random)
        : kiosk_(kiosk), exhibit_(exhibit), report_(report), clock_(clock), random_(random) {}
    // One session, from the menu the console opens with to the option that leaves it; `flags`
    // are the pictures shown, as the console is told to change them.
    void session(Flags& flags);

private:
    void exchange(const std::string& line, const std::string& reply);
    void set_clock();

    SoakBoard& kiosk_;
    const Exhibit& exhibit_;
    Report& report_;
    ClockCheck& clock_;
    Random& random_;
};

}  // namespace soak
