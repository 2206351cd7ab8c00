/*
 * Chooses a display, derives the picture's width from its client area and resolution, renders the
 * SVG with the version text and hands the bitmap to a new splash frame. Width is first computed in
 * units of 96 dots per inch and turned into pixels only by the scale percentage during rendering.
 */
#include "app/core/StartUpSplash.h"

#include "framework/core/Exception.h"
#include "framework/core/Settings.h"
#include "framework/gui/controls/Resources.h"
#include "framework/gui/shell/SplashFrame.h"
#include "framework/gui/shell/SvgImage.h"

#include <wx/display.h>
#include <wx/image.h>
#include <wx/settings.h>

#include <algorithm>
#include <string>

unsigned splashDisplayIndex(const vorn::ISettings& settings) {
    const unsigned count = wxDisplay::GetCount();
    if (count < 2) return 0;
    // Text that is no number, a negative index or one past the last display all fall back to 0.
    bool ok = false;
    const int index = settings.value(vorn::String("display_index"), vorn::Variant(0)).toInt(&ok);
    return ok && index >= 0 && unsigned(index) < count ? unsigned(index) : 0;
}

int splashPictureWidth(const wxSize& clientArea, int ppi) {
    if (ppi <= 0) return 300;
    const int percent = std::max(1, ppi * 100 / 96);
    // Integer arithmetic: a client area 1920 wide gives 1920 / 6 = 320 at 96 ppi, and 320 * 100 /
    // 150 = 213 at 144 ppi.
    return std::max(clientArea.x, clientArea.y) / 6 * 100 / percent;
}

wxBitmap renderSplashPicture(int width, int scalePercent, const vorn::String& version) {
    const vorn::gui::wx::ResourceEntry* entry = vorn::gui::wx::ResourceCollection::pick(
        vorn::gui::wx::resourceCollection().entries("svg", "zol-splash.svg"), 0);
    if (!entry || !entry->data) throw vorn::ResourceNotFoundException(vorn::String("Could not load zol-splash.svg"));
    vorn::gui::wx::SvgImage svg;
    svg.parse(std::string(reinterpret_cast<const char*>(entry->data), entry->size));
    const vorn::gui::wx::SvgRect box = svg.viewBox();
    const int w = std::max(1, width * scalePercent / 100);
    // The height follows the view box's proportions; the lower bounds prevent a division by zero
    // and an empty bitmap.
    const int h = std::max(1, static_cast<int>(w * box.height / std::max(1.0, box.width)));
    wxImage blank(w, h);
    blank.InitAlpha();
    // Alpha starts at 0, so whatever the SVG does not paint stays transparent.
    std::fill_n(blank.GetAlpha(), std::size_t(w) * h, 0);
    wxBitmap picture(blank, 32);
    svg.render(picture, picture.GetSize(), vorn::gui::wx::SvgRect{0, 0, double(w), double(h)});

    // The version goes on the picture's dark lower band; its box is opaque.
    vorn::gui::wx::SplashBitmap splash(picture);
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.SetPixelSize(wxSize(0, std::max(8, h / 14)));
    splash.dc().SetFont(font);
    const wxString text = "Version " + version;
    const wxSize extent = splash.dc().GetTextExtent(text);
    // Placed by the measured text height, so the text ends h / 12 above the bottom edge.
    const wxPoint at(w / 10, h - h / 12 - extent.y);
    splash.dc().DrawText(text, at);
    splash.rects().push_back(wxRect(at, extent));
    return splash.bitmap();
}

vorn::gui::wx::SplashFrame* createStartUpSplash(const vorn::ISettings& settings, const vorn::String& version) {
    const wxDisplay display(splashDisplayIndex(settings));
    const wxRect area = display.GetClientArea();
    const int ppi = display.GetPPI().y;
    // A factor of 1.5 gives 150, turning a width of 213 into 319 pixels; factors below 1 count as
    // 100.
    const int scalePercent = std::max(100, static_cast<int>(display.GetScaleFactor() * 100));
    const wxBitmap picture = renderSplashPicture(splashPictureWidth(area.GetSize(), ppi), scalePercent, version);
    return new vorn::gui::wx::SplashFrame(picture, area);
}
