#include "framework/gui/grids/GridTextLayouts.h"

#include <wx/dc.h>
#include <wx/font.h>
#include <wx/fontutil.h>
#include <wx/graphics.h>
#include <wx/math.h>

#include <cairo.h>
#include <gdk/gdk.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vorn::gui::wx {

struct GridTextLayouts::Impl {
    struct Entry {
        PangoLayout* layout;
        std::list<std::string>::iterator order;
        // The text's glyphs as coverage, once drawn through drawMasked, and
        // where its ink starts from the text's top-left corner.
        cairo_surface_t* mask = nullptr;
        int maskX = 0;
        int maskY = 0;
        unsigned maskSerial = 0;
    };

    PangoContext* context = nullptr;
    // What the context was last updated from: the linear part of the
    // Cairo matrix and the hash of the effective font options.
    double matrix[4] = {0, 0, 0, 0};
    unsigned long optionsHash = 0;
    double resolution = 0;
    bool updated = false;
    // Raised by every context update: masks of an older one are stale.
    unsigned serial = 1;
    // Fonts seen so far; a key starts with the font's number here.
    std::vector<PangoFontDescription*> fonts;
    std::unordered_map<std::string, Entry> layouts;
    std::list<std::string> order;  // most recently used first

    ~Impl() {
        clear();
        for (PangoFontDescription* font : fonts) pango_font_description_free(font);
        if (context) g_object_unref(context);
    }

    static void release(Entry& entry) {
        g_object_unref(entry.layout);
        if (entry.mask) cairo_surface_destroy(entry.mask);
    }

    void clear() {
        for (auto& [key, entry] : layouts) release(entry);
        layouts.clear();
        order.clear();
    }

    std::size_t fontNumber(const PangoFontDescription* font) {
        for (std::size_t i = 0; i < fonts.size(); ++i)
            if (fonts[i] == font || pango_font_description_equal(fonts[i], font)) return i;
        fonts.push_back(pango_font_description_copy(font));
        return fonts.size() - 1;
    }
};

namespace {

// The font resolution the toolkit lays text out at (Xft.dpi scaled by
// GDK_DPI_SCALE); a context left at the font map's 96 would measure and
// draw text at another size than the toolkit on any other screen.
double toolkitResolution() {
    GdkScreen* screen = gdk_screen_get_default();
    const double dpi = screen ? gdk_screen_get_resolution(screen) : -1;
    return dpi > 0 ? dpi : 96.0;
}

}  // namespace

cairo_t* cairoContextOf(wxDC& dc) {
    wxGraphicsContext* gc = dc.GetGraphicsContext();
    if (!gc || gc->GetRenderer() != wxGraphicsRenderer::GetCairoRenderer()) return nullptr;
    return static_cast<cairo_t*>(gc->GetNativeContext());
}

GridTextLayouts& GridTextLayouts::shared() {
    static GridTextLayouts layouts;
    return layouts;
}

GridTextLayouts::GridTextLayouts(std::size_t capacity) : m_impl(new Impl), m_capacity(capacity ? capacity : 1) {}

GridTextLayouts::~GridTextLayouts() { delete m_impl; }

std::size_t GridTextLayouts::size() const { return m_impl->layouts.size(); }

void GridTextLayouts::clear() { m_impl->clear(); }

namespace {

// The cached layout of text in dc's font, laid out for cr; null when the
// text or the DC needs the toolkit's own path.
GridTextLayouts::Impl::Entry* entryFor(GridTextLayouts::Impl& impl, std::size_t capacity, std::size_t& made,
                                       wxDC& dc, cairo_t* cr, const wxString& text) {
    const wxFont& font = dc.GetFont();
    // Underlined and struck-through fonts keep the toolkit's path, which
    // adds their lines.
    if (!font.IsOk() || font.GetUnderlined() || font.GetStrikethrough() || text.find('\n') != wxString::npos)
        return nullptr;
    const wxNativeFontInfo* info = font.GetNativeFontInfo();
    if (!info || !info->description) return nullptr;
    if (!impl.context) impl.context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    // Updating the context bumps its serial, and every cached layout then
    // lays itself out again on its next use: only a change of scale, font
    // options or resolution does that.
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_surface_get_font_options(cairo_get_target(cr), options);
    cairo_font_options_t* own = cairo_font_options_create();
    cairo_get_font_options(cr, own);
    cairo_font_options_merge(options, own);
    const unsigned long hash = cairo_font_options_hash(options);
    cairo_font_options_destroy(own);
    cairo_font_options_destroy(options);
    const double linear[4] = {matrix.xx, matrix.yx, matrix.xy, matrix.yy};
    const double resolution = toolkitResolution();
    if (!impl.updated || hash != impl.optionsHash || resolution != impl.resolution ||
        !std::equal(linear, linear + 4, impl.matrix)) {
        pango_cairo_context_set_resolution(impl.context, resolution);
        pango_cairo_update_context(cr, impl.context);
        impl.resolution = resolution;
        std::copy(linear, linear + 4, impl.matrix);
        impl.optionsHash = hash;
        impl.updated = true;
        ++impl.serial;
    }

    const wxScopedCharBuffer utf8 = text.utf8_str();
    const std::size_t number = impl.fontNumber(info->description);
    std::string key(reinterpret_cast<const char*>(&number), sizeof number);
    key.append(utf8.data(), utf8.length());
    auto found = impl.layouts.find(key);
    if (found != impl.layouts.end()) {
        impl.order.splice(impl.order.begin(), impl.order, found->second.order);
        return &found->second;
    }
    PangoLayout* layout = pango_layout_new(impl.context);
    pango_layout_set_font_description(layout, info->description);
    pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.length()));
    ++made;
    if (impl.layouts.size() >= capacity) {
        auto oldest = impl.layouts.find(impl.order.back());
        GridTextLayouts::Impl::release(oldest->second);
        impl.layouts.erase(oldest);
        impl.order.pop_back();
    }
    impl.order.push_front(key);
    auto placed = impl.layouts.emplace(std::move(key), GridTextLayouts::Impl::Entry{layout, impl.order.begin()});
    return &placed.first->second;
}

PangoLayout* layoutFor(GridTextLayouts::Impl& impl, std::size_t capacity, std::size_t& made, wxDC& dc, cairo_t* cr,
                       const wxString& text) {
    GridTextLayouts::Impl::Entry* entry = entryFor(impl, capacity, made, dc, cr, text);
    return entry ? entry->layout : nullptr;
}

}  // namespace

bool GridTextLayouts::draw(wxDC& dc, const wxString& text, int x, int y) {
    if (!m_enabled) return false;
    if (text.empty()) return true;
    if (dc.GetBackgroundMode() == wxBRUSHSTYLE_SOLID) return false;
    cairo_t* cr = cairoContextOf(dc);
    if (!cr) return false;
    PangoLayout* layout = layoutFor(*m_impl, m_capacity, m_made, dc, cr, text);
    if (!layout) return false;
    const wxColour colour = dc.GetTextForeground();
    cairo_save(cr);
    cairo_set_source_rgba(cr, colour.Red() / 255.0, colour.Green() / 255.0, colour.Blue() / 255.0,
                          colour.Alpha() / 255.0);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    cairo_new_path(cr);
    cairo_restore(cr);
    return true;
}

bool GridTextLayouts::drawMasked(wxDC& dc, const wxString& text, int x, int y) {
    if (!m_enabled) return false;
    if (text.empty()) return true;
    if (dc.GetBackgroundMode() == wxBRUSHSTYLE_SOLID) return false;
    cairo_t* cr = cairoContextOf(dc);
    if (!cr) return false;
    // A coverage mask is only the same picture at whole-pixel offsets.
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xx != 1.0 || m.yy != 1.0 || m.xy != 0.0 || m.yx != 0.0 || m.x0 != std::floor(m.x0) ||
        m.y0 != std::floor(m.y0))
        return draw(dc, text, x, y);
    Impl::Entry* entry = entryFor(*m_impl, m_capacity, m_made, dc, cr, text);
    if (!entry) return false;
    if (!entry->mask || entry->maskSerial != m_impl->serial) {
        if (entry->mask) cairo_surface_destroy(entry->mask);
        entry->mask = nullptr;
        PangoRectangle ink;
        pango_layout_get_pixel_extents(entry->layout, &ink, nullptr);
        if (ink.width <= 0 || ink.height <= 0) return true;
        cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, ink.width + 2, ink.height + 2);
        cairo_t* mcr = cairo_create(mask);
        // The target's font options, so the glyphs are rasterised alike.
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_surface_get_font_options(cairo_get_target(cr), options);
        cairo_font_options_t* own = cairo_font_options_create();
        cairo_get_font_options(cr, own);
        cairo_font_options_merge(options, own);
        cairo_set_font_options(mcr, options);
        cairo_font_options_destroy(own);
        cairo_font_options_destroy(options);
        cairo_set_source_rgba(mcr, 0, 0, 0, 1);
        cairo_move_to(mcr, 1 - ink.x, 1 - ink.y);
        pango_cairo_show_layout(mcr, entry->layout);
        cairo_destroy(mcr);
        cairo_surface_flush(mask);
        entry->mask = mask;
        entry->maskX = ink.x - 1;
        entry->maskY = ink.y - 1;
        entry->maskSerial = m_impl->serial;
    }
    const wxColour colour = dc.GetTextForeground();
    cairo_save(cr);
    cairo_set_source_rgba(cr, colour.Red() / 255.0, colour.Green() / 255.0, colour.Blue() / 255.0,
                          colour.Alpha() / 255.0);
    cairo_mask_surface(cr, entry->mask, x + entry->maskX, y + entry->maskY);
    cairo_new_path(cr);
    cairo_restore(cr);
    return true;
}

bool GridTextLayouts::extent(wxDC& dc, const wxString& text, wxSize& out) {
    if (!m_enabled || text.empty()) return false;
    cairo_t* cr = cairoContextOf(dc);
    if (!cr) return false;
    PangoLayout* layout = layoutFor(*m_impl, m_capacity, m_made, dc, cr, text);
    if (!layout) return false;
    // Rounded from Pango units as the toolkit's own measure does.
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    out = wxSize(wxRound(double(logical.width) / PANGO_SCALE), wxRound(double(logical.height) / PANGO_SCALE));
    return true;
}

}  // namespace vorn::gui::wx
