#include "framework/gui/controls/Icon.h"

#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconBitmaps.h"
#include "framework/gui/controls/IconSources.h"
#include "framework/gui/svg/SvgDocument.h"

#include <wx/app.h>
#include <wx/bmpbndl.h>
#include <wx/log.h>

#include <algorithm>
#include <cmath>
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

namespace {

// The toolkit picks a bundle's bitmap by its own scale, GTK's integer one,
// which stays 1 under a fractional font scale (GDK_DPI_SCALE, Xft.dpi): at
// 144 DPI every icon would stay at its 96-DPI size while the text grows.
// This bundle's size at the toolkit's scale 1 is the icon's size at the
// program's DPI scale, and a size none of the made bitmaps has is drawn
// anew, so icons grow with the text.
class IconBundle final : public wxBitmapBundleImpl {
public:
    // base: the icon's size in pixels at 100 percent.
    IconBundle(IconSourcePtr source, std::vector<wxBitmap> bitmaps, const wxSize& base)
        : m_source(std::move(source)), m_bitmaps(std::move(bitmaps)), m_base(base) {}

    wxSize GetDefaultSize() const override { return sizeAt(screenScalePercent()); }

    wxSize GetPreferredBitmapSizeAtScale(double scale) const override {
        return sizeAt(int(std::lround(screenScalePercent() * scale)));
    }

    wxBitmap GetBitmap(const wxSize& size) override {
        for (const wxBitmap& b : m_bitmaps)
            if (b.GetSize() == size) return b;
        if (m_other.IsOk() && m_other.GetSize() == size) return m_other;
        const int percent = std::max(1, int(std::lround(size.y * 100.0 / std::max(1, m_base.y))));
        wxBitmap b = m_source->createBitmap(percent);
        if (b.IsOk() && b.GetSize() != size) b = resizeBitmap(b, size.x, size.y);
        m_other = b;
        return b;
    }

private:
    wxSize sizeAt(int percent) const {
        return wxSize(std::max(1, m_base.x * percent / 100), std::max(1, m_base.y * percent / 100));
    }

    IconSourcePtr m_source;
    std::vector<wxBitmap> m_bitmaps;  // those made at kIconScalePercents
    wxSize m_base;
    wxBitmap m_other;  // the last one drawn for another size
};

}  // namespace

wxBitmapBundle Icon::bundle() const {
    if (!m_source) return wxBitmapBundle();
    std::vector<wxBitmap> bitmaps;
    wxSize base;
    for (int percent : kIconScalePercents) {
        const wxBitmap b = m_source->createBitmap(percent);
        if (!b.IsOk()) continue;
        if (bitmaps.empty()) base = wxSize(b.GetWidth() * 100 / percent, b.GetHeight() * 100 / percent);
        // Setting the factor on a copy leaves the source's own bitmap alone.
        bitmaps.push_back(withScaleFactor(b, percent / 100.0));
    }
    if (bitmaps.empty()) return wxBitmapBundle();
    return wxBitmapBundle::FromImpl(new IconBundle(m_source, std::move(bitmaps), base));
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
