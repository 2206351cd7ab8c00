/*
 * Uses a second grid as the row or column header of an owner grid, hosted in a panel that is a
 * child window of the owner. Sizes and scroll positions set from the owner's side are passed to
 * the header grid, and the header grid's signals carry the user's resizes and scrolling back to
 * the owner. Each path branches on m_direction, and m_scrolling stops a scroll made here from
 * returning to the owner.
 */
#include "framework/gui/grids/GridHeaderAdapter.h"

#include <wx/settings.h>
#include <wx/sizer.h>

namespace vorn::gui::wx {

GridAxisGridAdapterBase::GridAxisGridAdapterBase(AbstractGrid* ownerGrid, AbstractGrid* headerGrid, int direction)
    : m_ownerGrid(ownerGrid),
      m_headerGrid(headerGrid),
      m_direction(direction),
      m_panel(new wxPanel(ownerGrid, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxTAB_TRAVERSAL,
                          wxS("panel"))) {
    m_headerGrid->Reparent(m_panel);
    m_headerGrid->Move(0, 0);
    m_panel->SetSizer(new wxBoxSizer(wxVERTICAL));
    // The sizer is created empty, so the header grid gets its size from fitHeaderGrid(), not from
    // sizer layout.
    m_panel->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        fitHeaderGrid();
    });
    m_headerGrid->scrolled.connect(this, &GridAxisGridAdapterBase::onHeaderScrolled);
    m_headerGrid->setHideAllScrollBars(true);
    // Resizes along the header's direction go to the owner's sections; resizes across it change
    // the header's thickness. In a column header, a wider column widens the owner's column, while
    // a taller row makes the panel taller.
    if (m_direction == wxHORIZONTAL) {
        m_headerGrid->columnResized.connect(this, &GridAxisGridAdapterBase::onHeaderSectionResized);
        m_headerGrid->rowResized.connect([this](int, int) { relayoutHeader(); }, this);
    } else {
        m_headerGrid->rowResized.connect(this, &GridAxisGridAdapterBase::onHeaderSectionResized);
        m_headerGrid->columnResized.connect([this](int, int) { relayoutHeader(); }, this);
    }
    fitHeaderGrid();
    relayoutHeader();
}

GridAxisGridAdapterBase::~GridAxisGridAdapterBase() = default;

int GridAxisGridAdapterBase::count() {
    return m_direction == wxHORIZONTAL ? m_headerGrid->columnCount() : m_headerGrid->rowCount();
}

void GridAxisGridAdapterBase::setSectionSize(int index, float size) {
    if (m_direction == wxHORIZONTAL)
        m_headerGrid->setColWidth(index, size);
    else
        m_headerGrid->setRowHeight(index, size);
    fitHeaderGrid();
}

void GridAxisGridAdapterBase::setUniformSectionSize(float size) {
    GridAxis* axis = m_direction == wxHORIZONTAL ? m_headerGrid->columnAxis() : m_headerGrid->rowAxis();
    // The default goes straight to the axis, so the grid is laid out explicitly afterwards.
    axis->setDefaultSize(size);
    m_headerGrid->relayout();
    fitHeaderGrid();
}

// A -1 in rect keeps the panel's current value for that coordinate or extent.
void GridAxisGridAdapterBase::setGeometry(const wxRect& rect) { m_panel->SetSize(rect, wxSIZE_USE_EXISTING); }

void GridAxisGridAdapterBase::setScrollOffset(int pos) {
    int unitX = 0, unitY = 0;
    m_headerGrid->GetScrollPixelsPerUnit(&unitX, &unitY);
    // Scroll() may emit scrolled before it returns; the flag makes onHeaderScrolled() ignore that.
    // pos is in pixels and rounds down to whole scroll units: 47 at 10 pixels per unit scrolls to
    // 4.
    m_scrolling = true;
    if (m_direction == wxHORIZONTAL)
        m_headerGrid->Scroll(unitX > 0 ? pos / unitX : 0, 0);
    else
        m_headerGrid->Scroll(0, unitY > 0 ? pos / unitY : 0);
    m_scrolling = false;
}

// Along its direction the header grid fills the panel; across it, it gets its sections' total plus
// a scroll bar's thickness. With rows totalling 24 and a bar of 15 it is 39 high, and a panel 24
// high clips the rest.
void GridAxisGridAdapterBase::fitHeaderGrid() {
    const wxSize panel = m_panel->GetSize();
    if (m_direction == wxHORIZONTAL)
        m_headerGrid->SetSize(panel.x, m_headerGrid->rowAxis()->totalSize() +
                                           wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, m_headerGrid));
    else
        m_headerGrid->SetSize(m_headerGrid->columnAxis()->totalSize() +
                                  wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, m_headerGrid),
                              panel.y);
}

// The panel takes its new thickness before the owner's relayout, because size() reports the
// panel's size.
void GridAxisGridAdapterBase::relayoutHeader() {
    const wxSize panel = m_panel->GetSize();
    if (m_direction == wxHORIZONTAL)
        m_panel->SetSize(panel.x, m_headerGrid->rowAxis()->totalSize());
    else
        m_panel->SetSize(m_headerGrid->columnAxis()->totalSize(), panel.y);
    fitHeaderGrid();
    m_ownerGrid->relayout();
    m_panel->Update();
}

// The size is read from the axis as a float, since the signal's int would lose a fraction such as
// 80.5.
void GridAxisGridAdapterBase::onHeaderSectionResized(int index, int) {
    // The header grid's axis already holds the new size; the owner takes it
    // and its echo back here finds nothing changed.
    const float size = m_direction == wxHORIZONTAL ? m_headerGrid->columnAxis()->size(index)
                                                   : m_headerGrid->rowAxis()->size(index);
    if (m_direction == wxHORIZONTAL)
        m_ownerGrid->setColWidth(index, size);
    else
        m_ownerGrid->setRowHeight(index, size);
    fitHeaderGrid();
    m_headerGrid->Update();
}

void GridAxisGridAdapterBase::onHeaderScrolled(int x, int y) {
    if (m_scrolling) return;
    int unitX = 0, unitY = 0;
    m_ownerGrid->GetScrollPixelsPerUnit(&unitX, &unitY);
    int viewX = 0, viewY = 0;
    // The view start is already in scroll units, so the other axis is passed back unchanged and
    // keeps its place.
    m_ownerGrid->GetViewStart(&viewX, &viewY);
    if (m_direction == wxHORIZONTAL)
        m_ownerGrid->Scroll(unitX > 0 ? x / unitX : viewX, viewY);
    else
        m_ownerGrid->Scroll(viewX, unitY > 0 ? y / unitY : viewY);
}

GridAxisGridAdapter::~GridAxisGridAdapter() = default;

void GridAxisGridAdapter::setModel(Model* model) {
    if (m_headerModel) m_headerModel->setSourceModel(model);
    // Runs even without a header model, as the new contents may change the header's thickness.
    relayoutHeader();
}

}  // namespace vorn::gui::wx
