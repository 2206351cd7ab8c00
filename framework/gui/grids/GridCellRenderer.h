#pragma once
// How a grid hands its cells to renderers: the per-cell record, the renderer
// interface with its default bodies, the reference-counted base, the text
// policy and the plain text renderers every grid falls back to.

#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"

#include <wx/brush.h>
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/pen.h>

class wxDC;
class wxWindow;

namespace vorn {
class ModelIndex;
}

namespace vorn::gui::wx {

class AbstractGrid;

// Cell state bits of GridCellRenderInfo::flags.
enum GridCellState : int {
    kCellCurrent = 0x02,
    kCellCheckable = 0x04,
    kCellChecked = 0x08,
    kCellPartlyChecked = 0x10,
    kCellDisabled = 0x20,
    kCellSelected = 0x40,
    kCellHot = 0x80,
};

struct GridCellRenderInfo {
    GridCellRenderInfo(AbstractGrid* grid, wxDC* dc, const wxRect& rect, int row, int column, int flags)
        : grid(grid), dc(dc), cellRect(rect), contentRect(rect), row(row), column(column), flags(flags) {}

    ModelIndex index() const;

    AbstractGrid* grid;
    wxDC* dc;
    wxRect cellRect;
    wxRect contentRect;
    int row;
    int column;
    int flags;
    wxColour textColour;
    wxColour backgroundColour;
    String text;
    int bold = 0;
    // The colour the cell's rectangle already has when the grid filled its
    // area just before (a full repaint, a scrolled strip): a background of
    // that colour is not painted again. Null when the cell may show
    // anything else (a cell repainted alone, a span over grid lines).
    const wxColour* areaColour = nullptr;
};

// renderSteps bits.
enum GridRenderStep : int {
    kStepDeflate = 1,
    kStepBackground = 2,
    kStepText = 4,
};

class IGridCellRenderer {
public:
    virtual ~IGridCellRenderer() = default;
    virtual void render(GridCellRenderInfo& info) = 0;
    virtual int preferredHeight(wxWindow* grid) = 0;
    virtual int preferredWidth(GridCellRenderInfo& info) = 0;
    // Where an in-place editor for the cell goes.
    virtual wxRect contentRect(GridCellRenderInfo& info) = 0;
    virtual wxSize textExtent(GridCellRenderInfo& info) = 0;
    virtual void renderSteps(GridCellRenderInfo& info, int steps) = 0;
    // At the left (5 pixels in at 96 DPI), or centred for alignment 1.
    virtual wxRect checkBoxRect(const wxRect& cell, int alignment, wxWindow* window);
    // Text and colours from the grid; the DC's text colour follows.
    virtual void prepare(GridCellRenderInfo& info);
    // Throws: a renderer that offers a plain drawing overrides it.
    virtual void drawDefault(GridCellRenderInfo& info);

    // The intrusive count lives in GridCellRenderer; RCPtr reaches it here.
    virtual void addRef() const = 0;
    virtual void release() = 0;
};

// The interface's own check-box placement.
wxRect defaultCheckBoxRect(const wxRect& cell, int alignment, wxWindow* window);
// The size of the platform's check box in that window.
wxSize checkBoxSize(wxWindow* window);
// Draws a check box: state 1 checked, 2 partly checked; cell flags 0x02 and
// 0x20 give the current and disabled looks.
void drawCheckBox(wxWindow* window, wxDC& dc, const wxRect& rect, int state, int cellFlags);
// A boolean cell as a native check box centred in the cell, over the
// background the renderer's steps draw in the grid's colours; cell flag 0x02
// gives the current look.
void drawCheckBoxCell(bool ticked, GridCellRenderInfo& info, IGridCellRenderer& renderer);
// The bold variant of a font, from a small process-wide cache.
wxFont boldFontOf(const wxFont& font);

class GridCellRenderer : public IGridCellRenderer {
public:
    GridCellRenderer() = default;
    GridCellRenderer(const GridCellRenderer&) = delete;
    GridCellRenderer& operator=(const GridCellRenderer&) = delete;

    void addRef() const override { m_count.fetch_add(1, std::memory_order_relaxed); }
    void release() override {
        if (m_count.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }
    int refCount() const { return m_count.load(std::memory_order_relaxed); }

private:
    mutable std::atomic<int> m_count{0};
};

// The text policy: margins, pen and brush, and the three drawing steps.
struct BasicGridCellRenderPolicy {
    int horizontalMargin = 2;
    int verticalMargin = 2;
    wxPen pen;
    wxBrush brush;

    void deflateRect(GridCellRenderInfo& info);
    void drawBackground(GridCellRenderInfo& info);
    void drawText(GridCellRenderInfo& info);
};

template <class Policy>
class TemplateGridCellRenderer : public GridCellRenderer {
public:
    void render(GridCellRenderInfo& info) override {
        prepare(info);
        policy.deflateRect(info);
        policy.drawBackground(info);
        policy.drawText(info);
    }
    int preferredHeight(wxWindow* grid) override;
    int preferredWidth(GridCellRenderInfo& info) override;
    wxRect contentRect(GridCellRenderInfo& info) override { return info.contentRect; }
    wxSize textExtent(GridCellRenderInfo& info) override;
    void renderSteps(GridCellRenderInfo& info, int steps) override {
        if (steps & kStepDeflate) policy.deflateRect(info);
        if (steps & kStepBackground) policy.drawBackground(info);
        if (steps & kStepText) policy.drawText(info);
    }

    Policy policy;
};

class BasicGridCellRenderer : public TemplateGridCellRenderer<BasicGridCellRenderPolicy> {};

// Every grid's fallback renderer.
class DefaultGridCellRenderer : public BasicGridCellRenderer {};

extern template class TemplateGridCellRenderer<BasicGridCellRenderPolicy>;

}  // namespace vorn::gui::wx
