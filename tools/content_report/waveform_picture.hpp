// A narration's waveform, time running to the right, with the name of each unit under the
// stretch of sound it plays and a mark at every second.
#pragma once

#include "grey_raster.hpp"
#include "narration_figures.hpp"

namespace content_report {

inline constexpr int waveform_pixels_per_second = 200;

GreyRaster waveform_picture(const NarrationFigures& figures);

}  // namespace content_report
