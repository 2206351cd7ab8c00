/*
 * Builds one SVG document from text or from single paths and rasterises it into a wxBitmap by way
 * of a wxImage. The methods that write make a document when a move has left none, while those that
 * read return an empty result or do nothing.
 */
#include "framework/gui/shell/SvgImage.h"

#include "framework/core/Exception.h"

#include <wx/bitmap.h>
#include <wx/image.h>

namespace vorn::gui::wx {

SvgImage::SvgImage() : m_document(std::make_unique<agg::svg::document>()) {}

void SvgImage::clear() { m_document = std::make_unique<agg::svg::document>(); }

void SvgImage::parse(const std::string& text) {
    if (!m_document) clear();
    m_document->parse(text);
}

const std::string& SvgImage::source() const {
    static const std::string none;
    return m_document ? m_document->source_text() : none;
}

void SvgImage::setViewBox(const SvgRect& box) {
    if (!m_document) clear();
    m_document->set_view_box(box.x, box.y, box.width, box.height);
}

void SvgImage::addFilledPath(const char* pathData, uint32_t rgba) {
    if (!m_document) clear();
    // Red sits in the top byte and alpha in the lowest: 0x335EA8FF gives 51, 94, 168, 255.
    m_document->add_path(pathData, agg::rgba8((rgba >> 24) & 0xFF, (rgba >> 16) & 0xFF, (rgba >> 8) & 0xFF, rgba & 0xFF));
}

SvgRect SvgImage::viewBox() const {
    SvgRect box;
    if (m_document) m_document->bounds(box.x, box.y, box.width, box.height);
    return box;
}

void SvgImage::render(wxBitmap& bitmap, const wxSize& region, const SvgRect& target) const {
    if (!m_document || !bitmap.IsOk()) return;
    wxImage image = bitmap.ConvertToImage();
    if (region.x < image.GetWidth() || region.y < image.GetHeight()) {
        // Only the region is drawn into; the rest keeps its pixels.
        wxImage part = image.GetSubImage(wxRect(wxPoint(0, 0), region).Intersect(wxRect(image.GetSize())));
        m_document->render_into(1.0, part, target.x, target.y, target.width, target.height);
        // GetSubImage() returned a copy, so the drawn pixels must be put back.
        image.Paste(part, 0, 0);
    } else {
        m_document->render_into(1.0, image, target.x, target.y, target.width, target.height);
    }
    // The new bitmap does not carry the old scale factor, so it is read before the assignment.
    const double scale = bitmap.GetScaleFactor();
    bitmap = wxBitmap(image, image.HasAlpha() ? 32 : 24);
    bitmap.SetScaleFactor(scale);
}

}  // namespace vorn::gui::wx
