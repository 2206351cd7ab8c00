/*
 * Draws a grid cell from one GridCellRenderInfo that all the steps share and change. prepare fills
 * in text and colours from the grid; the policy then shrinks the content rectangle, paints the
 * background with an optional check box, and places the text in what is left. The order matters:
 * the background step moves both rectangles of a checkable cell, and the text step relies on the
 * result. A record that has been drawn therefore no longer describes the whole cell.
 */
#include "framework/gui/grids/GridCellRenderer.h"

#include "framework/gui/grids/BitmapGridCellRenderer.h"

#include "framework/core/Exception.h"
#include "framework/core/ModelIndex.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/grids/AbstractGrid.h"
#include "framework/gui/grids/GridTextLayouts.h"

#include <wx/control.h>
#include <wx/dc.h>
#include <wx/renderer.h>

#include <list>
#include <mutex>
#include <utility>

namespace vorn::gui::wx {

namespace {

// 5 pixels at 100 percent; the integer division rounds down, so 150 percent gives 7.
int boxMargin(wxWindow* window) { return dpiScalePercent(window) * 5 / 100; }

// Through the layout cache where the DC allows it.
wxSize cellTextExtent(wxDC& dc, const wxString& text) {
    wxSize extent;
    if (GridTextLayouts::shared().extent(dc, text, extent)) return extent;
    return dc.GetTextExtent(text);
}

// The toolkit's Cairo DC makes its text font again on every colour set, even
// the same colour: only a change is passed on.
void setTextColour(wxDC& dc, const wxColour& colour) {
    if (dc.GetTextForeground() != colour) dc.SetTextForeground(colour);
}

}  // namespace

ModelIndex GridCellRenderInfo::index() const { return grid->index(row, column); }

wxSize checkBoxSize(wxWindow* window) { return wxRendererNative::Get().GetCheckBoxSize(window); }

void drawCheckBox(wxWindow* window, wxDC& dc, const wxRect& rect, int state, int cellFlags) {
    int flags = 0;
    if (state == 1) flags |= wxCONTROL_CHECKED;
    else if (state == 2) flags |= wxCONTROL_UNDETERMINED;
    if (cellFlags & kCellCurrent) flags |= wxCONTROL_CURRENT;
    if (cellFlags & kCellDisabled) flags |= wxCONTROL_DISABLED;
    const wxSize box = checkBoxSize(window);
    const wxRect place(rect.x + (rect.width - box.x) / 2, rect.y + (rect.height - box.y) / 2, box.x, box.y);
    wxRendererNative::Get().DrawCheckBox(window, dc, place, flags);
}

// prepare is not run here, so the colours are fetched first: the background step paints with
// whatever the record holds.
void drawCheckBoxCell(bool ticked, GridCellRenderInfo& info, IGridCellRenderer& renderer) {
    info.grid->cellColours(info, &info.backgroundColour, &info.textColour);
    renderer.renderSteps(info, kStepDeflate | kStepBackground);
    drawCheckBox(info.grid, *info.dc, info.cellRect, ticked ? 1 : 0, info.flags & kCellCurrent);
}

wxFont boldFontOf(const wxFont& font) {
    // Most recently used first; pairs matched by the source's shared data.
    static std::mutex mutex;
    // Each pair keeps its source font, which holds on to the shared data, so the pointer that
    // IsSameAs compares cannot be reused by another font.
    static std::list<std::pair<wxFont, wxFont>> cache;
    std::lock_guard lock(mutex);
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if (it->first.IsSameAs(font)) {
            // splice relinks the node without copying the fonts; the pair is then at the front.
            cache.splice(cache.begin(), cache, it);
            return cache.front().second;
        }
    }
    wxFont bold(font);
    bold.SetWeight(wxFONTWEIGHT_BOLD);
    // At most eight pairs stay; a ninth font pushes out the least recently used one.
    if (cache.size() >= 8) cache.pop_back();
    cache.emplace_front(font, bold);
    return bold;
}

wxRect defaultCheckBoxRect(const wxRect& cell, int alignment, wxWindow* window) {
    const wxSize box = checkBoxSize(window);
    wxRect area = cell;
    // Narrowing the area to the box's own width makes the centring below return area.x. At 100
    // percent a 16 pixel box in a cell at x 100 and 80 wide lands at 105, or at 132 for alignment
    // 1.
    if (alignment != 1) {
        area.x = cell.x + boxMargin(window);
        area.width = box.x;
    }
    return wxRect(area.x + (area.width - box.x) / 2, area.y + (area.height - box.y) / 2, box.x, box.y);
}

wxRect IGridCellRenderer::checkBoxRect(const wxRect& cell, int alignment, wxWindow* window) {
    return defaultCheckBoxRect(cell, alignment, window);
}

void IGridCellRenderer::prepare(GridCellRenderInfo& info) {
    info.text = info.grid->cellText(info.row, info.column);
    info.grid->cellColours(info, &info.backgroundColour, &info.textColour);
    setTextColour(*info.dc, info.textColour);
}

void IGridCellRenderer::drawDefault(GridCellRenderInfo&) {
    throw Exception(String(wxS("IGridCellRenderer::drawDefault not overridden")));
}

// ---- text policy ---------------------------------------------------------------

void BasicGridCellRenderPolicy::deflateRect(GridCellRenderInfo& info) {
    info.contentRect.Deflate(horizontalMargin, verticalMargin);
}

void BasicGridCellRenderPolicy::drawBackground(GridCellRenderInfo& info) {
    wxDC& dc = *info.dc;
    // With no area colour known the cell is always filled.
    if (!info.areaColour || *info.areaColour != info.backgroundColour) {
        brush.SetColour(info.backgroundColour);
        dc.SetBrush(brush);
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawRectangle(info.cellRect);
    }
    if (!(info.flags & kCellCheckable)) return;

    wxWindow* window = info.grid;
    const wxSize box = checkBoxSize(window);
    const int m = boxMargin(window);
    // The text gives way to the box and a margin on each side of it: 16 + 2 * 5 = 26 pixels for a
    // 16 pixel box at 100 percent.
    info.contentRect.x += box.x + 2 * m;
    info.contentRect.width -= box.x + 2 * m;
    // From here on cellRect is the box, not the cell, so the fill above has to come first.
    info.cellRect = defaultCheckBoxRect(info.cellRect, info.grid->columnAlignment(info.column), window);
    info.grid->cellColours(info, &info.backgroundColour, &info.textColour);
    const int state = (info.flags & kCellChecked) ? 1 : (info.flags & kCellPartlyChecked) ? 2 : 0;
    drawCheckBox(window, dc, info.cellRect, state, info.flags);
}

void BasicGridCellRenderPolicy::drawText(GridCellRenderInfo& info) {
    wxDC& dc = *info.dc;
    const wxFont previous = dc.GetFont();
    // Set before any measuring, so that the extents are those of the bold text.
    if (info.bold) dc.SetFont(boldFontOf(previous));
    dc.SetPen(pen);
    dc.SetTextBackground(info.backgroundColour);
    setTextColour(dc, info.textColour);

    const int h = info.grid->columnAlignment(info.column);
    const int v = info.grid->verticalAlignment();
    const bool ellipsis = info.grid->ellipsize();
    String text = info.text;
    wxRect& content = info.contentRect;
    // Measuring shapes the text as drawing does: top-left text without
    // ellipsis is drawn without measuring it.
    const bool measure = h != 0 || v != 0 || ellipsis;
    const wxSize extent = measure ? cellTextExtent(dc, text) : wxSize();
    bool shortened = false;
    int flags = 0;
    if (h == 1) {
        // Text too wide for an ellipsis cell keeps the full content width, which the shortening
        // below needs. Without ellipsis the offset turns negative and the text overhangs both
        // sides equally: 80 wide in 50 starts 15 pixels to the left.
        if (!(ellipsis && extent.x > content.width)) {
            content.x += (content.width - extent.x) / 2;
            content.width = extent.x;
        }
        flags |= wxALIGN_CENTRE_HORIZONTAL;
    } else if (h == 2) {
        // Right-aligned text is shortened before it is placed, because its left edge follows from
        // its final width.
        int width = extent.x;
        if (ellipsis && extent.x > content.width) {
            text = wxControl::Ellipsize(text, dc, wxELLIPSIZE_END, content.width);
            width = dc.GetTextExtent(text).x;
        }
        shortened = ellipsis;
        // The text ends one pixel inside the content: x 2 and width 96 give right 96, so text 30
        // wide starts at 67.
        const int right = content.GetRight() - 1;
        content.width = width;
        content.x = right - width + 1;
        flags |= wxALIGN_RIGHT;
    }
    if (v == 1) {
        if (!(ellipsis && extent.y > content.height)) {
            content.y += (content.height - extent.y) / 2;
            content.height = extent.y;
        }
        flags |= wxALIGN_CENTRE_VERTICAL;
    } else if (v == 2) {
        const int bottom = content.GetBottom() - 1;
        content.height = extent.y;
        content.y = bottom - extent.y + 1;
        flags |= wxALIGN_BOTTOM;
    }
    // Reached with something to cut by left-aligned and by too wide centred text; centred text
    // that fits has a content width equal to its extent.
    if (ellipsis && !shortened && extent.x > content.width)
        text = wxControl::Ellipsize(text, dc, wxELLIPSIZE_END, content.width);
    // Several lines need aligning one by one, and centred text that was just shortened no longer
    // has the measured extent, so DrawLabel places both.
    if (text.find('\n') != wxString::npos || (ellipsis && h == 1)) {
        dc.DrawLabel(text, wxNullBitmap, content, flags);
    } else {
        // One line: the rectangle already has the text's place where it was
        // aligned, so it is drawn at its corner without measuring again.
        int x = content.x, y = content.y;
        // The vertical centring above left this case alone; text 20 high in 16 moves up by 2.
        if (v == 1 && ellipsis && extent.y > content.height) y += (content.height - extent.y) / 2;
        if (!GridTextLayouts::shared().draw(dc, text, x, y)) drawTextAt(dc, text, x, y);
    }
    dc.SetPen(*wxTRANSPARENT_PEN);
    if (info.bold) dc.SetFont(previous);
}

// ---- text renderer ----------------------------------------------------------------

template <class Policy>
int TemplateGridCellRenderer<Policy>::preferredHeight(wxWindow* grid) {
    return grid->GetCharHeight() + 2 * policy.verticalMargin;
}

template <class Policy>
int TemplateGridCellRenderer<Policy>::preferredWidth(GridCellRenderInfo& info) {
    // Uses info.text as it stands, so it must be filled in beforehand. Text 50 wide with a margin
    // of 2 gives 50 + 2 * (2 + 5) = 64 at 100 percent.
    return info.dc->GetTextExtent(info.text).x + 2 * (policy.horizontalMargin + boxMargin(info.grid));
}

template <class Policy>
wxSize TemplateGridCellRenderer<Policy>::textExtent(GridCellRenderInfo& info) {
    const wxSize extent = info.dc->GetTextExtent(info.text);
    return wxSize(extent.x + 2 * policy.horizontalMargin, extent.y + 2 * policy.verticalMargin);
}

// The bodies above are visible only in this source file, so each policy used elsewhere needs an
// instantiation here to link.
template class TemplateGridCellRenderer<BasicGridCellRenderPolicy>;
template class TemplateGridCellRenderer<BitmapGridCellRenderPolicy>;

}  // namespace vorn::gui::wx
