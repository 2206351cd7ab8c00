#pragma once
// Cell renderers that draw a bitmap, usually an item icon, in front of (or
// behind) the cell text. AbstractBitmapGridCellRenderer draws the bitmap its
// user hands it; BitmapGridCellRenderer asks a provider for each cell, by
// default the grid's model (roles 10 and 11). The bitmap column width counts
// in the preferred width and places in-place editors beside the bitmap.

#include "framework/gui/grids/GridCellRenderer.h"

#include <wx/bitmap.h>

namespace vorn::gui::wx {

class Icon;

// The text policy with the bitmap step in place of the background step.
struct BitmapGridCellRenderPolicy : BasicGridCellRenderPolicy {
    wxBitmap bitmap;
    bool bitmapAtRight = false;
    int minimumHeight = 0;
    int bitmapColumnWidth = 0;
    int insetLeft = 0, insetTop = 0, insetRight = 0, insetBottom = 0;
    // The traits models' layout: the bitmap centred in a column of
    // bitmapColumnWidth that is kept free even without a bitmap, so the
    // texts of a column line up; bitmapGap pixels follow the column.
    bool centreInColumn = false;
    int bitmapGap = 0;

    // Places and draws the bitmap around the cell background (and check box).
    void drawBackground(GridCellRenderInfo& info);
};

class AbstractBitmapGridCellRenderer : public TemplateGridCellRenderer<BitmapGridCellRenderPolicy> {
public:
    // size: the bitmap column's width and the cell's minimum height.
    explicit AbstractBitmapGridCellRenderer(int size = 0);

    const wxSize& bitmapBox() const { return m_bitmapBox; }
    // The column width and minimum height at once.
    void setBitmapBox(const wxSize& box);
    // Pixels between a centred bitmap's column and the text.
    int margin() const { return policy.bitmapGap; }
    void setMargin(int margin) { policy.bitmapGap = margin; }
    const wxBitmap& bitmap() const { return policy.bitmap; }
    void setBitmapAtRight(bool on) { policy.bitmapAtRight = on; }
    void setInsets(int left, int top, int right, int bottom);

    // Text with the stored bitmap.
    void render(GridCellRenderInfo& info) override;
    int preferredHeight(wxWindow* grid) override;
    // The text's width plus the bitmap column.
    int preferredWidth(GridCellRenderInfo& info) override;
    // The cell less the bitmap column and the insets; stored in the info.
    wxRect contentRect(GridCellRenderInfo& info) override;
    // The text extent widened for the stored bitmap.
    wxSize textExtent(GridCellRenderInfo& info) override;

    // Keeps the icon's bitmap for the cell window's scale and draws the cell.
    // Expects prepare() to have run.
    void renderIcon(GridCellRenderInfo& info, const Icon& icon);
    // Keeps the bitmap and draws the cell; a null bitmap draws only the text.
    void renderBitmap(GridCellRenderInfo& info, const wxBitmap& bitmap);

protected:
    // The text part of a cell's width, as the text renderer measures it.
    int textWidth(GridCellRenderInfo& info) {
        return TemplateGridCellRenderer<BitmapGridCellRenderPolicy>::preferredWidth(info);
    }

private:
    wxSize m_bitmapBox;
};

class BitmapGridCellRenderer : public AbstractBitmapGridCellRenderer {
public:
    // Fills out with the cell's bitmap (left null for none).
    using ProviderFunction = void (*)(void* object, GridCellRenderInfo& info, wxBitmap& out);
    struct Provider {
        void* object = nullptr;
        ProviderFunction function = nullptr;
    };

    // Bitmaps from the grid's model.
    explicit BitmapGridCellRenderer(int size);
    // Bitmaps from the provider; the column is 20 pixels wide.
    explicit BitmapGridCellRenderer(const Provider& provider);

    void render(GridCellRenderInfo& info) override;
    int preferredWidth(GridCellRenderInfo& info) override;

    // The model's bitmap for the cell: role 11 for an item the model reports
    // expanded, else (or when that is empty) role 10; an Icon or a bitmap.
    static wxBitmap modelBitmap(GridCellRenderInfo& info);

private:
    wxBitmap providedBitmap(GridCellRenderInfo& info);

    Provider m_provider;
};

extern template class TemplateGridCellRenderer<BitmapGridCellRenderPolicy>;

}  // namespace vorn::gui::wx
