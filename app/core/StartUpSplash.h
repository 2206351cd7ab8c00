#pragma once
// The program's splash picture at start-up: "zol-splash.svg" sized for the
// chosen display, the version written on it, shown by the framework's
// splash frame over that display's client area.

#include "framework/core/String.h"

#include <wx/bitmap.h>
#include <wx/gdicmn.h>

namespace vorn {
class ISettings;
namespace gui::wx {
class SplashFrame;
}
}  // namespace vorn

// The display of the setting "display_index" when there are at least two
// displays and it names one; otherwise display 0.
unsigned splashDisplayIndex(const vorn::ISettings& settings);
// The picture's width at 96 dots per inch: 300 when the resolution is
// unknown (ppi 0), else the larger side of the client area / 6 × 100 / the
// display's percentage of 96 dots per inch.
int splashPictureWidth(const wxSize& clientArea, int ppi);
// The picture rendered at scalePercent with the version text drawn on it.
wxBitmap renderSplashPicture(int width, int scalePercent, const vorn::String& version);
// Creates and shows the splash on the chosen display (see SplashFrame).
vorn::gui::wx::SplashFrame* createStartUpSplash(const vorn::ISettings& settings, const vorn::String& version);
