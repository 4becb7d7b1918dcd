// The exhibition as the firmware compiles it: a header of string literals, one macro per
// text and title, that the kiosk's sources put into their arrays and tables. The firmware
// keeps its names and sizes; the header brings only the bytes.
#pragma once

#include <string>
#include <string_view>

#include "exhibition.hpp"

namespace exhibition {

// `latin1` as a C string literal of the same bytes: printable ASCII as it is, everything else
// as a hexadecimal escape that ends its literal, so that no letter after it joins the escape.
std::string c_string_literal(std::string_view latin1);

// The header: WELCOME_TEXT; for each picture <NAME>_ES_TEXT, <NAME>_EN_TEXT, <NAME>_TITLE_ES,
// <NAME>_TITLE_EN and <NAME>_CONSOLE_TITLE.
std::string firmware_header(const Exhibition& exhibition);

}  // namespace exhibition
