/*
 * Draws cells whose text shares its rectangle with a bitmap. A renderer stores the bitmap in its
 * policy, and the policy's background step draws it and cuts its room off info.contentRect, so
 * that the text gets the rest. BitmapGridCellRenderer replaces the stored bitmap at every render()
 * call, while its base class keeps the one it was last given. The width methods add the bitmap
 * column to the text's width.
 */
#include "framework/gui/grids/BitmapGridCellRenderer.h"

#include "framework/core/Model.h"
#include "framework/gui/controls/Icon.h"
#include "framework/gui/grids/AbstractGrid.h"

#include <wx/dc.h>

#include <algorithm>

namespace vorn::gui::wx {

namespace {
wxSize logicalSize(const wxBitmap& bitmap) {
    if (!bitmap.IsOk()) return wxSize();
    return wxSize(static_cast<int>(bitmap.GetLogicalWidth()), static_cast<int>(bitmap.GetLogicalHeight()));
}
}  // namespace

// ---- the policy -------------------------------------------------------------------------

void BitmapGridCellRenderPolicy::drawBackground(GridCellRenderInfo& info) {
    wxRect& r = info.contentRect;
    const bool valid = bitmap.IsOk();
    const wxSize size = logicalSize(bitmap);
    if (centreInColumn) {
        BasicGridCellRenderPolicy::drawBackground(info);
        // The column grows for a wider bitmap. With column 20, gap 4, a 16-pixel bitmap and
        // content at x 10, width 100, the bitmap lands at x 12 and the text gets x 34, width 76.
        const int width = std::max(bitmapColumnWidth, size.x);
        if (width <= 0) return;
        if (valid)
            info.dc->DrawBitmap(bitmap, r.x + (width - size.x) / 2, r.y + (r.height - size.y) / 2, true);
        // The cap keeps the remaining width from going below zero in a narrow cell.
        const int shift = std::min(r.width, width + bitmapGap);
        r.x += shift;
        r.width -= shift;
        return;
    }
    int x = r.x;
    int y = r.y;
    if (valid) {
        y = r.y + (r.height - size.y) / 2;
        // With horizontalMargin 2, a 16-pixel bitmap and content at x 10, width 100, d is 82: a
        // left bitmap stays at 10 with the text from 28, a right one goes to 91.
        const int d = r.width - horizontalMargin - size.x;
        if (bitmapAtRight) {
            r.width = d;
            x = r.x + d - 1;
        } else {
            r.x += horizontalMargin + size.x;
            r.width = d;
        }
    }
    // Tree indentation and check boxes move the content right; a left-hand
    // bitmap moves with them.
    const int before = r.x;
    BasicGridCellRenderPolicy::drawBackground(info);
    if (!bitmapAtRight) x += r.x - before;
    if (valid) info.dc->DrawBitmap(bitmap, x, y, true);
}

// ---- the renderer with a given bitmap ---------------------------------------------------

AbstractBitmapGridCellRenderer::AbstractBitmapGridCellRenderer(int size) { setBitmapBox(wxSize(size, size)); }

void AbstractBitmapGridCellRenderer::setBitmapBox(const wxSize& box) {
    m_bitmapBox = box;
    // The column width feeds preferredWidth(), contentRect() and the centred layout; the height is
    // a lower bound in preferredHeight().
    policy.bitmapColumnWidth = box.x;
    policy.minimumHeight = box.y;
}

void AbstractBitmapGridCellRenderer::setInsets(int left, int top, int right, int bottom) {
    policy.insetLeft = left;
    policy.insetTop = top;
    policy.insetRight = right;
    policy.insetBottom = bottom;
}

void AbstractBitmapGridCellRenderer::render(GridCellRenderInfo& info) {
    prepare(info);
    renderSteps(info, kStepDeflate | kStepBackground | kStepText);
}

int AbstractBitmapGridCellRenderer::preferredHeight(wxWindow* grid) {
    return std::max(TemplateGridCellRenderer<BitmapGridCellRenderPolicy>::preferredHeight(grid),
                    policy.minimumHeight);
}

int AbstractBitmapGridCellRenderer::preferredWidth(GridCellRenderInfo& info) {
    return textWidth(info) + policy.bitmapColumnWidth;
}

wxRect AbstractBitmapGridCellRenderer::contentRect(GridCellRenderInfo& info) {
    // The column is taken off whether or not a bitmap is stored. A cell at x 100, 200 wide, with
    // column 20 and side insets of 2 gives x 122 and width 176.
    wxRect r = info.cellRect;
    r.x += policy.bitmapColumnWidth + policy.insetLeft;
    r.y += policy.insetTop;
    r.width -= policy.bitmapColumnWidth + policy.insetLeft + policy.insetRight;
    r.height -= policy.insetTop + policy.insetBottom;
    info.contentRect = r;
    return r;
}

wxSize AbstractBitmapGridCellRenderer::textExtent(GridCellRenderInfo& info) {
    wxSize extent = TemplateGridCellRenderer<BitmapGridCellRenderPolicy>::textExtent(info);
    if (policy.bitmap.IsOk()) {
        const wxSize size = logicalSize(policy.bitmap);
        // Counts the stored bitmap's own width, not the column's.
        extent.x += size.x + policy.horizontalMargin;
        extent.y = std::max(extent.y, size.y);
    }
    return extent;
}

void AbstractBitmapGridCellRenderer::renderIcon(GridCellRenderInfo& info, const Icon& icon) {
    renderBitmap(info, icon.bitmap(static_cast<wxWindow*>(info.grid)));
}

void AbstractBitmapGridCellRenderer::renderBitmap(GridCellRenderInfo& info, const wxBitmap& bitmap) {
    // IsSameAs() compares the shared bitmap data, not the pixels. The bitmap stays stored after
    // drawing, so later render() and textExtent() calls use it too.
    if (!policy.bitmap.IsSameAs(bitmap)) policy.bitmap = bitmap;
    renderSteps(info, kStepDeflate | kStepBackground | kStepText);
}

// ---- the renderer with a provider -------------------------------------------------------

namespace {
void fromModel(void*, GridCellRenderInfo& info, wxBitmap& out) { out = BitmapGridCellRenderer::modelBitmap(info); }
}  // namespace

BitmapGridCellRenderer::BitmapGridCellRenderer(int size)
    : AbstractBitmapGridCellRenderer(size), m_provider{this, &fromModel} {}

BitmapGridCellRenderer::BitmapGridCellRenderer(const Provider& provider)
    : AbstractBitmapGridCellRenderer(20), m_provider(provider) {}

wxBitmap BitmapGridCellRenderer::providedBitmap(GridCellRenderInfo& info) {
    // Starting from a null bitmap means that a missing function, or a provider that sets nothing,
    // yields a cell with text only.
    wxBitmap bitmap;
    if (m_provider.function) m_provider.function(m_provider.object, info, bitmap);
    return bitmap;
}

void BitmapGridCellRenderer::render(GridCellRenderInfo& info) {
    prepare(info);
    // Assigned even when null, so that one cell's bitmap does not show up in the next.
    policy.bitmap = providedBitmap(info);
    renderSteps(info, kStepDeflate | kStepBackground | kStepText);
}

int BitmapGridCellRenderer::preferredWidth(GridCellRenderInfo& info) {
    const wxBitmap bitmap = providedBitmap(info);
    const int b = bitmap.IsOk() ? logicalSize(bitmap).x : 0;
    const int r = policy.bitmapColumnWidth;
    // The wider of column and bitmap counts: with column 20, a bitmap of 24 adds 24 and one of 16
    // still adds 20.
    return textWidth(info) + r + (b > r ? b - r : 0);
}

wxBitmap BitmapGridCellRenderer::modelBitmap(GridCellRenderInfo& info) {
    Model* model = info.grid ? info.grid->model() : nullptr;
    if (!model) return wxBitmap();
    const ModelIndex index = info.index();
    Variant value;
    if (model->isExpanded(index)) value = model->data(index, ExpandedIconRole);
    // Only an Empty or Null value falls back to this role. An expanded value of another type is
    // kept, and if it is neither icon nor bitmap the cell gets none.
    if (value.type() == Variant::Empty || value.type() == Variant::Null) value = model->data(index, IconRole);
    if (value.type() == Variant::Icon) return value.toIcon<Icon>().bitmap(static_cast<wxWindow*>(info.grid));
    if (value.type() == Variant::Bitmap) return value.toBitmap();
    return wxBitmap();
}

}  // namespace vorn::gui::wx
