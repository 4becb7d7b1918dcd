#include "narration_checks.hpp"

#include <algorithm>
#include <cctype>
#include <string>

#include "bank_layout.hpp"
#include "sintesisVoz_phases.h"
#include "spoken_units.hpp"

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

namespace {

// A letter of ISO 8859-1: the accented and other letters of 0xC0 to 0xFF (but × and ÷).
bool latin1_letter(char c) {
    const auto u = static_cast<unsigned char>(c);
    return std::isalpha(u) || (u >= 0xC0 && u != 0xD7 && u != 0xF7);
}

// Where the engine sounds something: a letter, ñ or a digit once normalised.
bool sounded(char normalised) {
    return normalised != '-' && normalised != ' ' && normalised != ',' && normalised != '.';
}

// "`pi n gi no`": the units the engine plays for a piece of text, as `say --ids` names them.
std::string spoken_form(std::string_view latin1) {
    std::string form;
    for (std::size_t unit : syllables::units_of_whole_text(std::string(latin1)))
        form += (form.empty() ? "" : " ") + std::string(syllables::units[unit].name);
    return form;
}

}  // namespace

std::vector<HeardDifference> heard_differences(std::string_view latin1) {
    const std::string simple = normalised(latin1);
    std::vector<HeardDifference> found;
    // The engine's words: what lies between its pauses (spaces, commas, full stops), the
    // characters it skips included, since they join what is on either side of them.
    for (std::size_t start = 0; start < latin1.size();) {
        if (simple[start] == ' ' || simple[start] == ',' || simple[start] == '.') {
            ++start;
            continue;
        }
        std::size_t end = start;
        while (end < latin1.size() && simple[end] != ' ' && simple[end] != ',' && simple[end] != '.') ++end;
        const std::string_view word = latin1.substr(start, end - start);
        const std::string form = spoken_form(word);
        const auto add = [&](std::size_t at, std::string what) {
            found.push_back({start + at, word, form, std::move(what)});
        };
        for (std::size_t k = 0; k < word.size(); ++k) {
            const char n = simple[start + k];
            const char previous = k > 0 ? simple[start + k - 1] : '\0';
            const char next = k + 1 < word.size() ? simple[start + k + 1] : '\0';
            if (n == '-' && latin1_letter(word[k])) {
                add(k, "the engine skips the letter " + character_name(word[k]));
            } else if (word[k] == '\xFC' && (previous == 'g' || previous == 'q') && (next == 'e' || next == 'i')) {
                add(k, std::string("the engine drops the \u00FC: it reads \"") + previous + "\u00FC" + next +
                           "\" as \"" + previous + "u" + next + "\", whose u is silent");
            } else if (n == '-' && k > 0 && sounded(previous)) {
                // A run of skipped signs inside a word: a word on each side is joined to the other.
                std::size_t run = k;
                bool joins_like_writing = true;
                while (run < word.size() && simple[start + run] == '-') {
                    joins_like_writing &= word[run] == '-' || word[run] == '\'';
                    ++run;
                }
                if (run < word.size() && !joins_like_writing)
                    add(k,
                        character_name(word[k]) + " joins the words on either side of it, with no pause between them");
                k = run - 1;
            } else if (n >= '0' && n <= '9' && next >= '0' && next <= '9' && !(previous >= '0' && previous <= '9')) {
                add(k, "a number is read digit by digit, with no gap between them (write it in words)");
            }
        }
        start = end;
    }
    return found;
}

std::size_t phonetic_length(std::string_view latin1) {
    const std::string simple = normalised(latin1);
    // A digit, the longest rewrite, becomes six letters.
    std::string phonetic(6 * simple.size() + 1, '\0');
    faseBilitera(simple.c_str(), phonetic.data(), static_cast<uint32>(phonetic.size()));
    return std::string_view(phonetic.c_str()).size();
}

// The word as a message shows it: UTF-8, and what the eye would not see (a tab, a line break)
// as its sign.
std::string shown(std::string_view latin1) {
    std::string text;
    for (char c : latin1) {
        if (c == '\t') text += "\u2409";
        else if (c == '\n') text += "\u240A";
        else if (c == '\r') text += "\u240D";
        else text += to_utf8(std::string_view(&c, 1));
    }
    return text;
}

void check_narration(const Latin1Text& text, Diagnostics& diagnostics, const std::vector<std::string>& heard,
                     std::vector<bool>* heard_used, std::string_view heard_line) {
    const std::string_view bytes = text.bytes;
    if (bytes.size() > longest_text) {
        diagnostics.push_back({Severity::error, text.position_of(longest_text),
                               "the text is " + std::to_string(bytes.size()) + " characters long and the kiosk holds " +
                                   std::to_string(longest_text) + ": from here on it would not be spoken; shorten it"});
        return;
    }
    if (const std::size_t phonetic = phonetic_length(bytes); phonetic > longest_text) {
        diagnostics.push_back({Severity::error, text.position_of(first_not_fitting(bytes)),
                               "the speech engine rewrites this text into " + std::to_string(phonetic) +
                                   " letters (each digit becomes its name, 'w' becomes 'gu') and holds " +
                                   std::to_string(longest_text) +
                                   ": from here on it would not be spoken; shorten the text"});
        return;
    }
    if (phonetic_length(bytes) == 0)
        diagnostics.push_back({Severity::warning, {text.file, 0, 0}, "the kiosk says nothing for this text"});
    // Only what makes the kiosk say something else than the text reads as: signs it does not
    // speak (tabs, ¿, quotation marks) between a word and a pause change nothing a visitor hears.
    for (const HeardDifference& d : heard_differences(bytes)) {
        const auto accepted = std::find(heard.begin(), heard.end(), d.spoken);
        if (accepted != heard.end()) {
            if (heard_used) (*heard_used)[static_cast<std::size_t>(accepted - heard.begin())] = true;
            continue;
        }
        diagnostics.push_back({Severity::warning, text.position_of(d.at),
                               "\"" + shown(d.word) + "\": " + d.what + ": the engine says `" + d.spoken +
                                   "`. If that is how it should sound, add `" + d.spoken + "` to the line " +
                                   std::string(heard_line) + " in exhibition.txt"});
    }
}

}  // namespace exhibition
