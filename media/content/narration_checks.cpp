#include "narration_checks.hpp"

#include <string>

#include "sintesisVoz_phases.h"

namespace exhibition {
namespace {

// Each buffer of the engine holds a text of TXT_MAXLEN - 1 characters and its terminating zero.
constexpr std::size_t longest_text = TXT_MAXLEN - 1;

std::string normalised(std::string_view latin1) {
    const std::string input(latin1);
    std::string out(input.size() + 1, '\0');
    faseMonolitera(input.c_str(), out.data(), static_cast<uint32>(out.size()));
    out.resize(input.size());
    return out;
}

// The first index of `latin1` whose phonetic form no longer fits, found by halving: the
// rewriting reads at most two characters ahead, so the length of the form grows with the prefix.
std::size_t first_not_fitting(std::string_view latin1) {
    std::size_t fits = 0, fails = latin1.size();
    while (fails - fits > 1) {
        const std::size_t middle = (fits + fails) / 2;
        (phonetic_length(latin1.substr(0, middle)) <= longest_text ? fits : fails) = middle;
    }
    return fits;
}

}  // namespace

std::vector<SkippedCharacter> skipped_characters(std::string_view latin1) {
    const std::string simple = normalised(latin1);
    std::vector<SkippedCharacter> skipped;
    for (std::size_t i = 0; i < latin1.size(); ++i) {
        if (simple[i] != '-') continue;
        SkippedCharacter* known = nullptr;
        for (SkippedCharacter& s : skipped)
            if (s.character == latin1[i]) known = &s;
        if (known == nullptr) known = &skipped.emplace_back(SkippedCharacter{latin1[i], 0, i});
        ++known->count;
    }
    return skipped;
}

std::size_t phonetic_length(std::string_view latin1) {
    const std::string simple = normalised(latin1);
    // A digit, the longest rewrite, becomes six letters.
    std::string phonetic(6 * simple.size() + 1, '\0');
    faseBilitera(simple.c_str(), phonetic.data(), static_cast<uint32>(phonetic.size()));
    return std::string_view(phonetic.c_str()).size();
}

void check_narration(const Latin1Text& text, Diagnostics& diagnostics) {
    const std::string_view bytes = text.bytes;
    if (bytes.size() > longest_text) {
        diagnostics.push_back({Severity::error, text.position_of(longest_text),
                               "the text is " + std::to_string(bytes.size()) + " characters long and the kiosk holds " +
                                   std::to_string(longest_text) + ": from here on it would not be spoken; shorten it"});
        return;
    }
    if (const std::size_t phonetic = phonetic_length(bytes); phonetic > longest_text) {
        diagnostics.push_back(
            {Severity::error, text.position_of(first_not_fitting(bytes)),
             "the speech engine rewrites this text into " + std::to_string(phonetic) +
                 " letters (each digit becomes its name, 'w' becomes 'gu') and holds " +
                 std::to_string(longest_text) + ": from here on it would not be spoken; shorten the text"});
        return;
    }
    if (phonetic_length(bytes) == 0)
        diagnostics.push_back({Severity::warning, {text.file, 0, 0}, "the kiosk says nothing for this text"});
    for (const SkippedCharacter& s : skipped_characters(bytes)) {
        std::string message = "the speech engine skips " + character_name(s.character);
        if (s.count > 1) message += ", " + std::to_string(s.count) + " times (the first is here)";
        diagnostics.push_back({Severity::warning, text.position_of(s.first),
                               message + ": it is neither spoken nor a pause"});
    }
}

}  // namespace exhibition
