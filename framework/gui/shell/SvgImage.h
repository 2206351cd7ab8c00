#pragma once
// The framework's vector picture: one SVG document drawn scaled to fit,
// centred, into a rectangle of a bitmap. Moving an SvgImage moves its
// document; the moved-from image has none until clear() or parse().
#include "framework/gui/svg/SvgDocument.h"

#include <wx/gdicmn.h>

#include <cstdint>
#include <memory>
#include <string>

class wxBitmap;

namespace vorn::gui::wx {

struct SvgRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

class SvgImage {
public:
    SvgImage();
    SvgImage(SvgImage&&) noexcept = default;
    SvgImage& operator=(SvgImage&&) noexcept = default;

    // A new empty document in place of the old one.
    void clear();
    // Parses the text into the document and keeps it as the source; a parser
    // error is raised as vorn::Exception with the parser's message, and the
    // source then stays as it was.
    void parse(const std::string& text);
    const std::string& source() const;
    void setViewBox(const SvgRect& box);
    // One path of SVG path data filled with the colour (red, green, blue,
    // alpha); vorn::Exception on bad path data.
    void addFilledPath(const char* pathData, uint32_t rgba);
    // The view box when it has a width and a height, else the drawing's bounds.
    SvgRect viewBox() const;
    // Draws into the bitmap (alpha kept when it has alpha, else onto its
    // pixels), fitted and centred in the target; nothing for a degenerate box.
    void render(wxBitmap& bitmap, const wxSize& region, const SvgRect& target) const;

    bool hasDocument() const { return m_document != nullptr; }

private:
    std::unique_ptr<agg::svg::document> m_document;
};

}  // namespace vorn::gui::wx
