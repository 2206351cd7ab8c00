#pragma once
// The cell renderer that draws a bitmap before the cell's text: the base of
// the model-traits renderer and of renderers that show per-item icons. The
// bitmap box reserves a fixed width at the content's left so the texts of a
// column line up whether or not a row has a bitmap.

#include "framework/gui/grids/GridCellRenderer.h"

#include <wx/bitmap.h>

namespace vorn::gui::wx {

class Icon;

class AbstractBitmapGridCellRenderer : public BasicGridCellRenderer {
public:
    // size: the bitmap box, size x size pixels; 0 reserves nothing.
    explicit AbstractBitmapGridCellRenderer(int size = 0);

    const wxSize& bitmapBox() const { return m_bitmapBox; }
    void setBitmapBox(const wxSize& box) { m_bitmapBox = box; }
    // Pixels between the bitmap and the text.
    int margin() const { return m_margin; }
    void setMargin(int margin) { m_margin = margin; }
    const wxBitmap& bitmap() const { return m_bitmap; }

    // Text with no bitmap.
    void render(GridCellRenderInfo& info) override;
    // The text's width plus the bitmap box.
    int preferredWidth(GridCellRenderInfo& info) override;

    // Keeps the icon's bitmap for the cell window's scale and draws the cell
    // (background, bitmap, text). Expects prepare() to have run.
    void renderIcon(GridCellRenderInfo& info, const Icon& icon);
    // Keeps the bitmap and draws the cell; a null bitmap draws only the text.
    void renderBitmap(GridCellRenderInfo& info, const wxBitmap& bitmap);

protected:
    // The text part of a cell's width, as the text renderer measures it.
    int textWidth(GridCellRenderInfo& info) { return BasicGridCellRenderer::preferredWidth(info); }

private:
    wxBitmap m_bitmap;
    wxSize m_bitmapBox;
    int m_margin = 0;
};

}  // namespace vorn::gui::wx
