#include "report_page.hpp"

#include <cstdio>

#include "bank_layout.hpp"
#include "latin1_text.hpp"

namespace content_report {
namespace {

namespace fs = std::filesystem;

std::string escaped(std::string_view utf8) {
    std::string html;
    for (char c : utf8) {
        switch (c) {
            case '&': html += "&amp;"; break;
            case '<': html += "&lt;"; break;
            case '>': html += "&gt;"; break;
            case '"': html += "&quot;"; break;
            default: html += c;
        }
    }
    return html;
}

// Latin-1 text for the page; tabs and line breaks, which the kiosk does not speak, shown.
std::string shown_text(std::string_view latin1) {
    std::string html;
    for (char c : latin1) {
        if (c == '\t') html += "<span class=\"mark\" title=\"tab\">\xE2\x87\xA5</span>";
        else if (c == '\n') html += "<span class=\"mark\" title=\"line break\">\xE2\x86\xB5</span>\n";
        else html += escaped(exhibition::to_utf8(std::string(1, c)));
    }
    return html;
}

std::string decimal(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string link_to(const fs::path& file, const fs::path& folder) {
    return escaped(fs::relative(file, folder).string());
}

std::string skipped_list(const NarrationFigures& figures) {
    if (figures.skipped.empty()) return "nothing";
    std::string list;
    for (const exhibition::SkippedCharacter& s : figures.skipped) {
        const exhibition::Position at = figures.narration->text.position_of(s.first);
        if (!list.empty()) list += "; ";
        list += escaped(exhibition::character_name(s.character)) + " \xC3\x97" + std::to_string(s.count) +
                " (first at " + std::to_string(at.line) + ":" + std::to_string(at.column) + ")";
    }
    return list;
}

// What a narration is for, in the curator's terms.
std::string purpose(const exhibition::Exhibition& exhibition, const exhibition::Narration& narration) {
    for (const exhibition::Picture& picture : exhibition.pictures)
        for (const auto& [text, language] :
             {std::pair(&picture.text_es, "Spanish"), std::pair(&picture.text_en, "English")})
            if (text == &narration)
                return "picture " + std::to_string(picture.number) + ", " +
                       escaped(exhibition::to_utf8(picture.title_es.bytes)) + ", in " + language;
    return "the welcome, under the language menu";
}

std::string duration(const NarrationFigures& figures) { return decimal(figures.seconds(), 2) + " s"; }

constexpr const char* style = R"(
body { font-family: sans-serif; max-width: 1100px; margin: 2em auto; padding: 0 1em; color: #222; }
table { border-collapse: collapse; } td, th { border: 1px solid #ccc; padding: .3em .6em; text-align: left; }
td.number { text-align: right; }
.text { white-space: pre-wrap; background: #f6f6f6; padding: .6em; border-left: 3px solid #999; }
.mark { color: #b00; } .wave { overflow-x: auto; border: 1px solid #ddd; }
pre { background: #f6f6f6; padding: .6em; } img.sheet { max-width: 100%; }
.units { font-family: monospace; font-size: 90%; }
)";

}  // namespace

std::string sound_file(const exhibition::Narration& narration) { return "sounds/" + narration.name + ".wav"; }
std::string waveform_file(const exhibition::Narration& narration) { return "waveforms/" + narration.name + ".png"; }

std::string index_page(const exhibition::Exhibition& exhibition, const std::vector<NarrationFigures>& narrations,
                       const KioskScreens& screens) {
    const fs::path report = screens.folder.parent_path();
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<title>The exhibition: content report</title>\n<style>" +
        std::string(style) + "</style>\n</head>\n<body>\n";
    page +=
        "<h1>The exhibition as the kiosk presents it</h1>\n<p>Made by <code>make content-report</code> from <code>" +
        escaped(exhibition.folder.string()) +
        "</code> and the image built from it. The screens are the kiosk's own, run on the emulated board. Each "
        "sound is what the board plays for its text: the recording of every unit the speech engine cuts it "
        "into, one after another, at " +
        std::to_string(syllables::sample_rate) + " frames a second.</p>\n";

    page += "<h2>What the build says</h2>\n";
    const exhibition::Diagnostics diagnostics = exhibition.all_diagnostics();
    if (diagnostics.empty()) page += "<p>Nothing: every text and title is as the kiosk holds it.</p>\n";
    else page += "<ul>\n";
    for (const exhibition::Diagnostic& d : diagnostics)
        page += "<li><code>" + escaped(exhibition::format(d)) + "</code></li>\n";
    if (!diagnostics.empty()) page += "</ul>\n";

    page += "<h2>Screens</h2>\n<p><img class=\"sheet\" src=\"" + std::string(contact_sheet_file) +
            "\" alt=\"the language menu, the two visitor menus and the five pictures\"></p>\n<p>One by one:";
    for (const fs::path& screen : {screens.language_menu, screens.menu_es, screens.menu_en})
        page +=
            " <a href=\"" + link_to(screens.folder / screen, report) + "\">" + escaped(screen.stem().string()) + "</a>";
    for (const fs::path& screen : screens.pictures)
        page +=
            " <a href=\"" + link_to(screens.folder / screen, report) + "\">" + escaped(screen.stem().string()) + "</a>";
    page += ".</p>\n<h2>Administration console</h2>\n<p>The list of pictures as the console sends it:</p>\n<pre>" +
            escaped(exhibition::to_utf8(screens.console_list)) + "</pre>\n";

    page +=
        "<h2>Narrations</h2>\n<table>\n<tr><th>narration</th><th>file</th><th>duration</th><th>units</th>"
        "<th>skipped by the speech engine</th><th>for</th></tr>\n";
    for (const NarrationFigures& n : narrations)
        page += "<tr><td><a href=\"#" + n.narration->name + "\">" + n.narration->name + "</a></td><td>" +
                link_to(n.narration->text.file, exhibition.folder) + "</td><td class=\"number\">" + duration(n) +
                "</td><td class=\"number\">" + std::to_string(n.units.size()) + "</td><td>" + skipped_list(n) +
                "</td><td>" + purpose(exhibition, *n.narration) + "</td></tr>\n";
    page +=
        "</table>\n<p>A tab is shown as <span class=\"mark\">\xE2\x87\xA5</span>: the kiosk neither speaks it nor "
        "pauses for it. Only a comma, a full stop or a space make a pause.</p>\n";

    for (const NarrationFigures& n : narrations) {
        const exhibition::Narration& narration = *n.narration;
        page += "<h3 id=\"" + narration.name + "\">" + narration.name + ": " + purpose(exhibition, narration) +
                "</h3>\n<p><code>" + link_to(narration.text.file, exhibition.folder) + "</code>: " + duration(n) +
                ", " + std::to_string(n.units.size()) + " units, " + std::to_string(n.frames()) +
                " frames. Skipped: " + skipped_list(n) + ".</p>\n";
        page += "<div class=\"text\">" + shown_text(narration.text.bytes) + "</div>\n";
        page += "<p><audio controls preload=\"none\" src=\"" + sound_file(narration) + "\"></audio> <a href=\"" +
                sound_file(narration) + "\">" + sound_file(narration) + "</a></p>\n";
        page += "<div class=\"wave\"><img src=\"" + waveform_file(narration) + "\" alt=\"waveform of " +
                narration.name + "\"></div>\n<p class=\"units\">";
        for (const SpokenUnit& unit : n.units) page += std::string(syllables::units[unit.unit].name) + " ";
        page += "</p>\n";
    }
    return page + "</body>\n</html>\n";
}

std::string narrations_csv(const std::vector<NarrationFigures>& narrations) {
    std::string csv = "narration,units,frames,seconds\n";
    for (const NarrationFigures& n : narrations)
        csv += n.narration->name + "," + std::to_string(n.units.size()) + "," + std::to_string(n.frames()) + "," +
               decimal(n.seconds(), 5) + "\n";
    return csv;
}

}  // namespace content_report
