// Narration texts are ISO 8859-1 on the kiosk; authors write UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace say {

// The same text in ISO 8859-1. Throws std::runtime_error naming the first character that has no
// ISO 8859-1 code, or the first byte that is not UTF-8. A leading byte-order mark is dropped.
std::string utf8_to_latin1(std::string_view utf8);

}  // namespace say
