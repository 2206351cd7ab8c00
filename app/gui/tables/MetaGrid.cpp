/*
 * Shows the cells of a map or table and works as one family with up to two axis strips, each
 * holding a MetaGrid of its own. rebind() is the centre of the binding: it puts a reorienting
 * proxy over the model, renews the axis lookups, the live-value follower and the strips. Layout is
 * deferred: changes call requestLayout(), and a later runLayout() gives all cells one size. One
 * grid of the family holds the selection at a time, so commands and keys first ask selectedGrid()
 * which grid to act on.
 */
#include "app/gui/tables/MetaGrid.h"
#include "app/base/browser/IMetaObjectModel.h"
#include "app/base/browser/MetaObjectModel.h"
#include "app/base/browser/ModelManager.h"
#include "app/base/browser/ObjectModelSession.h"
#include "app/base/core/ClassRegistries.h"
#include "app/base/graphs/FollowEcuHandler.h"
#include "app/base/graphs/GridStyleFlags.h"
#include "app/base/graphs/ModelReference.h"
#include "app/base/settings/AppSettings.h"
#include "app/base/tables/AxisLookup.h"
#include "app/base/tables/MetaClipboardData.h"
#include "app/base/tables/MetaGridRules.h"
#include "app/base/tables/ScaleMode.h"
#include "app/base/tables/UndoGroup.h"
#include "app/gui/tables/AxisHeader.h"
#include "app/gui/tables/CellEdit.h"
#include "app/gui/tables/MetaClipboardDataObject.h"
#include "app/gui/tables/SetValuePopupWindow.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Archive.h"
#include "framework/core/ClassRegistry.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/TextEdit.h"

#include <wx/clipbrd.h>
#include <wx/dcclient.h>
#include <wx/settings.h>

#include <algorithm>
#include <cmath>

using vorn::ModelIndex;
using vorn::ModelSelection;
using vorn::String;
using vorn::gui::wx::themeColour;

namespace {

// The order is that of the colour indices (kLock, kLine, kSolid and so on): the constructor pairs
// name i with m_colours[i], so a new colour needs its name at the matching place.
const wchar_t* const kColourNames[] = {
    L"Preferences/GridLockColour",     L"Preferences/GridCursorColour",     L"Preferences/GridCursorOutlineColour",
    L"Preferences/GridAxisBackground", L"Preferences/GridAxisText",         L"Preferences/GridAxisGaugeBackground",
    L"Preferences/GridLineColour",     L"Preferences/GridSolidBgColour",
};

vorn::ColourRgba rgba(const wxColour& c) { return vorn::gui::wx::toRgba(c); }

// A header grid has no scroll bars of its own; a grid of its own has both.
long frameworkStyle(int kind) { return kind == 1 ? 0x2C0000L : long(0xC02C0000UL); }

// Lets the view registry make a grid by name. Such a grid starts with kind 0, style 0 and no
// model; setModel() or serialize() gives it one.
CALVIX_REGISTER(vorn::registerView(typeid(MetaGrid), "MetaGrid", [](wxWindow* parent) -> wxWindow* {
    return new MetaGrid(parent, 0, 0);
}));

}  // namespace

// Sets up colours, fonts and selection rules without a model. What is registered here (colour and
// gradient observers, the editor factory, the selection connection) is taken back in the
// destructor, so additions belong in both places.
MetaGrid::MetaGrid(wxWindow* parent, int kind, int style)
    : AbstractModelGrid(parent, frameworkStyle(kind)), m_kind(kind), m_style(style), m_follower(new FollowEcuHandler()) {
    SetName("MetaGrid");
    rowAxis()->setDefaultSize(16);
    columnAxis()->setDefaultSize(30);
    m_fontSize = appSettings().user.applyMinFontSize(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetFractionalPointSize());
    for (int i = 0; i < kColourCount; ++i) {
        // A colour is looked up by preference name and observed, so that a change in the
        // preferences reaches colourChanged() and repaints.
        m_colours[std::size_t(i)] = vorn::SmartColour(String(kColourNames[i]));
        m_colours[std::size_t(i)].addObserver(this);
    }
    m_cellsGradient.addObserver(this);
    m_axisGradient.addObserver(this);
    m_selectionTint = appSettings().user.gridSelectionOpacity;
    setLineColour(m_colours[kLine]);
    setDefaultAlignment(wxALIGN_CENTRE_HORIZONTAL);
    setDefaultRenderer(new MetaGridCellRenderer(this), true);
    // The grid is its own editor factory: the framework grid comes back to createEditor() and
    // commit() below.
    setEditorFactory(this);
    // Blocks of cells, built by keys and by the mouse as in the custom-drawn
    // grid (the unit of cells keeps only one cell, else whole rows).
    setSelectionUnit(0);
    setSelectionMode(4);
    if (kind == 1) ShowScrollbars(wxSHOW_SB_NEVER, wxSHOW_SB_NEVER);
    applyHeaderStyle();
    // A strip reports a new selection to its owner, which clears the rest of the family; the
    // owner's own selection clears the strips directly. Only a selection with cells in it counts,
    // so the empty ones that this clearing brings about do not bounce back and forth.
    m_selectionConnection = selectionChanged.connect([this](ModelSelection& selection) {
        if (m_headerOwner && !selection.isEmpty()) m_headerOwner->headerSelectionChanged(this);
        // Only one grid of the family holds a selection: selected cells
        // clear the headers'.
        if (!m_headerOwner && !m_clearingHeaders && !selection.isEmpty())
            for (int axis = 0; axis < 2; ++axis)
                if (MetaGrid* header = headerGrid(axis); header && header->selectionCount() > 0) header->clearSelection();
        headerSelection(selection);
    });
}

// Cuts whatever could call back into the grid while its members go away: the follower, the
// connections, the editor factory, the model and the observers. The connections go before the
// model is taken off, so that step raises nothing in the handlers here.
MetaGrid::~MetaGrid() {
    m_follower->bind(nullptr, nullptr);
    m_selectionConnection.disconnect();
    m_modelConnection.disconnect();
    m_headerConnections.clear();
    for (auto& header : m_headers) header = nullptr;
    setEditorFactory(nullptr);
    AbstractModelGrid::setModel(nullptr);
    for (auto& c : m_colours) c.removeObserver(this);
    m_cellsGradient.removeObserver(this);
    m_axisGradient.removeObserver(this);
}

// ---- binding ---------------------------------------------------------------------------------------------

void MetaGrid::setModel(IMetaObjectModel* model) {
    // The old model's connection goes first, so that its later changes no longer reach this grid.
    m_modelConnection.disconnect();
    m_model = model;
    if (model)
        m_modelConnection = model->dataChanged->connect([this](const ModelSelection&, const vorn::Model*) {
            // New values can be wider or narrower than the ones measured before, so the cell size
            // is worked out again as well as the picture.
            requestLayout();
            refresh();
        });
    rebind();
}

void MetaGrid::setOrientation(uint32_t flags) {
    // Only the low three bits are kept: 10 becomes 2. Bit 0 swaps rows and columns; bits 1 and 2
    // belong to the X and the Y direction, as updateHeaders() hands them out.
    m_orientation = flags & 7u;
    rebind();
}

void MetaGrid::setStyle(int style) {
    // The exclusive or leaves the bits that differ. A change of the axes bit alters the swap and
    // the strips and so needs a full rebind; for other bits a new layout is enough.
    const bool axesChanged = ((style ^ m_style) & kMetaGridStyleDisplayAxes) != 0;
    m_style = style;
    applyHeaderStyle();
    if (axesChanged) rebind();
    else requestLayout();
}

void MetaGrid::applyHeaderStyle() {
    const bool autoSize = (m_style & kMetaGridStyleAutoSize) != 0;
    columnAxis()->setFitToLength(autoSize);
    rowAxis()->setFitToLength(autoSize);
    // A strip takes over just the gradient and auto-size bits, added to a base that depends on its
    // direction. The axes bit of this grid is not among those passed on.
    const int passed = m_style & (kMetaGridStyleGradient | kMetaGridStyleAutoSize);
    for (auto& header : m_headers)
        if (AxisHeader* h = header.get())
            if (AxisHeaderWindow* w = h->headerWindow()) {
                const int base = w->headerOrientation() == wxVERTICAL ? 5 : 0;
                w->setGridStyle(base | passed);
            }
}

void MetaGrid::rebind() {
    IMetaObjectModel* model = m_model.get();
    // An open editor belongs to a cell of the old binding, so it is closed without committing
    // before the rows and columns change.
    if (editor()) closeEditor(false);
    // With the axes shown the grid's columns are model axis 1.
    const uint32_t swap = ((m_orientation & 1u) ^ ((m_style & kMetaGridStyleDisplayAxes) ? 1u : 0u));
    // Orientation 3 with the axes shown gives swap 1 ^ 1 = 0 and flags 2 | 0 = 2; with the axes
    // hidden swap is 1 and flags are 3.
    const uint32_t flags = (m_orientation & 6u) | swap;
    if (!model) {
        // The framework grid lets go of the proxy before the proxy loses its source, so it does
        // not read from an emptied proxy.
        AbstractModelGrid::setModel(nullptr);
        if (m_proxy) m_proxy->setSource(nullptr, 0);
    } else {
        // One proxy is made on first need and then kept; a new model only changes its source.
        if (!m_proxy) m_proxy = new MetaObjectModelProxy();
        m_proxy->setSource(model, flags);
        m_proxy->setPrecision(m_decimalPlaces);
        // With the proxy already installed the framework grid has no new model to notice, so the
        // reset is run by hand. It also asks for a new layout.
        if (AbstractModelGrid::model() != m_proxy.get()) AbstractModelGrid::setModel(m_proxy.get());
        else onModelReset();
    }
    for (int i = 0; i < 2; ++i) {
        // Slot 0 serves the columns, slot 1 the rows. With swap 1 the columns look up model axis 1
        // and the rows axis 0; a model with one axis then leaves slot 0 empty. The strips were
        // given plain pointers to the previous lookups, so updateHeaders() has to run after this
        // loop.
        const int axis = i == 0 ? int(swap) : int(1u - swap);
        m_lookups[i].reset(model && model->axisCount() > axis ? new AxisLookup(model, axis) : nullptr);
    }
    // A strip's grid hears nothing itself: its owner passes the values on.
    m_follower->bind(isHeaderGrid() ? nullptr : model, this);
    // A hidden grid does not listen to live values; Show() subscribes it again.
    if (!IsShown()) m_follower->unsubscribe();
    updateHeaders();
    requestLayout();
}

// Brings the two strips in line with the bound model: makes missing ones, points existing ones at
// their new axis and destroys those whose axis is gone. rebind() calls it after the lookups are
// renewed.
void MetaGrid::updateHeaders() {
    IMetaObjectModel* model = m_model.get();
    // A strip's grid uses the style bit only to run down one column; it never
    // makes strips of its own.
    const bool wanted = (m_style & kMetaGridStyleDisplayAxes) != 0 && model && !isHeaderGrid();
    // The same swap as in rebind(): strips are wanted only with the axes bit set, so that bit is
    // taken as 1 here.
    const uint32_t swap = ((m_orientation & 1u) ^ 1u);
    m_headerConnections.clear();
    for (int i = 0; i < 2; ++i) {
        const int axisNumber = i == 0 ? int(swap) : int(1u - swap);
        // Null when strips are not wanted or the model has too few axes; both cases remove the
        // strip below. The model is not touched when it is null, since wanted is then false.
        vorncom::MetaObject* axis = wanted && axisNumber < model->axisCount() ? model->axis(axisNumber) : nullptr;
        const int side = i == 0 ? wxHORIZONTAL : wxVERTICAL;
        if (!axis) {
            // The axis went: so does its header.
            if (AxisHeader* gone = m_headers[std::size_t(i)].get()) {
                if (i == 0) setColumnHeader(nullptr);
                else setRowHeader(nullptr);
                // The framework grid may still hold the handle: the window
                // goes now.
                if (wxWindow* window = gone->window()) window->Destroy();
                m_headers[std::size_t(i)] = nullptr;
            }
            continue;
        }
        // A strip that exists is kept and pointed at the new axis and lookup, which spares its
        // window and the settings of its inner grid.
        if (AxisHeader* existing = m_headers[std::size_t(i)].get())
            existing->setAxis(axis, m_lookups[i].get(), model->session(), side);
        else
            m_headers[std::size_t(i)] = new AxisHeader(this, axis, m_lookups[i].get(), model->session(), side);
        AxisHeaderWindow* w = m_headers[std::size_t(i)]->headerWindow();
        if (!w) continue;
        w->SetLabel(i == 0 ? "X Axis" : "Y Axis");
        w->setTextColour(m_colours[kAxisText]);
        w->setHeaderBackground(m_colours[kAxisBackground]);
        w->setGaugeColour(m_colours[kAxisGauge]);
        if (MetaGrid* g = w->grid()) {
            g->setCellsGradient(m_axisGradient);
            // Each strip gets only the bit of its own direction: orientation 7 gives 2 to the X
            // strip and 4 to the Y strip, while orientation 3 gives 2 and 0. The swap bit is left
            // out, as it was used up in choosing the axis.
            g->setOrientation(i == 0 ? ((m_orientation & 2u) ? 2u : 0u) : ((m_orientation & 4u) ? 4u : 0u));
        }
        // A negative size means none has been stored, and the strip keeps what it has. Otherwise
        // only the thickness is set, the height of the X strip or the width of the Y strip; the
        // length stays.
        const int size = m_headerSizes[std::size_t(i)];
        if (size >= 0) {
            const wxSize now = w->GetSize();
            w->SetSize(i == 0 ? wxSize(now.x, size) : wxSize(size, now.y));
        }
        // Installed once: the framework grid connects the handle on each call.
        vorn::gui::wx::GridHeader* installed = i == 0 ? columnHeader() : rowHeader();
        if (installed != m_headers[std::size_t(i)].get()) {
            if (i == 0) setColumnHeader(m_headers[0].get());
            else setRowHeader(m_headers[1].get());
        } else {
            // For a strip that is already installed nothing else passes on the cell sizes, so they
            // are pushed and the layout is redone here.
            pushSizesToHeader(installed, i == 0 ? columnAxis() : rowAxis());
            relayout();
        }
    }
    // Strips made in this run have not seen this grid's style yet.
    applyHeaderStyle();
}

// Called on the owner by a strip that has just got a selection: clears the cells and the other
// strip, leaving only the caller's selection.
void MetaGrid::headerSelectionChanged(MetaGrid* headerGrid) {
    if (m_clearingHeaders) return;
    // While this is set, nested reports return at once and the owner's own selection handler
    // leaves the strips alone, so the new selection is not cleared by its own side effects.
    m_clearingHeaders = true;
    AbstractModelGrid::clearSelection();
    for (auto& header : m_headers)
        if (AxisHeader* h = header.get())
            if (AxisHeaderWindow* w = h->headerWindow())
                if (w->grid() != headerGrid) w->grid()->clearSelection();
    m_clearingHeaders = false;
}

// Empties the cells and both strips. The strips report only selections that hold something, so no
// clearing sets off another.
void MetaGrid::clearAllSelections() {
    AbstractModelGrid::clearSelection();
    for (auto& header : m_headers)
        if (AxisHeader* h = header.get())
            if (AxisHeaderWindow* w = h->headerWindow()) w->grid()->clearSelection();
}

// ---- archive ---------------------------------------------------------------------------------------------

void MetaGrid::serialize(vorn::Archive& archive) {
    const bool loading = archive.isLoading();
    // Archived through a local copy, so that a load can set the style together with the
    // orientation, just before the one rebind that uses both.
    int style = m_style;
    serializeMetaGridStyle(archive, "style", style);
    unsigned int flags = m_orientation;
    vorn::archiveUnsignedAttribute(archive, L"orient", flags);
    // When saving without a model no reference is written. A load that finds no reference keeps
    // the model in force and binds it again with the new style and orientation.
    IMetaObjectModel* shown = m_model.get();
    if (loading) {
        IMetaObjectModel* read = m_model.get();
        bool found = false;
        try {
            found = archiveModelReference(archive, L"model", read);
        } catch (const ArchiveMissingObjectException&) {
            // The object is gone from the definition: the grid shows nothing.
            found = true;
            read = nullptr;
        }
        m_style = style;
        m_orientation = flags & 7u;
        applyHeaderStyle();
        // This must come before the axis elements are read: binding makes the strips, and their
        // inner grids are loaded in the loop below.
        if (found) setModel(read);
        else rebind();
    } else if (shown) {
        archiveModelReference(archive, L"model", shown);
    }
    // The Y header first, then the X header.
    for (int i : {1, 0}) {
        AxisHeader* header = m_headers[std::size_t(i)].get();
        // Saving skips a strip that does not exist. Loading reads the element even so, to keep the
        // size for a strip made later.
        if (!loading && !header) continue;
        vorn::ArchiveElement element(archive, i == 1 ? L"yaxis" : L"xaxis");
        if (!element) continue;
        int size = m_headerSizes[std::size_t(i)];
        // What is saved is the thickness on screen, not the stored number: the width of the Y
        // strip, the height of the X strip.
        if (!loading && header) size = i == 1 ? header->size().x : header->size().y;
        vorn::archiveIntAttribute(archive, L"size", size);
        AxisHeaderWindow* w = header ? header->headerWindow() : nullptr;
        if (w && w->grid()) {
            vorn::ArchiveElement grid(archive, L"grid");
            if (grid) w->grid()->serialize(archive);
        }
        if (loading) {
            // Kept as well as applied, since updateHeaders() gives this size to the strips
            // whenever it runs.
            m_headerSizes[std::size_t(i)] = size;
            if (w && size >= 0) {
                const wxSize now = w->GetSize();
                w->SetSize(i == 0 ? wxSize(now.x, size) : wxSize(size, now.y));
            }
        }
    }
    if (loading) relayout();
    requestLayout();
}

// ---- configuration ---------------------------------------------------------------------------------------

void MetaGrid::setTextAlignment(int alignment) {
    m_textAlignment = alignment;
    // 0 is left and 2 is right; any other number, 1 included, centres the text.
    setDefaultAlignment(alignment == 0 ? wxALIGN_LEFT : alignment == 2 ? wxALIGN_RIGHT : wxALIGN_CENTRE_HORIZONTAL);
    refresh();
}

void MetaGrid::setColourMode(int mode) {
    m_colourMode = mode;
    refresh();
}

void MetaGrid::setTrailMode(int mode) {
    m_trailMode = mode;
    refresh();
}

void MetaGrid::setPositionBoxMode(int mode) {
    // Repaints only if the box appears or goes. On a grid of cells a change from 0 to 1 shows the
    // box both times and draws nothing anew.
    const bool was = positionBoxShown();
    m_positionBoxMode = mode;
    if (was != positionBoxShown()) refresh();
}

bool MetaGrid::positionBoxShown() const {
    // Mode 0 depends on the kind of grid: the cells show the box, a strip does not. Mode 1 shows
    // it in both, any other mode in neither.
    if (isHeaderGrid()) return m_positionBoxMode == 1;
    return m_positionBoxMode == 0 || m_positionBoxMode == 1;
}

void MetaGrid::setFontSize(double points) {
    m_fontSize = points;
    requestLayout();
}

// The size used while the automatic font size is on; cellFont() chooses between this and
// m_fontSize.
void MetaGrid::setMinimumFontSize(double points) {
    m_minimumFontSize = points;
    requestLayout();
}

void MetaGrid::setAutoFontSize(bool on) {
    m_autoFontSize = on;
    requestLayout();
}

void MetaGrid::setDecimalPlaces(int places) {
    m_decimalPlaces = places;
    // Before the first model there is no proxy to tell; rebind() then passes the stored number on.
    if (m_proxy) m_proxy->setPrecision(places);
    requestLayout();
    refresh();
}

// Zero or a negative number means no limit in that direction, and the same holds for the maximum.
void MetaGrid::setMinimumCellSize(int width, int height) {
    m_minCellWidth = width;
    m_minCellHeight = height;
    requestLayout();
}

void MetaGrid::setMaximumCellSize(int width, int height) {
    m_maxCellWidth = width;
    m_maxCellHeight = height;
    requestLayout();
}

void MetaGrid::setCellsGradient(const vorn::SmartGradient& gradient) {
    m_cellsGradient = gradient;
    refresh();
}

void MetaGrid::setAxisGradient(const vorn::SmartGradient& gradient) {
    // Stored as well as passed on, because strips made later get the gradient from here in
    // updateHeaders().
    m_axisGradient = gradient;
    for (auto& header : m_headers)
        if (AxisHeader* h = header.get())
            if (AxisHeaderWindow* w = h->headerWindow()) w->grid()->setCellsGradient(gradient);
}

void MetaGrid::setTrailWeights(TrailWeights weights) {
    // An empty function switches the trails off, whatever the trail mode.
    m_trails = std::move(weights);
    refresh();
}

void MetaGrid::setValuesHidden(bool hidden) {
    if (m_valuesHidden == hidden) return;
    m_valuesHidden = hidden;
    requestLayout();
    refresh();
}

// ---- layout ----------------------------------------------------------------------------------------------

void MetaGrid::requestLayout() {
    // Folds any number of requests into one pass: ten setters called in a row queue one layout,
    // which runs once control is back in the event loop.
    if (m_layoutPending) return;
    m_layoutPending = true;
    // The grid may be destroyed before the queued call runs, so the call holds a weak reference
    // and then does nothing.
    CallAfter([weak = wxWeakRef<MetaGrid>(this)] {
        if (MetaGrid* grid = weak.get()) grid->layoutNow();
    });
}

void MetaGrid::layoutNow() {
    // Cleared before the pass, so that a request made during the layout queues another one instead
    // of being lost.
    m_layoutPending = false;
    runLayout();
}

wxFont MetaGrid::cellFont() const {
    wxFont font = GetFont();
    // With automatic size on, the minimum size is taken in place of the set one. Both go through
    // the user's least font size, and a result of 0 or less leaves the window's own font size.
    const double points = appSettings().user.applyMinFontSize(m_autoFontSize ? m_minimumFontSize : m_fontSize);
    if (points > 0) font.SetFractionalPointSize(points);
    return font;
}

// Works out one size for all cells from a few sample texts, then hands it to the axes and the
// strips. The scan below reads every cell, which is why callers go through requestLayout().
void MetaGrid::runLayout() {
    ++m_layoutPasses;
    wxClientDC dc(viewport());
    dc.SetFont(cellFont());
    // This sample sets the least size. It is also the only one when there is no model or the
    // values are hidden.
    std::vector<String> texts{String(L"888")};
    AbstractMetaObjectModelProxy* p = m_proxy.get();
    if (p && m_model.get() && !m_valuesHidden) {
        // The smallest and the largest value as the cells show them.
        const int rows = p->rowCount(ModelIndex());
        const int columns = p->columnCount(ModelIndex());
        double low = 0, high = 0;
        ModelIndex lowAt, highAt;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                vorncom::Var v;
                p->getReal(v, ModelIndex(r, c), nullptr);
                const double d = v.toDouble();
                // An invalid index marks that nothing has been seen yet, so the first cell sets
                // both extremes and the zeros in low and high are not compared. With 5, -2 and 9
                // the samples become the texts of -2 and 9.
                if (lowAt.isInvalid() || d < low) low = d, lowAt = ModelIndex(r, c);
                if (highAt.isInvalid() || d > high) high = d, highAt = ModelIndex(r, c);
            }
        for (const ModelIndex& at : {lowAt, highAt})
            if (!at.isInvalid()) texts.push_back(p->text(at, vorn::DisplayRole));
    }
    // The renderer's margins: 5 pixels at each side, 2 above and below.
    int width = 0, height = 0;
    // A text of 24 by 13 pixels asks for 34 by 17; the largest width and the largest height are
    // kept apart and may come from different texts.
    for (const String& t : texts) {
        const wxSize extent = dc.GetTextExtent(wxString(t));
        width = std::max(width, extent.x + 10);
        height = std::max(height, extent.y + 4);
    }
    if (m_minCellWidth > 0) width = std::max(width, m_minCellWidth);
    if (m_minCellHeight > 0) height = std::max(height, m_minCellHeight);
    // The maximum is applied last and so wins over the minimum: at least 60 and at most 40 gives
    // 40.
    if (m_maxCellWidth > 0) width = std::min(width, m_maxCellWidth);
    if (m_maxCellHeight > 0) height = std::min(height, m_maxCellHeight);
    m_cellSize = wxSize(width, height);
    // The font is set only when it differs, which saves the window needless font changes on each
    // pass.
    if (GetFont() != cellFont()) SetFont(cellFont());
    // The pitch is one pixel more than the cell: a width of 34 gives columns of 35.
    columnAxis()->setDefaultSize(float(width + 1));
    rowAxis()->setDefaultSize(float(height + 1));
    // The strips must use the cells' sizes, or their entries would no longer stand in line with
    // the columns and rows.
    if (vorn::gui::wx::GridHeader* h = columnHeader()) pushSizesToHeader(h, columnAxis());
    if (vorn::gui::wx::GridHeader* h = rowHeader()) pushSizesToHeader(h, rowAxis());
    relayout();
    InvalidateBestSize();
}

// An estimate from a four-digit sample, not from the laid-out cell size, so it can be asked before
// the first layout has run. Eight by eight cells of 28 by 14 pixels give 232 by 124; strips 40
// wide and 20 high make that 272 by 144, and the doubling 544 by 288.
wxSize MetaGrid::DoGetBestSize() const {
    wxClientDC dc(const_cast<MetaGrid*>(this));
    dc.SetFont(GetFont());
    const wxSize cell = dc.GetTextExtent("8888");
    auto* self = const_cast<MetaGrid*>(this);
    const int columns = self->columnCount();
    const int rows = self->rowCount();
    int width = columns * (cell.x + 1);
    int height = rows * (cell.y + 1) + 4;
    // Without a row strip, the height allows for the horizontal scroll bar instead.
    if (vorn::gui::wx::GridHeader* h = self->rowHeader()) width += h->size().x;
    else height += wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, this);
    if (vorn::gui::wx::GridHeader* h = self->columnHeader()) height += h->size().y;
    return wxSize(2 * width, 2 * height);
}

bool MetaGrid::Show(bool show) {
    const bool changed = AbstractModelGrid::Show(show);
    // Live values are followed only while the grid is shown, and the strips' windows are shown and
    // hidden along with it.
    if (show) m_follower->subscribe();
    else m_follower->unsubscribe();
    for (auto& header : m_headers)
        if (AxisHeader* h = header.get())
            if (wxWindow* w = h->window()) w->Show(show);
    return changed;
}

// ---- cells -----------------------------------------------------------------------------------------------

ModelIndex MetaGrid::sourceIndex(int row, int column) const {
    // Turns a cell as shown into a cell of the model, undoing the proxy's orientation. Without a
    // proxy the index is invalid, which callers test.
    AbstractMetaObjectModelProxy* p = m_proxy.get();
    return p ? p->mapToBase(ModelIndex(row, column)) : ModelIndex();
}

String MetaGrid::cellText(int row, int column) {
    if (m_valuesHidden) return String(L"*");
    return AbstractModelGrid::cellText(row, column);
}

void MetaGrid::drawCell(vorn::gui::wx::GridCellRenderInfo& info) {
    // The text may already be filled in here, so it is masked for drawing as well as in
    // cellText().
    if (m_valuesHidden) info.text = String(L"*");
    AbstractModelGrid::drawCell(info);
}

void MetaGrid::onModelReset() {
    AbstractModelGrid::onModelReset();
    requestLayout();
}

vorn::ColourRgba MetaGrid::solidBackground() const { return m_colours[kSolid].value(); }

vorn::ColourRgba MetaGrid::selectionColour() const { return rgba(vorn::gui::wx::toWxColour(m_selectedColour)); }

vorn::ColourRgba MetaGrid::lockColour() const { return m_colours[kLock].value(); }

int MetaGrid::colourMode() const {
    // The grid's own mode and the user's preference are combined here, so painting code should ask
    // this method and not m_colourMode.
    return meta_grid::resolveColourMode(m_colourMode, int(appSettings().user.gridColourMode));
}

uint8_t MetaGrid::cellState(int row, int column) const {
    AbstractMetaObjectModelProxy* p = m_proxy.get();
    // Hidden values also hide their state: a cell then reports 0 like one without a model.
    if (!p || m_valuesHidden) return 0;
    return p->cellStatus(ModelIndex(row, column));
}

double MetaGrid::selectionAmount(int row, int column) const {
    return const_cast<MetaGrid*>(this)->isSelected(row, column) ? m_selectionTint : 0.0;
}

// Without weights nothing is shown. Mode 1 is on, mode 0 follows the user's preference but leaves
// the strips out, and any other mode is off.
bool MetaGrid::trailsShown() const {
    if (!m_trails) return false;
    if (m_trailMode == 1) return true;
    if (m_trailMode != 0) return false;
    return !isHeaderGrid() && appSettings().user.enableGridTrails;
}

double MetaGrid::trailValue(int row, int column) const {
    if (!m_trails) return 0.0;
    const ModelIndex source = sourceIndex(row, column);
    // The weights are asked in the model's terms and with the column first, unlike the row-first
    // order used elsewhere here.
    return !source.isInvalid() ? m_trails(source.column(), source.row()) : 0.0;
}

vorn::ColourRgba MetaGrid::stateColour(int state) const {
    // A state outside 1 to 7 takes colour 0, so 9 is drawn like 0. The alpha is then forced to
    // opaque, whatever the preference holds.
    vorn::ColourRgba c = vorn::unpackRgba(appSettings().user.stateColour(state >= 1 && state <= 7 ? state : 0));
    c.alpha = 255;
    return c;
}

vorn::ColourRgba MetaGrid::stateTextColour(int state) const {
    vorn::ColourRgba c = vorn::unpackRgba(appSettings().user.stateTextColour(state >= 1 && state <= 7 ? state : 0));
    c.alpha = 255;
    return c;
}

// Chooses the background first (gradient, state or solid) and then tints it if the cell is
// selected. Any mode not named here, and the gradient modes without a proxy, keep the solid
// colour.
void MetaGrid::cellColours(vorn::gui::wx::GridCellRenderInfo& info) {
    const int mode = colourMode();
    AbstractMetaObjectModelProxy* p = m_proxy.get();
    vorn::ColourRgba base = solidBackground();
    if (p && (mode == 0 || mode == 4 || mode == 5)) {
        const RangePair range = scaleLimits(p);
        vorncom::Var real;
        p->getReal(real, ModelIndex(info.row, info.column), nullptr);
        // The value is placed between the limits of the scale, and that position picks the colour
        // from the gradient.
        base = m_cellsGradient.gradient().colourAt(meta_grid::gradientPosition(real.toDouble(), range.lower, range.upper));
    } else if (mode == 2) {
        // Only the low five bits count: a status of 0x25 gives state 5.
        base = stateColour(cellState(info.row, info.column) & 0x1F);
    }
    vorn::ColourRgba text = m_colours[kLine].value();
    const double amount = selectionAmount(info.row, info.column);
    if (amount != 0.0) {
        base = metaGridBlend(base, selectionColour(), amount);
        text = metaGridBlend(text, rgba(vorn::gui::wx::toWxColour(m_selectedTextColour)), amount);
        // In a disabled grid a selected cell goes halfway on towards the greyed colour, so the
        // selection can still be told apart.
        if (!IsEnabled()) {
            base = metaGridBlend(base, rgba(vorn::gui::wx::toWxColour(m_greyedSelectedColour)), 0.5);
            text = metaGridBlend(text, rgba(vorn::gui::wx::toWxColour(m_greyedSelectedTextColour)), 0.5);
        }
    }
    info.backgroundColour = vorn::gui::wx::toWxColour(base);
    info.textColour = IsEnabled() ? vorn::gui::wx::toWxColour(text) : themeColour(17);
}

// ---- editing ---------------------------------------------------------------------------------------------

wxWindow* MetaGrid::createEditor(wxWindow* parent, vorn::Model& model, const ModelIndex& index,
                                 const vorn::gui::wx::ModelEditorStyle& style, vorn::ModelEditorHost*) {
    IMetaObjectModel* shown = m_model.get();
    // The factory serves this grid's own proxy only; for another model, or with none bound, no
    // editor is made.
    if (!shown || &model != m_proxy.get()) return nullptr;
    const long editStyle = style.alignment == wxALIGN_CENTRE_HORIZONTAL ? (wxBORDER_NONE | wxTE_CENTRE) : wxBORDER_NONE;
    // The cell being edited gives the place. A negative row or column means none is set, and the
    // index stands in for it.
    const wxRect cell = clientCellRect(editRow() >= 0 ? editRow() : index.row(), editColumn() >= 0 ? editColumn() : index.column());
    auto* edit = new CellEdit(parent, model.text(index, vorn::DisplayRole), editStyle, cell);
    edit->SetFont(GetFont());
    return edit;
}

void MetaGrid::commit(wxWindow* editor, vorn::Model& model, const ModelIndex& index,
                      const vorn::gui::wx::ModelEditorStyle& style, vorn::ModelEditorHost* host) {
    // The typed text is written to the model here, as CellEdit wraps the text control; the base
    // class then finishes the commit. The new text may need wider cells, hence the layout request.
    if (auto* edit = dynamic_cast<CellEdit*>(editor)) {
        const String typed(edit->edit()->GetValue());
        model.setData(index, vorn::DisplayRole, vorn::Variant(typed));
    }
    ModelEditorFactory::commit(editor, model, index, style, host);
    requestLayout();
}

void MetaGrid::editFinished(bool) { requestLayout(); }

// ---- live values -----------------------------------------------------------------------------------------

void MetaGrid::followValue(const FollowUpdate& update) {
    // The gauges of the headers show where the input stands on each axis.
    for (int i = 0; i < 2; ++i) {
        AxisLookup* lookup = m_lookups[i].get();
        AxisHeader* header = m_headers[std::size_t(i)].get();
        // An update concerns one axis of the model, so the strip is found through its lookup's
        // axis number and not by its side, which depends on the orientation.
        if (!lookup || !header || lookup->axisIndex() != update.axis) continue;
        AxisHeaderWindow* w = header->headerWindow();
        if (!w) continue;
        int index = 0;
        double fraction = 0.0;
        const int n = w->count();
        // A value that cannot be placed, or a strip without entries, takes the gauge away with
        // index -1, so that no old position stays on screen.
        if (n > 0 && lookup->lookupReal(update.value, &index, &fraction))
            w->setGaugeSite(index, fraction);
        else
            w->setGaugeSite(-1, 0.0);
    }
}

// ---- colours ---------------------------------------------------------------------------------------------

void MetaGrid::colourChanged(vorn::IColourSource* source) {
    // Compares addresses to see whether the source is one of this grid's own colours. Others, such
    // as those of the framework grid, are passed to the base class.
    for (auto& c : m_colours)
        if (source == &c) {
            refresh();
            return;
        }
    AbstractModelGrid::colourChanged(source);
}

void MetaGrid::sourceReplaced(vorn::IColourSource* old, vorn::IColourSource* replacement) {
    AbstractModelGrid::sourceReplaced(old, replacement);
}

// Which gradient changed does not matter: the whole grid is repainted.
void MetaGrid::gradientChanged(vorn::IGradientSource*) { refresh(); }

void MetaGrid::sourceReplaced(vorn::IGradientSource*, vorn::IGradientSource*) { refresh(); }

// ---- keyboard and selection commands ---------------------------------------------------------------------

namespace {

// In a grid of one row or one column every arrow works along the line.
void tieSteps(int rows, int columns, int& dx, int& dy) {
    // A grid with a single cell is left alone, as it has no line to follow. In one row the step
    // (0, 1) becomes (-1, 0); in one column (1, 0) becomes (0, -1). A step that already runs along
    // the line keeps its value.
    if (rows != 1 && columns != 1) return;
    if (rows == 1 && columns == 1) return;
    if (dx != 0) dy = -dx;
    else dx = -dy;
    if (rows == 1) dy = 0;
    else dx = 0;
}

ModelSelection singleItem(const ModelIndex& index) {
    ModelSelection s(index);
    s.setRange(index, index);
    return s;
}

}  // namespace

void MetaGrid::setIncrementFactors(double small, double large) {
    m_increments.small = small;
    m_increments.large = large;
}

KeyIncrements MetaGrid::keyIncrements() {
    KeyIncrements k = m_increments;
    // The copy carries a plain pointer to this grid's delegate and must not be used after the grid
    // is gone.
    k.delegate = &m_keyDelegate;
    return k;
}

MetaGrid* MetaGrid::headerGrid(int axis) const {
    // A strip asks its owner, so any grid of the family gets the same answer. The result is null
    // when there is no such strip.
    const MetaGrid* owner = m_headerOwner ? m_headerOwner : this;
    AxisHeader* header = owner->m_headers[std::size_t(axis)].get();
    AxisHeaderWindow* w = header ? header->headerWindow() : nullptr;
    return w ? w->grid() : nullptr;
}

meta_grid::BlockKind MetaGrid::blockKind() const {
    if (!m_headerOwner) return meta_grid::BlockKind::Cells;
    return headerGrid(0) == this ? meta_grid::BlockKind::XAxis : meta_grid::BlockKind::YAxis;
}

// Finds the grid that commands act on: the strip with a selection, else the grid of cells, even if
// that has none. Callers therefore check the selection count themselves.
MetaGrid* MetaGrid::selectedGrid() {
    MetaGrid* owner = familyOwner();
    for (int axis = 0; axis < 2; ++axis)
        if (MetaGrid* header = owner->headerGrid(axis); header && header->selectionCount() > 0) return header;
    return owner;
}

WeightedSelection MetaGrid::weightedSelection() {
    WeightedSelection s;
    s.resize(uint32_t(std::max(0, columnCount())), uint32_t(std::max(0, rowCount())));
    // Only the base part is assigned, so the size set before stays. The cursor and the weights
    // belong to the derived part and must be set after it, the weights last since they are built
    // from the cells.
    static_cast<ModelSelection&>(s) = selection();
    s.setCursor(selection().current());
    s.rebuildWeights();
    return s;
}

void MetaGrid::applyKeySelection(const ModelSelection& next) {
    setSelection(next);
    // Scrolls to the current cell or, if there is none, to the first selected one. An empty
    // selection does not scroll.
    const ModelIndex shown = !next.current().isInvalid() ? next.current() : (next.isEmpty() ? ModelIndex() : next.front());
    if (!shown.isInvalid()) scrollToIndex(shown);
}

// Carries a selection of one cell over into a neighbouring block of the family when it cannot move
// on in its own. False means there is nowhere to go.
bool MetaGrid::crossFrom(int dx, int dy) {
    if (selection().count() != 1) return false;
    MetaGrid* owner = familyOwner();
    MetaGrid* x = owner->headerGrid(0);
    MetaGrid* y = owner->headerGrid(1);
    const meta_grid::CrossedMove move =
        meta_grid::crossBlocks(blockKind(), false, selection().front(), dx, dy, x != nullptr, y != nullptr);
    // This grid has no corner button to go to.
    MetaGrid* target = move.target == meta_grid::MoveTarget::XAxis   ? x
                       : move.target == meta_grid::MoveTarget::YAxis ? y
                       : move.target == meta_grid::MoveTarget::Cells ? owner
                                                                     : nullptr;
    if (!target) return false;
    // Read before the selection moves, so that a grid without the focus does not pull it over.
    const bool hadFocus = HasFocus() || (viewport() && viewport()->HasFocus());
    // Selecting in the target clears the old block through the selection handlers, so nothing is
    // cleared here.
    target->applyKeySelection(singleItem(ModelIndex(move.row, move.column)));
    // The keys go on where the selection went.
    if (hadFocus && target != this) target->SetFocus();
    return true;
}

void MetaGrid::selectAll() {
    // Acts on the grid with the selection: with an axis entry selected, the whole strip is
    // selected and not the cells.
    MetaGrid* g = selectedGrid();
    const int rows = g->rowCount(), columns = g->columnCount();
    if (rows <= 0 || columns <= 0) return;
    ModelSelection s;
    s.selectRange(ModelIndex(0, 0), ModelIndex(rows - 1, columns - 1));
    g->applyKeySelection(s);
}

void MetaGrid::selectRow() {
    MetaGrid* owner = familyOwner();
    const ModelIndex current = owner->selection().current();
    MetaGrid* y = owner->headerGrid(1);
    // The row comes from the current cell, else from the first entry selected in the Y strip. With
    // entry 3 selected there and eight columns, cells (3, 0) to (3, 7) are selected with (3, 0)
    // current, and the strip's own selection goes.
    const int row = !current.isInvalid() ? current.row()
                    : (y && y->selectionCount() > 0) ? y->selection().front().row()
                                                     : -1;
    const int columns = owner->columnCount();
    if (row < 0 || row >= owner->rowCount() || columns <= 0) return;
    ModelSelection s;
    s.selectRange(ModelIndex(row, 0), ModelIndex(row, columns - 1));
    s.setCurrent(current.isInvalid() ? ModelIndex(row, 0) : current);
    owner->applyKeySelection(s);
}

void MetaGrid::selectColumn() {
    MetaGrid* owner = familyOwner();
    const ModelIndex current = owner->selection().current();
    MetaGrid* x = owner->headerGrid(0);
    // As in selectRow(), with the X strip as the second source. No current cell and no selected
    // entry gives -1, and nothing happens.
    const int column = !current.isInvalid() ? current.column()
                       : (x && x->selectionCount() > 0) ? x->selection().front().column()
                                                        : -1;
    const int rows = owner->rowCount();
    if (column < 0 || column >= owner->columnCount() || rows <= 0) return;
    ModelSelection s;
    s.selectRange(ModelIndex(0, column), ModelIndex(rows - 1, column));
    s.setCurrent(current.isInvalid() ? ModelIndex(0, column) : current);
    owner->applyKeySelection(s);
}

bool MetaGrid::interpolate(int type) {
    MetaGrid* g = selectedGrid();
    AbstractMetaObjectModelProxy* p = g->m_proxy.get();
    // Interpolation is offered by MetaObjectModel only; over another kind of model the command is
    // refused.
    auto* base = dynamic_cast<MetaObjectModel*>(p ? p->sourceMetaModel() : nullptr);
    if (!base || g->selectionCount() == 0 || type < 0 || type > 2) return false;
    // The model interpolates in its own rows and columns: a grid that shows
    // it transposed (the Y header, or the cells with the axes shown)
    // exchanges the two directions.
    if ((p->orientation() & kOrientTransposed) && type != 0) type = 3 - type;
    // The group lasts until the method returns, so that all changed cells are undone in one step.
    // The selection is mapped to the model's cells, as the model knows nothing of the grid's
    // orientation.
    UndoGroup group(base->calibration(), String(L"Interpolate"));
    base->interpolateSelection(p->mapSelectionToBase(g->selection()), type);
    return true;
}

bool MetaGrid::copySelectionToClipboard() {
    MetaGrid* g = selectedGrid();
    AbstractMetaObjectModelProxy* p = g->m_proxy.get();
    if (!p || g->selectionCount() == 0) return false;
    wxClipboardLocker lock;
    if (!lock) return false;
    // The clipboard takes ownership of the new object, so it is not deleted here. The locker
    // closes the clipboard at the end of the method.
    return wxTheClipboard->SetData(new MetaClipboardDataObject(MetaClipboardData(*p, g->weightedSelection())));
}

bool MetaGrid::pasteFromClipboard() {
    MetaGrid* g = selectedGrid();
    AbstractMetaObjectModelProxy* p = g->m_proxy.get();
    if (!p || g->selectionCount() == 0) return false;
    MetaClipboardDataObject object;
    {
        // The inner block closes the clipboard before the values are written, so that it is not
        // held while the model changes.
        wxClipboardLocker lock;
        if (!lock || !wxTheClipboard->GetData(object)) return false;
    }
    return object.data().pasteIntoView(*p, g->weightedSelection()) > 0;
}

wxWindow* MetaGrid::openSetValuePopup(const String& initialText) {
    MetaGrid* g = selectedGrid();
    AbstractMetaObjectModelProxy* p = g->m_proxy.get();
    if (!p || g->selectionCount() == 0) return nullptr;
    const WeightedSelection selected = g->weightedSelection();
    auto* popup = new SetValuePopupWindow(this, g, g, p, selected, initialText, String(L"Set site value(s)"));
    // The popup is placed beside the rectangle around all selected cells, made from its first and
    // last corner. The zeros guard against a box without valid rows or columns.
    const WeightedSelection::Box box = WeightedSelection::boundingBox(selected);
    wxRect cells = g->clientCellRect(std::max(0, box.minRow), std::max(0, box.minColumn));
    cells.Union(g->clientCellRect(std::max(0, box.maxRow), std::max(0, box.maxColumn)));
    wxWindow* shown = g->viewport() ? static_cast<wxWindow*>(g->viewport()) : static_cast<wxWindow*>(g);
    // Cells scrolled out of sight do not count: a block from -40 to 60 is cut to 0 to 60, so the
    // popup stands beside what can be seen.
    cells.Intersect(wxRect(wxPoint(0, 0), shown->GetClientSize()));
    popup->placeNear(wxRect(shown->ClientToScreen(cells.GetTopLeft()), cells.GetSize()));
    popup->popup();
    return popup;
}

bool MetaGrid::KeyDelegate::extendSelection(int dx, int dy) {
    MetaGrid* g = m_grid.selectedGrid();
    tieSteps(g->rowCount(), g->columnCount(), dx, dy);
    WeightedSelection s = g->weightedSelection();
    if (!s.extendSelection(dx, dy)) return false;
    // Uses setSelection() and not applyKeySelection(), because the view has to follow the cursor,
    // the end being extended, and not the current cell.
    g->setSelection(s);
    if (!s.cursor().isInvalid()) g->scrollToIndex(s.cursor());
    return true;
}

bool MetaGrid::KeyDelegate::moveSelection(int dx, int dy) {
    MetaGrid* g = m_grid.selectedGrid();
    if (g->selectionCount() == 0) {
        // With nothing selected the first arrow picks a starting cell from the direction. An empty
        // grid has none, and the key is not taken.
        const ModelIndex site = meta_grid::moveFromNothing(g->rowCount(), g->columnCount(), dx, dy);
        if (site.isInvalid()) return false;
        g->applyKeySelection(singleItem(site));
        return true;
    }
    WeightedSelection s = g->weightedSelection();
    // A move that the selection refuses is tried as a step into a neighbouring strip or back to
    // the cells.
    if (!s.moveSelection(dx, dy)) return g->crossFrom(dx, dy);
    g->applyKeySelection(s);
    return true;
}

bool MetaGrid::KeyDelegate::stepToNextSite(int dx, int dy) {
    MetaGrid* g = m_grid.selectedGrid();
    // A block shrinks to its cursor first, so the step starts from one cell and not with the whole
    // block.
    if (g->selectionCount() > 1) {
        WeightedSelection s = g->weightedSelection();
        s.collapseToCursor();
        g->applyKeySelection(s);
    }
    return moveSelection(dx, dy);
}

bool MetaGrid::KeyDelegate::copySelection(int dx, int dy) {
    MetaGrid* g = m_grid.selectedGrid();
    AbstractMetaObjectModelProxy* p = g->m_proxy.get();
    if (!p || g->selectionCount() == 0) return false;
    WeightedSelection s = g->weightedSelection();
    // The values are taken before the selection moves and pasted at the new place. If the move is
    // refused nothing is written.
    const MetaClipboardData data(*p, s);
    if (!s.moveSelection(dx, dy)) return false;
    g->applyKeySelection(s);
    data.pasteIntoView(*p, s);
    return true;
}

bool MetaGrid::KeyDelegate::extendSelectionToEdge(int dx, int dy) {
    MetaGrid* g = m_grid.selectedGrid();
    // In a single column the two directions are exchanged, so (1, 0) becomes (0, 1) and a sideways
    // key also reaches an end of the line.
    if (g->columnCount() == 1 && g->rowCount() > 1) std::swap(dx, dy);
    WeightedSelection s = g->weightedSelection();
    if (!s.extendSelectionToEdge(dx, dy)) return false;
    g->setSelection(s);
    if (!s.cursor().isInvalid()) g->scrollToIndex(s.cursor());
    return true;
}

bool MetaGrid::KeyDelegate::moveSelectionToEdge(int dx, int dy) {
    MetaGrid* g = m_grid.selectedGrid();
    if (g->columnCount() == 1 && g->rowCount() > 1) std::swap(dx, dy);
    WeightedSelection s = g->weightedSelection();
    if (!s.moveSelectionToEdge(dx, dy)) return false;
    g->applyKeySelection(s);
    return true;
}

bool MetaGrid::KeyDelegate::increment(int steps, int size, bool real) {
    MetaGrid* g = m_grid.selectedGrid();
    AbstractMetaObjectModelProxy* p = g->m_proxy.get();
    if (!p || g->selectionCount() == 0) return false;
    // A small or large step uses the grid's set factor, any other size 1: two steps down at a
    // large factor of 10 add -20.
    const double factor = size == kSmallStep ? m_grid.m_increments.small : (size == kLargeStep ? m_grid.m_increments.large : 1.0);
    vorncom::MetaObject* object = p->object();
    const bool floating = object && object->isFloatingPoint();
    const WeightedSelection s = g->weightedSelection();
    {
        UndoGroup group(p->calibration(), String(L"Increment"));
        // Real steps and floating-point objects add the amount to the value. Others move by whole
        // steps, rounded with halves away from zero: 3 steps at 0.5 are 1.5 and become 2.
        if (real || floating) p->addToSelection(s, float(steps * factor));
        else p->stepSelectionBy(s, int(std::lround(steps * factor)));
    }
    g->refresh();
    return true;
}

bool MetaGrid::KeyDelegate::selectNone() {
    // Clears the whole family and not just the selected grid. It reports the key as used even if
    // nothing was selected.
    m_grid.familyOwner()->clearAllSelections();
    return true;
}

bool MetaGrid::KeyDelegate::startEditing(const String& initialText) { return m_grid.openSetValuePopup(initialText) != nullptr; }

bool MetaGrid::KeyDelegate::escape() {
    // Without an open editor the key is not used here, so it can still serve others. With one, the
    // typed text is dropped.
    if (!m_grid.editor()) return false;
    m_grid.closeEditor(false);
    return true;
}

bool MetaGrid::KeyDelegate::navigate(bool forward) {
    wxNavigationKeyEvent event;
    event.SetDirection(forward);
    event.SetEventObject(&m_grid);
    return m_grid.ProcessWindowEvent(event);
}

void MetaGrid::onKeyDown(wxKeyEvent& event) {
    // Without a model there is nothing for the key delegate to act on, so the framework grid
    // handles the key.
    if (!m_model.get()) {
        AbstractModelGrid::onKeyDown(event);
        return;
    }
    // dispatchKey() calls back into the delegate above for what it recognises; the outcome then
    // says who else gets the key. Handled ends it here, while the pass-on outcomes skip the event
    // or give it to the framework grid.
    const KeyOutcome outcome =
        dispatchKey(keyIncrements(), KeyPress{event.GetKeyCode(), event.GetModifiers()}, false, KeySource::Grid);
    switch (outcome) {
        case KeyOutcome::Handled: break;
        case KeyOutcome::HandledAndPassOn: event.Skip(); break;
        case KeyOutcome::PassOn:
            // Tab went to the delegate's navigation; page keys and Delete
            // are the framework grid's.
            if (event.GetKeyCode() == WXK_TAB) event.Skip();
            else AbstractGrid::onKeyDown(event);
            break;
        case KeyOutcome::NavigateForward: Navigate(wxNavigationKeyEvent::IsForward); break;
        case KeyOutcome::NavigateBackward: Navigate(wxNavigationKeyEvent::IsBackward); break;
    }
}
