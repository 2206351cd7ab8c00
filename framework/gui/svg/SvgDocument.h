#pragma once
// An SVG picture: the renderer filled from SVG text (or from path data a
// program adds), its bounds, and drawing into a bitmap so that the bounds
// fit and are centred in a target box. What the icon sources keep and draw.

#include "framework/gui/svg/SvgPathRenderer.h"
#include "framework/gui/svg/SvgPathTokenizer.h"

#include <string>

class wxBitmap;
class wxImage;

namespace agg::svg {

class document {
public:
    document();
    document(const document&) = delete;
    document& operator=(const document&) = delete;

    // Reads the SVG text into the renderer and keeps a copy of it; the view
    // box becomes the bounds. A reader error is raised again as a
    // vorn::Exception with the same text; an XML syntax error only ends the
    // reading, keeping what was read.
    void parse(const std::string& text);
    // One path filled with the colour; vorn::Exception on bad path data.
    void add_path(const char* path_data, const rgba8& colour);

    void set_view_box(double x, double y, double width, double height);
    // The view box when it has a width and a height, else the box around
    // the content (all 0 without content).
    void bounds(double& x, double& y, double& width, double& height);

    // Draws into the bitmap, the bounds fitted and centred in the box
    // (x, y, width, height); nothing when the bounds have no width or height.
    void render_into(double opacity, wxBitmap& bitmap, double x, double y, double width, double height);
    void render_into(double opacity, wxImage& image, double x, double y, double width, double height);
    // Into premultiplied red, green, blue, alpha bytes.
    void render_rgba(double opacity, unsigned char* pixels, int pixel_width, int pixel_height, int stride, double x,
                     double y, double width, double height);

    const std::string& source_text() const { return m_text; }
    path_renderer& renderer() { return m_renderer; }

private:
    bool fit(double x, double y, double width, double height, trans_affine& mtx);

    double m_bounds[4] = {0.0, 0.0, 0.0, 0.0};
    path_tokenizer m_tokenizer;
    path_renderer m_renderer;
    std::string m_text;
};

}  // namespace agg::svg
