// The report's pages: index.html for curators, tying the figures, sounds and screens together,
// and narrations.csv with each narration's figures for a spreadsheet.
#pragma once

#include <string>
#include <vector>

#include "exhibition.hpp"
#include "kiosk_screens.hpp"
#include "narration_figures.hpp"

namespace content_report {

// Where the report keeps the files of a narration, relative to its folder.
std::string sound_file(const exhibition::Narration& narration);
std::string waveform_file(const exhibition::Narration& narration);
inline constexpr const char* contact_sheet_file = "contact_sheet.png";

std::string index_page(const exhibition::Exhibition& exhibition, const std::vector<NarrationFigures>& narrations,
                       const KioskScreens& screens);
std::string narrations_csv(const std::vector<NarrationFigures>& narrations);

}  // namespace content_report
