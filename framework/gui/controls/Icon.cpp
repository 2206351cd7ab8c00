#include "framework/gui/controls/Icon.h"

#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconBitmaps.h"
#include "framework/gui/controls/IconSources.h"
#include "framework/gui/svg/SvgDocument.h"

#include <wx/app.h>
#include <wx/log.h>

#include <vector>

namespace vorn::gui::wx {

IconSource::~IconSource() = default;

String IconSource::name() const { return String(); }

int IconSource::nativeScalePercent() const { return 100; }

bool sameSource(const IconSourcePtr& a, const IconSourcePtr& b) {
    if (a == b) return true;
    return a && b && a->equals(*b);
}

Icon::Icon() = default;

Icon::Icon(const wxBitmap& bitmap) {
    if (bitmap.IsOk()) m_source = std::make_shared<IconSourceFixed>(bitmap);
}

Icon::Icon(IconSourcePtr source, const String& name) : m_source(std::move(source)), m_name(name) {}

wxBitmap Icon::bitmap(wxWindow* window) const {
    if (!m_source) return wxBitmap();
    if (!window && wxTheApp) window = wxTheApp->GetTopWindow();
    return m_source->createBitmap(dpiScalePercent(window));
}

wxBitmap Icon::bitmap(int scalePercent) const {
    return m_source ? m_source->createBitmap(scalePercent) : wxBitmap();
}

wxBitmapBundle Icon::bundle() const {
    if (!m_source) return wxBitmapBundle();
    wxVector<wxBitmap> bitmaps;
    for (int percent : kIconScalePercents) {
        const wxBitmap b = m_source->createBitmap(percent);
        // Setting the factor on a copy leaves the source's own bitmap alone.
        if (b.IsOk()) bitmaps.push_back(withScaleFactor(b, percent / 100.0));
    }
    return bitmaps.empty() ? wxBitmapBundle() : wxBitmapBundle::FromBitmaps(bitmaps);
}

bool Icon::loadFile(const String& path) {
    m_source.reset();
    m_name.clear();
    wxBitmap bitmap;
    {
        // A file that does not read is reported by the result, not by a
        // message box from the toolkit's log.
        wxLogNull quiet;
        if (!bitmap.LoadFile(path, wxBITMAP_TYPE_ANY) || !bitmap.IsOk()) return false;
    }
    m_name = path;
    m_source = std::make_shared<IconSourceScaled>(bitmap, 100);
    return true;
}

bool operator==(const Icon& a, const Icon& b) {
    return a.m_name == b.m_name && sameSource(a.m_source, b.m_source);
}

Icon makeScaledIcon(const wxBitmap& bitmap) {
    return Icon(std::make_shared<IconSourceScaled>(bitmap, 100));
}

Icon makePathIcon(const char* pathData, const wxColour& colour) {
    auto document = std::make_unique<agg::svg::document>();
    document->set_view_box(0, 0, 16, 16);
    document->add_path(pathData, agg::rgba8(colour.Red(), colour.Green(), colour.Blue(), colour.Alpha()));
    return Icon(std::make_shared<IconSourceSvg>(std::move(document), -1));
}

Icon makePathIcon(const char* pathData) { return makePathIcon(pathData, themeColour(18)); }

}  // namespace vorn::gui::wx
