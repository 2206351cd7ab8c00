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
#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vorn::gui::wx {

struct GridTextLayouts::Impl {
    struct Entry {
        // Null for a text drawn from its glyphs alone until drawMasked or
        // a context change needs the layout.
        PangoLayout* layout;
        std::list<std::string>::iterator order;
        // A one-line text the font covers, shaped alone: its glyphs with the
        // baseline folded into their vertical offsets, the font they are
        // in and their logical size in Pango units; null glyphs otherwise.
        PangoGlyphString* glyphs = nullptr;
        PangoFont* font = nullptr;
        int width = 0;
        int height = 0;
        unsigned glyphSerial = 0;
        std::size_t fontSlot = 0;
        // Drawn once from its glyphs: the next drawing keeps them as a mask.
        bool drawn = false;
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
    // Per font number and script (common or Latin): the font the context
    // picks first for the description, loaded for the serial it holds.
    struct ShapingFont {
        PangoFont* font = nullptr;
        PangoLanguage* language = nullptr;
        unsigned serial = 0;
        // Which of the printable ASCII characters the font has.
        uint64_t ascii[2] = {0, 0};
        // Whether its glyphs come out as grey coverage (0 not known yet, 1
        // yes, 2 no: subpixel colour fringes, which a one-channel mask
        // cannot keep).
        int greyCoverage = 0;
    };
    std::vector<ShapingFont> shapingFonts;
    std::size_t shapedAlone = 0;
    std::unordered_map<std::string, Entry> layouts;
    std::list<std::string> order;  // most recently used first

    ~Impl() {
        clear();
        for (PangoFontDescription* font : fonts) pango_font_description_free(font);
        for (ShapingFont& font : shapingFonts)
            if (font.font) g_object_unref(font.font);
        if (context) g_object_unref(context);
    }

    static void release(Entry& entry) {
        if (entry.layout) g_object_unref(entry.layout);
        if (entry.glyphs) pango_glyph_string_free(entry.glyphs);
        if (entry.font) g_object_unref(entry.font);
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

void drawTextAt(wxDC& dc, const wxString& text, int x, int y) {
    wxGraphicsContext* gc = dc.GetGraphicsContext();
    const bool plain = gc && !text.empty() && text.find('\n') == wxString::npos &&
                       dc.GetBackgroundMode() == wxBRUSHSTYLE_TRANSPARENT &&
                       dc.GetLayoutDirection() != wxLayout_RightToLeft &&
                       dc.LogicalToDeviceX(100) > dc.LogicalToDeviceX(0) &&
                       dc.LogicalToDeviceY(100) > dc.LogicalToDeviceY(0);
    if (!plain) {
        dc.DrawText(text, x, y);
        return;
    }
    // Text is drawn over what is there whatever the DC's logical function,
    // as the toolkit draws it.
    const wxCompositionMode mode = gc->GetCompositionMode();
    gc->SetCompositionMode(wxCOMPOSITION_OVER);
    gc->DrawText(text, x, y);
    gc->SetCompositionMode(mode);
}

GridTextLayouts& GridTextLayouts::shared() {
    static GridTextLayouts layouts;
    return layouts;
}

GridTextLayouts::GridTextLayouts(std::size_t capacity) : m_impl(new Impl), m_capacity(capacity ? capacity : 1) {}

GridTextLayouts::~GridTextLayouts() { delete m_impl; }

std::size_t GridTextLayouts::size() const { return m_impl->layouts.size(); }

std::size_t GridTextLayouts::shapedAlone() const { return m_impl->shapedAlone; }

void GridTextLayouts::clear() { m_impl->clear(); }

namespace {

// Whether a character outside ASCII keeps a text on the shaped-alone path:
// Latin and the common signs, digits, spaces and units that a font of
// Latin text draws left to right without marks, controls, bidi or emoji
// handling (arrows and most symbols from U+2190 on may be emoji). Sets
// latin for a Latin letter.
bool plainCharacter(gunichar c, bool& latin) {
    if ((c >= 0x80 && c < 0xA0) || (c >= 0x2190 && !(c >= 0x2200 && c < 0x2300))) return false;
    switch (g_unichar_type(c)) {
        case G_UNICODE_CONTROL:
        case G_UNICODE_FORMAT:
        case G_UNICODE_UNASSIGNED:
        case G_UNICODE_PRIVATE_USE:
        case G_UNICODE_SURROGATE:
        case G_UNICODE_LINE_SEPARATOR:
        case G_UNICODE_PARAGRAPH_SEPARATOR:
        case G_UNICODE_SPACING_MARK:
        case G_UNICODE_ENCLOSING_MARK:
        case G_UNICODE_NON_SPACING_MARK:
            return false;
        default:
            break;
    }
    const GUnicodeScript script = g_unichar_get_script(c);
    if (script == G_UNICODE_SCRIPT_LATIN) latin = true;
    return script == G_UNICODE_SCRIPT_LATIN || script == G_UNICODE_SCRIPT_COMMON;
}

gboolean takeFirstFont(PangoFontset*, PangoFont* font, gpointer data) {
    *static_cast<PangoFont**>(data) = PANGO_FONT(g_object_ref(font));
    return TRUE;
}

// The font itemising picks for a character the description's first font
// has: the first font of the fontset for the description over the
// context's, in the language derived for the script as itemising derives it.
GridTextLayouts::Impl::ShapingFont& shapingFont(GridTextLayouts::Impl& impl, std::size_t number, bool latin,
                                                const PangoFontDescription* description) {
    const std::size_t slot = number * 2 + (latin ? 1 : 0);
    if (impl.shapingFonts.size() <= slot) impl.shapingFonts.resize(slot + 1);
    GridTextLayouts::Impl::ShapingFont& font = impl.shapingFonts[slot];
    if (font.serial == impl.serial) return font;
    if (font.font) g_object_unref(font.font);
    font = {};
    font.serial = impl.serial;
    const PangoScript script = latin ? PANGO_SCRIPT_LATIN : PANGO_SCRIPT_COMMON;
    PangoLanguage* language = pango_context_get_language(impl.context);
    if (!language || !pango_language_includes_script(language, script)) {
        PangoLanguage* sample = pango_script_get_sample_language(script);
        if (sample) language = sample;
    }
    font.language = language;
    PangoFontDescription* merged = pango_font_description_copy(pango_context_get_font_description(impl.context));
    pango_font_description_merge(merged, description, TRUE);
    PangoFontset* fontset =
        pango_font_map_load_fontset(pango_context_get_font_map(impl.context), impl.context, merged, language);
    pango_font_description_free(merged);
    if (!fontset) return font;
    pango_fontset_foreach(fontset, takeFirstFont, &font.font);
    g_object_unref(fontset);
    if (!font.font) return font;
    for (gunichar c = 0x20; c < 0x7F; ++c)
        if (pango_font_has_char(font.font, c)) font.ascii[c >> 6] |= uint64_t(1) << (c & 63);
    return font;
}

// Shapes a one-line text in one call when its font has every character and
// the text needs no bidi, script or mark handling; false leaves it to a
// layout. The result is what laying it out gives: one item in the first
// font, shaped with the context's rounding.
bool shapeAlone(GridTextLayouts::Impl& impl, std::size_t number, const PangoFontDescription* description,
                const char* text, int length, GridTextLayouts::Impl::Entry& entry) {
    if (length <= 0 || pango_context_get_gravity(impl.context) != PANGO_GRAVITY_SOUTH) return false;
    bool latin = false;
    for (const char* p = text; p < text + length;) {
        const unsigned char b = static_cast<unsigned char>(*p);
        if (b < 0x80) {
            if (b < 0x20 || b == 0x7F) return false;
            if ((b | 0x20) >= 'a' && (b | 0x20) <= 'z') latin = true;
            ++p;
            continue;
        }
        const gunichar c = g_utf8_get_char_validated(p, text + length - p);
        if (c == gunichar(-1) || c == gunichar(-2) || !plainCharacter(c, latin)) return false;
        p = g_utf8_next_char(p);
    }
    GridTextLayouts::Impl::ShapingFont& font = shapingFont(impl, number, latin, description);
    if (!font.font) return false;
    for (const char* p = text; p < text + length;) {
        const unsigned char b = static_cast<unsigned char>(*p);
        if (b < 0x80) {
            if (!(font.ascii[b >> 6] & (uint64_t(1) << (b & 63)))) return false;
            ++p;
            continue;
        }
        if (!pango_font_has_char(font.font, g_utf8_get_char(p))) return false;
        p = g_utf8_next_char(p);
    }
    PangoAnalysis analysis{};
    analysis.font = font.font;
    analysis.level = 0;
    analysis.gravity = PANGO_GRAVITY_SOUTH;
    analysis.script = latin ? PANGO_SCRIPT_LATIN : PANGO_SCRIPT_COMMON;
    analysis.language = font.language;
    PangoGlyphString* glyphs = pango_glyph_string_new();
    pango_shape_with_flags(text, length, text, length, &analysis, glyphs,
                           pango_context_get_round_glyph_positions(impl.context) ? PANGO_SHAPE_ROUND_POSITIONS
                                                                                 : PANGO_SHAPE_NONE);
    for (int i = 0; i < glyphs->num_glyphs; ++i)
        if (glyphs->glyphs[i].glyph & PANGO_GLYPH_UNKNOWN_FLAG) {
            pango_glyph_string_free(glyphs);
            return false;
        }
    PangoRectangle logical;
    pango_glyph_string_extents(glyphs, font.font, nullptr, &logical);
    // A layout draws the line's glyphs at its baseline below the corner; in
    // their offsets the glyphs land on the same device positions from the
    // corner, whatever the fixed-point current point would round.
    for (int i = 0; i < glyphs->num_glyphs; ++i) glyphs->glyphs[i].geometry.y_offset -= logical.y;
    entry.glyphs = glyphs;
    entry.font = PANGO_FONT(g_object_ref(font.font));
    entry.width = logical.width;
    entry.height = logical.height;
    entry.glyphSerial = impl.serial;
    entry.fontSlot = std::size_t(&font - impl.shapingFonts.data());
    entry.drawn = false;
    ++impl.shapedAlone;
    return true;
}

PangoLayout* newLayout(GridTextLayouts::Impl& impl, const PangoFontDescription* description, const char* text,
                       int length) {
    PangoLayout* layout = pango_layout_new(impl.context);
    pango_layout_set_font_description(layout, description);
    pango_layout_set_text(layout, text, length);
    return layout;
}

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
    const int length = static_cast<int>(utf8.length());
    auto found = impl.layouts.find(key);
    if (found != impl.layouts.end()) {
        impl.order.splice(impl.order.begin(), impl.order, found->second.order);
        GridTextLayouts::Impl::Entry& entry = found->second;
        if (entry.glyphs && entry.glyphSerial != impl.serial) {
            // Glyphs belong to the font of one context state: shaped again.
            pango_glyph_string_free(entry.glyphs);
            g_object_unref(entry.font);
            entry.glyphs = nullptr;
            entry.font = nullptr;
            if (!shapeAlone(impl, number, info->description, utf8.data(), length, entry) && !entry.layout)
                entry.layout = newLayout(impl, info->description, utf8.data(), length);
        }
        return &entry;
    }
    GridTextLayouts::Impl::Entry entry{nullptr, {}};
    if (!shapeAlone(impl, number, info->description, utf8.data(), length, entry))
        entry.layout = newLayout(impl, info->description, utf8.data(), length);
    ++made;
    if (impl.layouts.size() >= capacity) {
        auto oldest = impl.layouts.find(impl.order.back());
        GridTextLayouts::Impl::release(oldest->second);
        impl.layouts.erase(oldest);
        impl.order.pop_back();
    }
    impl.order.push_front(key);
    entry.order = impl.order.begin();
    auto placed = impl.layouts.emplace(std::move(key), entry);
    return &placed.first->second;
}

// The entry's layout, made now for a text that was drawn from its glyphs.
PangoLayout* layoutOf(GridTextLayouts::Impl& impl, GridTextLayouts::Impl::Entry& entry, wxDC& dc,
                      const wxString& text) {
    if (!entry.layout) {
        const wxScopedCharBuffer utf8 = text.utf8_str();
        entry.layout =
            newLayout(impl, dc.GetFont().GetNativeFontInfo()->description, utf8.data(), static_cast<int>(utf8.length()));
    }
    return entry.layout;
}


}  // namespace

namespace {

// The target's font options and the DC's own, merged as the toolkit's
// drawing sees them, set on a scratch context.
void copyFontOptions(cairo_t* from, cairo_t* to) {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_surface_get_font_options(cairo_get_target(from), options);
    cairo_font_options_t* own = cairo_font_options_create();
    cairo_get_font_options(from, own);
    cairo_font_options_merge(options, own);
    cairo_set_font_options(to, options);
    cairo_font_options_destroy(own);
    cairo_font_options_destroy(options);
}

bool wholePixelMatrix(cairo_t* cr) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    return m.xx == 1.0 && m.yy == 1.0 && m.xy == 0.0 && m.yx == 0.0 && m.x0 == std::floor(m.x0) &&
           m.y0 == std::floor(m.y0);
}

// Whether the entry's font draws grey coverage on this target: its glyphs
// drawn black on white once, every pixel grey.
bool greyCoverage(GridTextLayouts::Impl& impl, GridTextLayouts::Impl::Entry& entry, cairo_t* cr) {
    GridTextLayouts::Impl::ShapingFont& font = impl.shapingFonts[entry.fontSlot];
    if (font.greyCoverage == 0) {
        const int w = PANGO_PIXELS_CEIL(entry.width) + 4, h = PANGO_PIXELS_CEIL(entry.height) + 4;
        cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
        cairo_t* pcr = cairo_create(probe);
        copyFontOptions(cr, pcr);
        cairo_set_source_rgb(pcr, 1, 1, 1);
        cairo_paint(pcr);
        cairo_set_source_rgb(pcr, 0, 0, 0);
        cairo_move_to(pcr, 2, 2);
        pango_cairo_show_glyph_string(pcr, entry.font, entry.glyphs);
        cairo_destroy(pcr);
        cairo_surface_flush(probe);
        bool grey = true, inked = false;
        const unsigned char* data = cairo_image_surface_get_data(probe);
        const int stride = cairo_image_surface_get_stride(probe);
        for (int y = 0; y < h && grey; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
            for (int x = 0; x < w && grey; ++x) {
                const uint32_t p = row[x] & 0xFFFFFF;
                grey = ((p >> 16) & 0xFF) == ((p >> 8) & 0xFF) && ((p >> 8) & 0xFF) == (p & 0xFF);
                inked = inked || p != 0xFFFFFF;
            }
        }
        cairo_surface_destroy(probe);
        // A text without ink (spaces) tells nothing: the next one decides.
        if (!grey) font.greyCoverage = 2;
        else if (inked) font.greyCoverage = 1;
        else return false;
    }
    return font.greyCoverage == 1;
}

// The entry's glyphs as a coverage mask and where its ink starts from the
// text's corner; false when the text has no ink.
bool glyphMask(GridTextLayouts::Impl& impl, GridTextLayouts::Impl::Entry& entry, cairo_t* cr) {
    if (entry.mask && entry.maskSerial == impl.serial) return true;
    if (entry.mask) cairo_surface_destroy(entry.mask);
    entry.mask = nullptr;
    PangoRectangle ink;
    pango_glyph_string_extents(entry.glyphs, entry.font, &ink, nullptr);
    pango_extents_to_pixels(&ink, nullptr);
    if (ink.width <= 0 || ink.height <= 0) return false;
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, ink.width + 2, ink.height + 2);
    cairo_t* mcr = cairo_create(mask);
    copyFontOptions(cr, mcr);
    cairo_set_source_rgba(mcr, 0, 0, 0, 1);
    cairo_move_to(mcr, 1 - ink.x, 1 - ink.y);
    pango_cairo_show_glyph_string(mcr, entry.font, entry.glyphs);
    cairo_destroy(mcr);
    cairo_surface_flush(mask);
    entry.mask = mask;
    entry.maskX = ink.x - 1;
    entry.maskY = ink.y - 1;
    entry.maskSerial = impl.serial;
    return true;
}

}  // namespace

bool GridTextLayouts::draw(wxDC& dc, const wxString& text, int x, int y) {
    if (!m_enabled) return false;
    if (text.empty()) return true;
    if (dc.GetBackgroundMode() == wxBRUSHSTYLE_SOLID) return false;
    cairo_t* cr = cairoContextOf(dc);
    if (!cr) return false;
    Impl::Entry* entry = entryFor(*m_impl, m_capacity, m_made, dc, cr, text);
    if (!entry) return false;
    const wxColour colour = dc.GetTextForeground();
    cairo_save(cr);
    cairo_set_source_rgba(cr, colour.Red() / 255.0, colour.Green() / 255.0, colour.Blue() / 255.0,
                          colour.Alpha() / 255.0);
    if (entry->glyphs) {
        // A text drawn again at a whole-pixel place composites its glyphs
        // as one mask: one blend instead of one per glyph, same pixels.
        if (entry->drawn && wholePixelMatrix(cr) && greyCoverage(*m_impl, *entry, cr)) {
            if (glyphMask(*m_impl, *entry, cr)) cairo_mask_surface(cr, entry->mask, x + entry->maskX, y + entry->maskY);
        } else {
            cairo_move_to(cr, x, y);
            pango_cairo_show_glyph_string(cr, entry->font, entry->glyphs);
        }
        entry->drawn = true;
    } else {
        cairo_move_to(cr, x, y);
        pango_cairo_show_layout(cr, entry->layout);
    }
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
        PangoLayout* layout = layoutOf(*m_impl, *entry, dc, text);
        pango_layout_get_pixel_extents(layout, &ink, nullptr);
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
        pango_cairo_show_layout(mcr, layout);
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
    Impl::Entry* entry = entryFor(*m_impl, m_capacity, m_made, dc, cr, text);
    if (!entry) return false;
    // Rounded from Pango units as the toolkit's own measure does.
    PangoRectangle logical;
    if (entry->glyphs) {
        logical.width = entry->width;
        logical.height = entry->height;
    } else {
        pango_layout_get_extents(entry->layout, nullptr, &logical);
    }
    out = wxSize(wxRound(double(logical.width) / PANGO_SCALE), wxRound(double(logical.height) / PANGO_SCALE));
    return true;
}

}  // namespace vorn::gui::wx
