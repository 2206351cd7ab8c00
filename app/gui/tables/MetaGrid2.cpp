/*
 * Draws a meta-object model as one window with three blocks, the cells, an X axis and a Y axis,
 * each with its own proxy, geometry and selection. A new model or orientation goes through
 * rebuildBlocks, which binds the proxies and lookups; runLayout then sizes the blocks and
 * syncAxisScroll keeps the axes in line with the cells. Changes set a flag through markForRepaint,
 * and the timer's tick turns it into a Refresh that onPaint answers through a buffer. Keys, mouse
 * and live values change the selections, and an axis selection goes before the cells when a
 * command looks for its block.
 */
#include "app/gui/tables/MetaGrid2.h"
#include "framework/core/HookSlots.h"

#include "app/base/browser/IMetaObjectModel.h"
#include "app/base/browser/ModelManager.h"
#include "app/base/browser/ObjectModelSession.h"
#include "app/base/core/ClassRegistries.h"
#include "app/base/graphs/DisplayModes.h"
#include "app/base/graphs/FollowEcuHandler.h"
#include "app/base/graphs/FollowSelection.h"
#include "app/base/graphs/ModelReference.h"
#include "app/base/settings/AppSettings.h"
#include "app/base/tables/AxisLookup.h"
#include "app/base/tables/MetaClipboardData.h"
#include "app/base/tables/ScaleMode.h"
#include "app/base/tables/UndoGroup.h"
#include "app/gui/tables/ComTypeEditor.h"
#include "app/gui/tables/MetaClipboardDataObject.h"
#include "app/gui/tables/SetValuePopupWindow.h"
#include "ecu/definition/ComType.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/session/Ecu.h"
#include "ecu/session/LogMap.h"
#include "framework/core/Archive.h"
#include "framework/core/ClassRegistry.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/Icon.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/AnimTimer.h"
#include "framework/gui/grids/BufferBitmap.h"
#include "framework/gui/grids/GridTextLayouts.h"
#include "framework/gui/grids/RectangleBatch.h"
#include "framework/services/threads/Timer.h"

#include <wx/clipbrd.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/rawbmp.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string_view>

using meta_grid::BlockGeometry;
using meta_grid::Rect;
using vorn::ModelIndex;
using vorn::ModelSelection;
using vorn::String;
using vorn::gui::wx::themeColour;
using vorn::gui::wx::toWxColour;

// The factory receives nothing but the parent, so a registered grid starts without a model; it
// gets one later through setModel or serialize.
CALVIX_REGISTER(vorn::registerView(typeid(MetaGrid2), "MetaGrid2", [](wxWindow* parent) -> wxWindow* {
    return new MetaGrid2(parent);
}))

namespace {

// The order must be that of ColourSlot: the constructor fills m_colours by position from this
// table and colour() indexes it by slot. A new slot needs its name at the same position, or the
// loop up to kColourCount reads the wrong name or runs past the end.
constexpr const wchar_t* kColourNames[] = {
    L"Preferences/GridLockColour",     L"Preferences/GridCursorColour",     L"Preferences/GridCursorOutlineColour",
    L"Preferences/GridAxisBackground", L"Preferences/GridAxisText",         L"Preferences/GridAxisGaugeBackground",
    L"Preferences/GridLineColour",     L"Preferences/GridSolidBgColour",
};

wxRect toWx(const Rect& r) { return wxRect(r.x, r.y, r.width, r.height); }

vorn::ColourRgba rgba(const wxColour& c) { return vorn::gui::wx::toRgba(c); }

// One buffer for every grid: they paint one at a time on the GUI thread.
vorn::gui::wx::BufferBitmap& sharedBuffer() {
    // Created on the first paint rather than at program start, when the toolkit may not be ready
    // to make bitmaps.
    static vorn::gui::wx::BufferBitmap buffer;
    return buffer;
}

// The four shadow strips of one depth, shared by all grids: one pixel across
// and depth pixels along, the grid-line colour premultiplied by its alpha.
struct Shadows {
    // Zero until the strips are first built, so the first request with a real depth does not match
    // and builds them.
    int depth = 0;
    wxColour colour;
    wxBitmap top, bottom, left, right;
};

// Makes one strip whose alpha follows shadowAlpha along its depth. A vertical strip of depth 32 is
// 1 x 32 pixels and is later stretched sideways over the whole edge; a horizontal one is 32 x 1.
// The leading flag tells the top and left strips from the bottom and right ones.
wxBitmap shadowStrip(int depth, bool vertical, bool leading, const wxColour& colour) {
    const int w = vertical ? 1 : depth;
    const int h = vertical ? depth : 1;
    wxBitmap bitmap(w, h, 32);
    bitmap.UseAlpha();
    wxAlphaPixelData data(bitmap);
    // Without raw pixel access the strip is returned unfilled instead of failing the paint.
    if (!data) return bitmap;
    wxAlphaPixelData::Iterator p(data);
    for (int i = 0; i < depth; ++i) {
        p.MoveTo(data, vertical ? 0 : i, vertical ? i : 0);
        // The channels are scaled by the alpha because the strip is blended as a premultiplied
        // bitmap: a channel of 200 at alpha 128 is stored as 200 * 128 / 255 = 100.
        const int a = meta_grid::shadowAlpha(i, depth, leading);
        p.Red() = colour.Red() * a / 255;
        p.Green() = colour.Green() * a / 255;
        p.Blue() = colour.Blue() * a / 255;
        p.Alpha() = a;
    }
    return bitmap;
}

// Keeps one set of strips and rebuilds all four when the depth (after a change of scale) or the
// colour differs. The returned reference is to that one set, so a later call with other arguments
// changes what it shows; use it at once and do not store it.
const Shadows& shadows(int depth, const wxColour& colour) {
    static Shadows cached;
    if (cached.depth != depth || cached.colour != colour) {
        cached.depth = depth;
        cached.colour = colour;
        cached.top = shadowStrip(depth, true, true, colour);
        cached.bottom = shadowStrip(depth, true, false, colour);
        cached.left = shadowStrip(depth, false, true, colour);
        cached.right = shadowStrip(depth, false, false, colour);
    }
    return cached;
}

// Cell texts repeat from paint to paint: their glyphs are kept as masks.
void drawText(wxDC& dc, const wxString& text, int x, int y) {
    // Text colour and font are taken from the DC, so both must be set before the call. When the
    // shared layouts cannot draw the text, the plain DC call does.
    if (!vorn::gui::wx::GridTextLayouts::shared().drawMasked(dc, text, x, y)) dc.DrawText(text, x, y);
}

uint64_t nowMs() {
    static vorn::MonotonicMs clock;
    return clock.now();
}

// The clock of the live values' time stamps.
uint64_t nowMicroseconds() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

MetaGrid2::TrailDialogMaker& trailDialogMaker() {
    // A local static exists from its first use, so a maker may be installed from another file's
    // static initialiser, whatever order those run in.
    static MetaGrid2::TrailDialogMaker maker;
    return maker;
}

}  // namespace

// Sets up a grid that works without a model: the blocks stay empty until setModel binds them.
// wxWANTS_CHARS is needed for the window to be sent keys such as Tab and Enter that the dialog
// navigation would otherwise take.
MetaGrid2::MetaGrid2(wxWindow* parent) : Panel(parent, wxString("MetaGrid2"), wxBORDER_NONE | wxWANTS_CHARS) {
    // The paint handler covers the whole client area, so the system must not erase the background
    // first, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_blocks[0].kind = BlockKind::Cells;
    m_blocks[1].kind = BlockKind::XAxis;
    m_blocks[2].kind = BlockKind::YAxis;
    m_titleFont = parent ? parent->GetFont() : wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    m_fontSize = appSettings().user.applyMinFontSize(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetFractionalPointSize());
    for (int i = 0; i < kColourCount; ++i) {
        // The slot gets its named colour first and the observer after it, so that this grid is
        // told of changes to the colour the slot really holds.
        m_colours[std::size_t(i)] = vorn::SmartColour(String(kColourNames[i]));
        m_colours[std::size_t(i)].addObserver(this);
    }
    m_cellsGradient.addObserver(this);
    m_axisGradient.addObserver(this);
    m_selectionTint = appSettings().user.gridSelectionOpacity;
    // The window background is the grid-line colour, the same one render() clears to;
    // colourChanged keeps the two in step.
    vorn::gui::wx::Panel::SetBackgroundColour(colour(kLine));
    m_timer = vorn::gui::wx::AnimTimer::instance();
    followTimer();
    m_follower = std::make_unique<FollowEcuHandler>();
    // Every change of the trails' settings, and clearing them, repaints.
    m_trailConnection = m_trailTracker.changed.connect([this] { markForRepaint(); });

    Bind(wxEVT_PAINT, &MetaGrid2::onPaint, this);
    Bind(wxEVT_SIZE, &MetaGrid2::onSize, this);
    Bind(wxEVT_KEY_DOWN, &MetaGrid2::onKeyDown, this);
    Bind(wxEVT_CHAR_HOOK, &MetaGrid2::onCharHook, this);
    Bind(wxEVT_LEFT_DOWN, &MetaGrid2::onLeftDown, this);
    Bind(wxEVT_LEFT_UP, &MetaGrid2::onLeftUp, this);
    Bind(wxEVT_LEFT_DCLICK, &MetaGrid2::onMouse, this);
    Bind(wxEVT_MOTION, &MetaGrid2::onMotion, this);
    Bind(wxEVT_MOUSEWHEEL, &MetaGrid2::onWheel, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &MetaGrid2::onCaptureLost, this);
    // Gaining the focus repaints; Skip lets the toolkit's own focus handling run as well.
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
        markForRepaint();
        e.Skip();
    });
}

// Cuts the connections and observers that lead back to this grid before its members go, so that no
// tick, model change or colour change reaches a half-destroyed window. A connection member added
// to the class belongs in this list too.
MetaGrid2::~MetaGrid2() {
    m_tickConnection.disconnect();
    m_modelConnection.disconnect();
    m_overlayConnection.disconnect();
    m_editCommit.disconnect();
    // A window must not be destroyed while it holds the mouse capture, which can happen when the
    // grid is closed during a drag.
    if (HasCapture()) ReleaseMouse();
    for (auto& c : m_colours) c.removeObserver(this);
    m_cellsGradient.removeObserver(this);
    m_axisGradient.removeObserver(this);
    for (Block& b : m_blocks) b.connections.clear();
    m_trailConnection.disconnect();
    m_follower->bind(nullptr, nullptr);
    // The trail dialog may have been made with another window as its owner, so it is not sure to
    // go with this one as a child. The tracker is made to forget it before it is destroyed, so
    // that it keeps no pointer to a dead window.
    if (auto* dialog = dynamic_cast<wxWindow*>(m_trailTracker.dialog())) {
        m_trailTracker.setDialog(nullptr, nullptr);
        dialog->Destroy();
    }
}

// ---- binding ----------------------------------------------------------------------------------------------

void MetaGrid2::setModel(IMetaObjectModel* model) {
    // The old model's signals are cut before the pointer changes, so the grid no longer repaints
    // for a model it does not show. A null model is allowed: the blocks become empty and no new
    // connections are made.
    m_modelConnection.disconnect();
    m_overlayConnection.disconnect();
    m_model = model;
    if (model) m_modelConnection = model->dataChanged->connect([this](const ModelSelection&, const vorn::Model*) {
        markForRepaint();
    });
    if (model) m_overlayConnection = model->overlaySignal().connect([this](const ModelIndex&) { markForRepaint(); });
    rebuildBlocks();
    // A new model may have longer or shorter texts, so the fitted font has to be worked out again
    // in the next layout pass.
    m_fontFitNeeded = true;
    requestLayout();
}

void MetaGrid2::setOrientation(uint32_t flags) {
    // The live values are kept per grid axis.
    if (((flags ^ m_orientation) & 1u) != 0) std::swap(m_liveX, m_liveY);
    // Just the three orientation bits are kept: swap (1), invert X (2) and invert Y (4). A stored
    // value of 13 becomes 5, that is swapped with Y inverted.
    m_orientation = flags & 7u;
    rebuildBlocks();
    requestLayout();
}

// Points one block at a source seen through the given orientation bits, and sizes its geometry and
// selection from the proxy. With a null source the block is left with no proxy and no cells, which
// painting, hit testing and the commands take as "not there".
void MetaGrid2::bindBlockModel(Block& b, IMetaObjectModel* source, uint32_t flags) {
    b.connections.clear();
    if (!source) {
        b.proxy = nullptr;
        b.geometry.rows = b.geometry.columns = 0;
        b.selection.resize(0, 0);
        return;
    }
    // The proxy is kept from binding to binding and merely gets a new source. Its signal
    // connections were cleared above, so a rebind does not leave two of them.
    if (!b.proxy) b.proxy = new MetaObjectModelProxy();
    b.proxy->setSource(source, flags);
    // The decimal places set on the grid apply to the cells; the axes keep their own.
    if (b.kind == BlockKind::Cells) b.proxy->setPrecision(m_decimalPlaces);
    b.geometry.rows = std::max(0, b.proxy->rowCount(ModelIndex()));
    b.geometry.columns = std::max(0, b.proxy->columnCount(ModelIndex()));
    // The selection takes columns first and rows second, the other way round from ModelIndex.
    b.selection.resize(uint32_t(b.geometry.columns), uint32_t(b.geometry.rows));
    b.connections.push_back(b.proxy->dataChanged->connect(
        [this](const ModelSelection&, const vorn::Model*) { markForRepaint(); }));
}

// Binds all that depends on the model or the orientation: three proxies, two axis lookups, the
// trails and the live values. It must run again after a change to m_model or m_orientation, since
// each of them was bound with the old values. It ends an open editor as well.
void MetaGrid2::rebuildBlocks() {
    IMetaObjectModel* model = m_model.get();
    const bool swapped = (m_orientation & 1u) != 0;
    bindBlockModel(block(BlockKind::Cells), model, m_orientation);
    // From here on X and Y are the grid's axes and the numbers are the object's: with the swap bit
    // set the grid's X axis shows the object's axis 1 and its Y axis the object's axis 0.
    const int xAxis = swapped ? 1 : 0;
    const int yAxis = swapped ? 0 : 1;
    auto axisModel = [&](int axis) -> IMetaObjectModel* {
        if (!model) return nullptr;
        // An axis number the object does not have gives null here, and a null object in the end
        // gives a block without a proxy. That is how a curve comes to have one axis block.
        vorncom::MetaObject* object = axis < model->axisCount() ? model->axis(axis) : nullptr;
        // A log map lies over its base map's sites: it shows that map's axes.
        if (vorncom::MetaObject* self = object ? nullptr : model->object())
            if (vorncom::LogMap* logMap = self->asLogMap(); logMap && static_cast<vorncom::MetaObject*>(logMap) == self)
                if (vorncom::MetaObject* base = logMap->baseMap(); base && axis < base->axisCount())
                    object = base->axis(axis);
        // The axis is shown through the session's shared model for that object, so without a
        // session or a model manager there is no axis block.
        ObjectModelSession* session = model->session();
        if (!object || !session || !session->modelManager()) return nullptr;
        return session->modelManager()->model(object);
    };
    // An axis is one row of values by nature. The X block takes it as it is, with bit 1 when
    // inverted; the Y block adds bit 0 to turn the row into a column, giving 1, or 5 when Y is
    // inverted.
    bindBlockModel(block(BlockKind::XAxis), axisModel(xAxis), (m_orientation & 2u) ? 2u : 0u);
    bindBlockModel(block(BlockKind::YAxis), axisModel(yAxis), (m_orientation & 4u) ? 5u : 1u);
    // The axis blocks line up with the cells.
    Block& cells = block(BlockKind::Cells);
    Block& x = block(BlockKind::XAxis);
    Block& y = block(BlockKind::YAxis);
    // Overrides the sizes the axis proxies gave, so that each axis entry has its column or row of
    // cells. For cells of 8 rows and 16 columns X becomes 1 x 16 and Y 8 x 1. The selections are
    // resized with them, as they were sized from the proxy's counts.
    if (x.proxy) {
        x.geometry.rows = 1;
        x.geometry.columns = cells.geometry.columns;
        x.selection.resize(uint32_t(x.geometry.columns), 1);
    }
    if (y.proxy) {
        y.geometry.rows = cells.geometry.rows;
        y.geometry.columns = 1;
        y.selection.resize(1, uint32_t(y.geometry.rows));
    }
    // The lookups work on the object's axis number but are stored by grid axis, to match m_liveX
    // and m_liveY. An axis that does not exist has a null lookup, which later code tests for.
    m_xLookup.reset(model && model->axisCount() > xAxis ? new AxisLookup(model, xAxis) : nullptr);
    m_yLookup.reset(model && model->axisCount() > yAxis ? new AxisLookup(model, yAxis) : nullptr);
    m_trailTracker.bind(model);
    // The trails are kept in the model's own columns and rows, before orientation, so turning the
    // grid does not change their size.
    if (model) m_trailTracker.setGridSize(model->columnCount(ModelIndex()), model->rowCount(ModelIndex()));
    m_follower->bind(model, model ? this : nullptr);
    // A hidden grid does not listen to live values; Show subscribes it again.
    if (!IsShown()) m_follower->unsubscribe();
    // The open editor belongs to a cell of the old binding. Its text is dropped, since the same
    // index may now mean another site.
    if (m_editor) closeEditor(false);
    requestLayout();
    markForRepaint();
}

// Writes or reads the orientation and the model reference. When saving without a model no
// reference is written, and loading such an archive keeps the model the grid already has.
void MetaGrid2::serialize(vorn::Archive& archive) {
    unsigned int flags = m_orientation;
    vorn::archiveUnsignedAttribute(archive, L"orient", flags);
    if (!archive.isLoading()) {
        IMetaObjectModel* shown = m_model.get();
        if (shown) archiveModelReference(archive, L"model", shown);
        return;
    }
    IMetaObjectModel* read = m_model.get();
    bool found = false;
    try {
        found = archiveModelReference(archive, L"model", read);
    } catch (const ArchiveMissingObjectException&) {
        // The object is gone from the definition: the grid shows nothing.
        found = true;
        read = nullptr;
    }
    // Set before setModel, whose rebuild reads it, so that the model is bound once with the right
    // orientation instead of twice.
    m_orientation = flags & 7u;
    if (found) setModel(read);
    else setOrientation(flags);
}

// ---- configuration ------------------------------------------------------------------------------------------

void MetaGrid2::setTextAlignment(int alignment) {
    m_textAlignment = alignment;
    markForRepaint();
}

// Compares what is in effect before and after, not the setting itself: going from "follow the
// preference" to "on" repaints nothing when the preference is on already.
void MetaGrid2::setTextContrastMode(int mode) {
    const bool before = textContrastOn();
    m_textContrastMode = mode;
    if (textContrastOn() != before) markForRepaint();
}

void MetaGrid2::setPositionBoxMode(int mode) {
    const bool before = positionBoxShown();
    m_positionBoxMode = mode;
    if (positionBoxShown() != before) markForRepaint();
}

void MetaGrid2::setColourMode(int mode) {
    m_colourMode = mode;
    markForRepaint();
}

void MetaGrid2::setFontSize(double points) {
    m_fontSize = points;
    // Drops a size left from an earlier automatic fit. Otherwise it would show again for a moment
    // if automatic sizing were switched back on before the next fit.
    if (!m_autoFontSize) m_fittedFontSize = 0.0;
    m_fontFitNeeded = true;
    requestLayout();
}

void MetaGrid2::setMinimumFontSize(double points) {
    m_minimumFontSize = points;
    m_fontFitNeeded = true;
    requestLayout();
}

void MetaGrid2::setMaximumFontSize(double points) {
    m_maximumFontSize = points;
    m_fontFitNeeded = true;
    requestLayout();
}

// Switching it off needs no fit: cellFontSize() then ignores the fitted size. The layout is still
// due, because the cells are measured with the minimum font in one mode and with the set font in
// the other.
void MetaGrid2::setAutoFontSize(bool on) {
    m_autoFontSize = on;
    m_fontFitNeeded = true;
    requestLayout();
}

void MetaGrid2::setMinimumCellSize(int width, int height) {
    m_minCellWidth = width;
    m_minCellHeight = height;
    requestLayout();
}

void MetaGrid2::setMaximumCellSize(int width, int height) {
    // Stored only: the layout does not bound the cells from above.
    m_maxCellWidth = width;
    m_maxCellHeight = height;
}

void MetaGrid2::setDecimalPlaces(int places) {
    m_decimalPlaces = places;
    // The proxy is null while no model is bound; the value is kept in m_decimalPlaces and
    // bindBlockModel passes it on later.
    if (AbstractMetaObjectModelProxy* p = block(BlockKind::Cells).proxy.get()) p->setPrecision(places);
    m_fontFitNeeded = true;
    requestLayout();
}

void MetaGrid2::setIncrementFactors(double small, double large) {
    m_increments.small = small;
    m_increments.large = large;
}

void MetaGrid2::setSoftSelectionRange(double range) {
    Block& cells = block(BlockKind::Cells);
    cells.selection.setSoftRange(range);
    // The weights are worked out ahead and read per cell while painting, so a new range has no
    // effect until they are rebuilt.
    cells.selection.rebuildWeights();
    markForRepaint();
}

void MetaGrid2::setCellsGradient(const vorn::SmartGradient& gradient) {
    m_cellsGradient.assign(gradient);
    markForRepaint();
}

void MetaGrid2::setAxisGradient(const vorn::SmartGradient& gradient) {
    m_axisGradient.assign(gradient);
    markForRepaint();
}

// The size both the painting and the editor use: the fitted one once a fit has been made, else the
// set size run through the user's minimum. Before the first fit m_fittedFontSize is 0 and the set
// size serves.
double MetaGrid2::cellFontSize() const {
    if (m_autoFontSize && m_fittedFontSize > 0.0) return m_fittedFontSize;
    return appSettings().user.applyMinFontSize(m_fontSize);
}

wxFont MetaGrid2::gridFont(double points, bool bold) const {
    wxFont font = m_titleFont;
    font.SetFractionalPointSize(points);
    if (bold) font.SetWeight(wxFONTWEIGHT_BOLD);
    return font;
}

wxColour MetaGrid2::colour(ColourSlot slot) const { return toWxColour(m_colours[std::size_t(slot)]); }

// Modes 0 and 1 both show the box here; the default is not looked up in a preference.
bool MetaGrid2::positionBoxShown() const { return m_positionBoxMode == 0 || m_positionBoxMode == 1; }

bool MetaGrid2::textContrastOn() const {
    if (m_textContrastMode == 0) return appSettings().user.textContrastAuto;
    return m_textContrastMode == 1;
}

// ---- observers and repaint ------------------------------------------------------------------------------------

void MetaGrid2::colourChanged(vorn::IColourSource* source) {
    // The line colour doubles as the window's background, which the toolkit keeps as a copy, so it
    // has to be set again when that colour changes.
    if (source == &m_colours[kLine]) vorn::gui::wx::Panel::SetBackgroundColour(colour(kLine));
    markForRepaint();
}

void MetaGrid2::sourceReplaced(vorn::IColourSource*, vorn::IColourSource*) { markForRepaint(); }
void MetaGrid2::gradientChanged(vorn::IGradientSource*) { markForRepaint(); }
void MetaGrid2::sourceReplaced(vorn::IGradientSource*, vorn::IGradientSource*) { markForRepaint(); }

// Connects to the tick unless already connected. onTick disconnects when it has nothing to do, so
// code that creates new work for it has to come through here.
void MetaGrid2::followTimer() {
    if (m_timer && !m_tickConnection.isConnected()) m_tickConnection = m_timer->tick.connect([this] { onTick(); });
}

// Records that the picture is out of date and wakes the timer; the Refresh itself comes with the
// next tick, so many changes between two ticks cost one paint. The flag is cleared by render().
void MetaGrid2::markForRepaint() {
    m_repaintNeeded = true;
    followTimer();
    // Dragging with the grid focused: follow the pointer at once.
    if (HasFocus() && wxGetMouseState().LeftIsDown()) Refresh(false);
}

// Does the work that goes with time: scrolling while a selection is dragged, fading trails, and
// passing on pending repaints. It stays connected while one of these is going on. After a Refresh
// it runs at least once more, finds the flag cleared by the paint, and then lets go.
void MetaGrid2::onTick() {
    if (m_dragSelecting && m_captured) {
        const uint64_t now = nowMs();
        // At most one scroll step every 250 ms, so that a selection dragged past the edge moves at
        // a speed the user can follow.
        if (now - m_lastDragStep >= 250) {
            m_lastDragStep = now;
            Block& b = block(m_anchorBlock);
            // Brings the last cell reached fully into view, which moves the content under a
            // resting pointer; the selection is then taken on to the cell now at that point.
            // Without this a drag would stop at the edge, as no motion event comes from a mouse
            // that is held still.
            if (!m_lastHit.isInvalid()) b.geometry.scrollIntoView(m_lastHit.row(), m_lastHit.column());
            syncAxisScroll();
            dragSelectTo(ScreenToClient(wxGetMousePosition()));
        }
    }
    bool busy = m_dragSelecting && m_captured;
    // Finite trails fade with time while nothing new arrives.
    if (m_trailTracker.enabled() && !m_trailTracker.infinite() && IsShownOnScreen() &&
        m_trailTracker.update(nowMicroseconds())) {
        m_repaintNeeded = true;
        busy = true;
    }
    // A hidden grid keeps the flag but counts as idle, so it costs no ticks.
    if (m_repaintNeeded && IsShownOnScreen()) {
        Refresh(false);
        busy = true;
    }
    // Nothing to drag, fade or paint (a hidden grid is painted by the
    // expose of its showing): no tick until the next change.
    if (!busy) m_tickConnection.disconnect();
}

// Gathers requests: the first one queues a layout and the others return early until it has run.
// Setters can therefore be called in a row at the price of one pass.
void MetaGrid2::requestLayout() {
    if (m_layoutPending) return;
    m_layoutPending = true;
    // The queued call may run after the grid is gone, so it holds a guarded pointer. It also tests
    // the flag again, because layoutNow, a resize or a paint may have run the pass in the
    // meantime.
    vorn::GuardedPtr<MetaGrid2> self(this);
    CallAfter([self] {
        if (MetaGrid2* grid = self.get(); grid && grid->m_layoutPending) grid->runLayout();
    });
}

void MetaGrid2::layoutNow() {
    if (m_layoutPending) runLayout();
}

// ---- layout --------------------------------------------------------------------------------------------------

vorn::String MetaGrid2::blockText(const Block& b, const ModelIndex& index, uint8_t* status) const {
    // Stays empty, and leaves the status untouched, when the block has no proxy; callers set their
    // status to 0 beforehand. The status pointer may be null when just the text is wanted.
    String out;
    AbstractMetaObjectModelProxy* proxy = b.proxy.get();
    if (!proxy) return out;
    // Unapplied values of a table tool while it shows them; else the proxy's
    // cached display text, so that a repaint formats nothing.
    if (proxy->isOverlayActive()) {
        // The preview is asked for by the source's index, while cellText and cellStatus below take
        // the proxy's own; mixing them up shows the wrong site in a swapped or inverted grid.
        proxy->previewDisplayText(out, proxy->mapToBase(index), proxy->decimalPlaces(), status);
        return out;
    }
    proxy->cellText(out, index);
    if (status) *status = proxy->cellStatus(index);
    return out;
}

// Compares by number of characters, not by drawn width, and the first of equal length wins. The
// axes count too, since all three blocks share one cell size.
vorn::String MetaGrid2::longestText() const {
    String longest;
    for (const Block& b : m_blocks) {
        if (!b.proxy) continue;
        String text;
        b.proxy->widestValueText(text, 0);
        if (text.length() > longest.length()) longest = text;
    }
    return longest;
}

// Measures the text, computes the areas, places the three blocks and then refits font, editor and
// best size. The order matters: the blocks need the cell size, the scroll limits need the placed
// blocks, and the fit needs the new cell size.
void MetaGrid2::runLayout() {
    // Cleared first, so that a request made during this pass queues another one instead of being
    // swallowed.
    m_layoutPending = false;
    ++m_layoutPasses;
    const String longest = longestText();
    // A changed longest text is what makes a new font fit necessary; when it is the same, a pass
    // such as one for a resize skips the repeated measuring.
    if (longest != m_longestText) {
        m_longestText = longest;
        m_fontFitNeeded = true;
    }
    wxClientDC dc(this);
    if (m_titleHeight == 0) {
        dc.SetFont(m_titleFont);
        // One and a half text heights, measured once: a text of 15 pixels gives 45 / 2 = 22.
        m_titleHeight = 3 * dc.GetTextExtent("Tp").GetHeight() / 2;
    }
    const double minSize = appSettings().user.applyMinFontSize(m_minimumFontSize);
    const double size = appSettings().user.applyMinFontSize(m_fontSize);
    meta_grid::LayoutInput in;
    const wxSize client = GetClientSize();
    in.client = Rect{0, 0, client.x, client.y};
    const Block& cells = block(BlockKind::Cells);
    in.rows = cells.geometry.rows;
    in.columns = cells.geometry.columns;
    in.hasXAxis = hasXAxis();
    in.hasYAxis = hasYAxis();
    in.titleHeight = m_titleHeight;
    in.dpiPercent = vorn::gui::wx::dpiScalePercent(this);
    in.minCellWidth = m_minCellWidth;
    in.minCellHeight = m_minCellHeight;
    // Three digits stand in when no block has a text, so that an empty grid still gets cells of a
    // usable size.
    const wxString text = m_longestText.empty() ? wxString("888") : wxString(m_longestText);
    // Measured in bold because modified values may be drawn bold; cells sized for the normal
    // weight would clip them. With automatic sizing the minimum font decides how small a cell may
    // become, else the set font does.
    dc.SetFont(gridFont(m_autoFontSize ? minSize : size, true));
    const wxSize measured = dc.GetTextExtent(text);
    in.textWidth = measured.x;
    in.textHeight = measured.y;
    // A second measurement at the preferred size is given when it is larger than the minimum, so
    // the layout knows both ends; otherwise the large sizes stay as LayoutInput sets them.
    if (m_autoFontSize && size > minSize) {
        dc.SetFont(gridFont(size, true));
        const wxSize large = dc.GetTextExtent(text);
        in.largeTextWidth = large.x;
        in.largeTextHeight = large.y;
    }
    m_layout = meta_grid::computeLayout(in);
    // All blocks get the same cell size, which together with the shared scroll positions keeps
    // axis entries beside their cells. updateContent comes last, as it works from the values set
    // before it.
    auto place = [&](Block& b, const Rect& area) {
        b.geometry.cellWidth = m_layout.cellWidth;
        b.geometry.cellHeight = m_layout.cellHeight;
        b.geometry.area = area;
        b.geometry.updateContent();
    };
    place(block(BlockKind::Cells), m_layout.cells);
    place(block(BlockKind::XAxis), m_layout.xAxis);
    place(block(BlockKind::YAxis), m_layout.yAxis);
    syncAxisScroll();
    if (m_autoFontSize && m_fontFitNeeded) fitFont();
    // An open editor follows its cell when the grid is resized. It is one pixel smaller on each
    // side, as in createEditor, so that the cell's edge stays visible.
    if (m_editor) {
        const Rect r = block(m_editBlock).geometry.cellRect(m_editIndex.row(), m_editIndex.column());
        m_editor->SetSize(wxRect(r.x + 1, r.y + 1, r.width - 2, r.height - 2));
        m_editor->SetFont(gridFont(cellFontSize(), false));
    }
    const wxSize best(m_layout.bestWidth, m_layout.bestHeight);
    // The parent is told when the best size really changed; a notice on each pass could make
    // parent and grid lay each other out without end.
    if (best != m_bestSize) {
        m_bestSize = best;
        InvalidateBestSize();
        bestSizeChanged();
    }
    markForRepaint();
}

// Looks for the font size at which the longest text fills the cell, between the user's minimum and
// m_maximumFontSize. The callback measures in bold, the widest form a value may take, so switching
// a cell to bold does not push its text out.
void MetaGrid2::fitFont() {
    m_fontFitNeeded = false;
    wxClientDC dc(this);
    const wxString text = m_longestText.empty() ? wxString("888") : wxString(m_longestText);
    const double minSize = appSettings().user.applyMinFontSize(m_minimumFontSize);
    m_fittedFontSize = meta_grid::fitFontSize(minSize, m_maximumFontSize, m_layout.cellWidth, m_layout.cellHeight,
                                              [&](double points, int& w, int& h) {
                                                  dc.SetFont(gridFont(points, true));
                                                  const wxSize s = dc.GetTextExtent(text);
                                                  w = s.x;
                                                  h = s.y;
                                              });
    if (m_editor) m_editor->SetFont(gridFont(cellFontSize(), false));
}

// The cells lead and the axes follow: X takes the horizontal and Y the vertical position. Call it
// after a change to the cells' scroll position. A scroll that began in an axis must first be
// copied to the cells, or this call undoes it.
void MetaGrid2::syncAxisScroll() {
    BlockGeometry& cells = block(BlockKind::Cells).geometry;
    // Clamped before it is copied, so that the axes are not given a position beyond the end, for
    // example after the window has grown.
    cells.clampScroll();
    block(BlockKind::XAxis).geometry.scrollX = cells.scrollX;
    block(BlockKind::XAxis).geometry.clampScroll();
    block(BlockKind::YAxis).geometry.scrollY = cells.scrollY;
    block(BlockKind::YAxis).geometry.clampScroll();
}

wxSize MetaGrid2::DoGetBestClientSize() const {
    // Until the first layout pass no size is known and a small fixed one is reported.
    if (m_bestSize.x > 0) return m_bestSize;
    return wxSize(100, 60);
}

wxRect MetaGrid2::cellRect(BlockKind kind, int row, int column) const {
    return toWx(block(kind).geometry.cellRect(row, column));
}

void MetaGrid2::onSize(wxSizeEvent& event) {
    // Runs the pass at once instead of queuing it, so that the paint after the resize already has
    // the new areas.
    runLayout();
    event.Skip();
}

// ---- painting ------------------------------------------------------------------------------------------------

void MetaGrid2::onPaint(wxPaintEvent&) {
    // The paint DC is made before the early return below: a paint handler has to create one even
    // when it draws nothing, or some platforms keep sending the event.
    wxPaintDC paintDc(this);
    // Before the client size is read and the buffer is made, so that the picture never shows a
    // layout known to be out of date.
    if (m_layoutPending) runLayout();
    const wxSize size = GetClientSize();
    if (size.x <= 0 || size.y <= 0) return;
    vorn::gui::wx::BufferBitmap& buffer = sharedBuffer();
    buffer.ensureSize(size.x, size.y, 24);
    wxMemoryDC dc(buffer.bitmap());
    render(dc);
    paintDc.Blit(0, 0, size.x, size.y, &dc, 0, 0);
    // Releases the shared bitmap, which the next grid to paint must be able to select into its own
    // DC.
    dc.SelectObject(wxNullBitmap);
}

// Draws the complete grid into the given DC, titles first and the position box last, since the box
// lies over the cells. The DC needs no preparation, and a pending layout is run here too for a
// caller that does not come through onPaint.
void MetaGrid2::render(wxDC& dc) {
    if (m_layoutPending) runLayout();
    m_paintStateChanges = 0;
    dc.SetFont(gridFont(cellFontSize(), false));
    dc.SetBackground(wxBrush(colour(kLine)));
    dc.Clear();
    paintTitles(dc);
    paintBlock(dc, block(BlockKind::XAxis));
    paintBlock(dc, block(BlockKind::YAxis));
    paintBlock(dc, block(BlockKind::Cells));
    paintPositionBox(dc);
    // Cleared after the drawing, because a layout pass at the top sets the flag again through
    // markForRepaint.
    m_repaintNeeded = false;
    ++m_paintCount;
}

// Takes the object's axis number, not the grid's, so callers allow for the swap first. A title
// "Speed" with the unit "rpm" gives "Speed [rpm]"; without a unit the brackets are left out.
vorn::String MetaGrid2::titleOf(int axis) const {
    IMetaObjectModel* model = m_model.get();
    String title;
    if (!model) return title;
    model->axisTitle(title, axis);
    const String units = model->axisUnits(axis).unit;
    if (!units.empty()) title += String(L" [") + units + String(L"]");
    return title;
}

// Fills the title bars and the corner, then writes the axis titles, the object's units and the
// corner button. Parts the layout left empty are skipped, and each text is clipped to its own
// rectangle so that a long title does not run into the cells.
void MetaGrid2::paintTitles(wxDC& dc) {
    const wxColour background = colour(kAxisBackground);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(background));
    for (const Rect& r : {m_layout.xTitle, m_layout.yTitle, m_layout.corner})
        if (!r.isEmpty()) dc.DrawRectangle(toWx(r));
    const wxColour text = IsEnabled() ? vorn::gui::wx::contrastingTextColour(background) : themeColour(17);
    dc.SetTextForeground(text);
    dc.SetFont(m_titleFont);
    const bool swapped = (m_orientation & 1u) != 0;
    IMetaObjectModel* model = m_model.get();
    String units;
    if (model) {
        vorncom::MetaObject* object = model->object();
        if (object) units = object->units();
    }
    const int textHeight = dc.GetTextExtent("Tp").GetHeight();
    if (!m_layout.xTitle.isEmpty()) {
        const Rect& r = m_layout.xTitle;
        // Setting a clipping region intersects it with the one in force, so an old one is removed
        // first.
        dc.DestroyClippingRegion();
        dc.SetClippingRegion(toWx(r));
        dc.DrawText(titleOf(swapped ? 1 : 0), r.x + textHeight / 2, r.y + (r.height - textHeight) / 2);
        // The units of the values stand at the right end of the X title when there is no Y axis;
        // with one they go into the corner further down.
        if (!hasYAxis() && !units.empty()) {
            const wxSize s = dc.GetTextExtent(units);
            dc.DrawText(units, r.right() - s.x - textHeight / 2, r.y + (r.height - textHeight) / 2);
        }
        dc.DestroyClippingRegion();
    }
    if (!m_layout.yTitle.isEmpty()) {
        const Rect& r = m_layout.yTitle;
        const bool invertY = (m_orientation & 4u) != 0;
        dc.SetClippingRegion(toWx(r));
        const String title = titleOf(swapped ? 0 : 1);
        const wxSize s = dc.GetTextExtent(title);
        // The Y title starts at the end where the axis begins: it reads upwards from the bottom
        // when Y is inverted, else downwards from the top. At 270 degrees the letters extend to
        // the left of the given x, hence the plus: in a bar 22 wide with text 15 high, x + 18
        // places them at 3 to 18, as x + 3 does at 90 degrees.
        if (invertY)
            dc.DrawRotatedText(title, r.x + (r.width - textHeight) / 2, r.bottom() - textHeight / 2, 90);
        else
            dc.DrawRotatedText(title, r.x + (r.width + textHeight) / 2, r.y + textHeight / 2, 270);
        (void)s;
        dc.DestroyClippingRegion();
    }
    if (!m_layout.corner.isEmpty() && !units.empty() && m_layout.xTitle.height > 0) {
        dc.SetClippingRegion(toWx(m_layout.corner));
        dc.DrawText(units, m_layout.corner.x + 2, m_layout.corner.y + (m_layout.xTitle.height - textHeight) / 2);
        dc.DestroyClippingRegion();
    }
    if (!m_layout.cornerButton.isEmpty()) {
        const wxRect button = toWx(m_layout.cornerButton);
        // The pressed look needs the pointer still on the button, since leaving it before letting
        // go cancels the click.
        const int fill = m_pressButton && m_hoverButton ? 13 : (m_hoverButton ? 16 : 15);
        dc.SetBrush(wxBrush(themeColour(fill)));
        dc.SetPen(wxPen(themeColour(16)));
        dc.DrawRectangle(button);
        const wxBitmap icon = vorn::gui::wx::findThemedPng(String(L"map-graph.png")).bitmap(this);
        const wxString label("3D");
        const wxSize ls = dc.GetTextExtent(label);
        const int iconWidth = icon.IsOk() ? icon.GetLogicalWidth() + 2 : 0;
        int x = button.x + (button.width - iconWidth - ls.x) / 2;
        if (icon.IsOk()) {
            dc.DrawBitmap(icon, x, button.y + (button.height - int(icon.GetLogicalHeight())) / 2, true);
            x += iconWidth;
        }
        dc.SetTextForeground(themeColour(18));
        dc.SetClippingRegion(button);
        dc.DrawText(label, x, button.y + (button.height - ls.y) / 2);
        dc.DestroyClippingRegion();
        if (m_buttonFocused) wxRendererNative::Get().DrawFocusRect(this, dc, wxRect(button).Deflate(2));
    }
}

// Paints the visible cells of one block in passes: backgrounds, texts with their marks, outlines,
// grid lines, shadows and, for the cells, the scroll indicators. The first pass works out each
// cell's colours and keeps in m_cellPaints what the text pass needs. The passes must stay in this
// order, since later ones draw over earlier ones.
void MetaGrid2::paintBlock(wxDC& dc, Block& b) {
    AbstractMetaObjectModelProxy* proxy = b.proxy.get();
    BlockGeometry& g = b.geometry;
    if (!proxy || g.rows <= 0 || g.columns <= 0 || g.area.isEmpty()) return;
    const bool enabled = IsEnabled();
    const bool contrast = enabled && textContrastOn();
    const wxColour solid = colour(kSolid);
    wxColour text = colour(kLine);
    if (!enabled) text = themeColour(17);
    else if (contrast) text = vorn::gui::wx::contrastingTextColour(solid);
    const bool boldState = appSettings().user.displayModifiedBold;
    const double points = cellFontSize();
    const wxFont font = gridFont(points, false);
    const wxFont bold = gridFont(points, true);
    // Sizes here are for 100 percent and scaled with whole numbers: 4 becomes 6 at 150 percent.
    const int margin = 4 * vorn::gui::wx::dpiScalePercent(this) / 100;
    const int mode = meta_grid::resolveColourMode(m_colourMode, int(appSettings().user.gridColourMode));
    // The limits that map a value to a place on the gradient are read once for the block, so all
    // its cells share one scale.
    const RangePair range = scaleLimits(proxy);
    const vorn::Gradient& gradient =
        b.kind == BlockKind::Cells ? m_cellsGradient.gradient() : m_axisGradient.gradient();
    const vorn::ColourRgba tint = rgba(themeColour(13));
    const vorn::ColourRgba editBackground = rgba(themeColour(5));
    const wxRect areaRect = toWx(g.area);
    // Hidden values: one text for every cell and no state read.
    const bool hidden = m_valuesHidden;
    const String hiddenText(L"*");
    // Trails tint the cells block only, while they are shown.
    const bool trails = b.kind == BlockKind::Cells && m_trailTracker.enabled();

    // The DC's brush, font and text colour change only when a cell needs
    // another one.
    wxColour brushColour;
    vorn::ColourRgba textColour{0, 0, 0, 0};
    bool textColourSet = false;
    const wxFont* lastFont = nullptr;
    // The last brush colour is remembered here because asking the DC for a new brush is the costly
    // part; m_paintStateChanges counts the changes really made.
    auto useBrush = [&](const wxColour& c) {
        if (brushColour.IsOk() && brushColour == c) return;
        brushColour = c;
        dc.SetBrush(wxBrush(c));
        ++m_paintStateChanges;
    };
    auto useText = [&](const vorn::ColourRgba& c) {
        if (textColourSet && textColour == c) return;
        textColour = c;
        textColourSet = true;
        dc.SetTextForeground(toWxColour(c));
        ++m_paintStateChanges;
    };
    auto useFont = [&](const wxFont* wanted) {
        if (wanted == lastFont) return;
        dc.SetFont(*wanted);
        lastFont = wanted;
        ++m_paintStateChanges;
    };

    // What every cell of the paint shares is read once.
    std::array<vorn::ColourRgba, 8> stateColours;
    // The alpha is forced to 255, so a state colour stored with transparency still covers the
    // cell.
    for (int i = 0; i < 8; ++i) {
        stateColours[std::size_t(i)] = vorn::unpackRgba(appSettings().user.stateColour(i));
        stateColours[std::size_t(i)].alpha = 255;
    }
    const vorn::ColourRgba solidRgba = rgba(solid);
    const vorn::ColourRgba textRgba = rgba(text);
    const bool gradientMode = mode == 0 || mode == 4 || mode == 5;
    const wxColour lockColour = colour(kLock);
    const wxFont* fonts[2] = {&font, &bold};
    const bool overlay = proxy->isOverlayActive();

    // Rounds down, so a row cut by the upper edge is included: scrolled 50 pixels with rows of 20,
    // painting starts at row 2, whose lower half is visible. The lower bound of 1.0 avoids a
    // division by zero before the first layout.
    const int firstRow = std::max(0, int(g.scrollY / std::max(1.0, g.cellHeight)));
    const int firstColumn = std::max(0, int(g.scrollX / std::max(1.0, g.cellWidth)));
    int lastRow = firstRow;
    int lastColumn = firstColumn;
    // Moves lastRow to one past the last row that starts inside the area, so a row cut by the
    // lower edge is painted too. The columns below are found in the same way.
    for (; lastRow < g.rows && g.cellRect(lastRow, 0).y < g.area.bottom(); ++lastRow) {
    }
    for (; lastColumn < g.columns && g.cellRect(0, lastColumn).x < g.area.right(); ++lastColumn) {
    }
    const int shownColumns = lastColumn - firstColumn;
    // Holds the visible cells only, row by row. With 6 columns shown from column 0 and rows from
    // 10, cell (12, 3) is entry 2 * 6 + 3 = 15; the text pass must use the same formula.
    m_cellPaints.resize(std::size_t(std::max(0, lastRow - firstRow)) * std::size_t(std::max(0, shownColumns)));

    // Backgrounds first, gathered by colour, then the texts and marks, then
    // the outlines: cells never overlap, so the picture is the one drawn
    // cell by cell, in a fraction of the DC's calls.
    String cellText;
    for (int row = firstRow; row < lastRow; ++row) {
        for (int column = firstColumn; column < lastColumn; ++column) {
            CellPaint& cp = m_cellPaints[std::size_t(row - firstRow) * std::size_t(shownColumns) +
                                         std::size_t(column - firstColumn)];
            const ModelIndex index(row, column);
            uint8_t status = 0;
            if (hidden) status = 0;
            else if (overlay) cellText = blockText(b, index, &status);
            else status = proxy->cellStatus(index);
            // The low five bits of the status are the state and the top bit is the lock: 0x83 is
            // state 3 in a locked cell.
            const int state = status & 0x1F;
            meta_grid::CellColourInput in;
            in.colourMode = mode;
            in.editing = m_editor && m_editBlock == b.kind && m_editIndex == index;
            in.enabled = enabled;
            in.textContrast = contrast;
            // Weight and tint strength are multiplied: a weight of 0.5 from soft selection at a
            // tint of 0.75 gives 0.375. Zero means not selected and is tested again for the
            // outline below.
            in.selectionWeight = b.selection.weightAt(row, column) * m_selectionTint;
            if (trails) {
                // Trail weights are kept by source site, so the grid's cell is mapped back through
                // swap and inversion first. Weights set with setTrailWeights take the place of the
                // tracker's own.
                const ModelIndex source = proxy->mapToBase(index);
                in.trailsShown = true;
                const double weight = m_trails ? m_trails(source.column(), source.row())
                                               : m_trailTracker.value(source.column(), source.row());
                // The weights are kept as 32-bit floats.
                in.trailWeight = std::min(1.0, double(float(weight)));
            }
            // Only the gradient modes read the value itself.
            if (gradientMode && !in.trailsShown && !in.editing) {
                vorncom::Var real;
                proxy->getReal(real, index, nullptr);
                in.gradient =
                    gradient.colourAt(meta_grid::gradientPosition(real.toDouble(), range.lower, range.upper));
            }
            in.solid = solidRgba;
            // States 1 to 7 have colours of their own; other numbers use entry 0, which also keeps
            // the index inside the array.
            in.state = stateColours[std::size_t(state >= 1 && state <= 7 ? state : 0)];
            in.selectionTint = tint;
            in.editBackground = editBackground;
            in.text = textRgba;
            const meta_grid::CellColours paint = meta_grid::cellColours(in);
            const wxRect cell = toWx(g.cellRect(row, column));
            // Cut to the block's area, so a cell that is half scrolled away does not paint over
            // the axis or title next to it.
            m_backgrounds.add(cell.Intersect(areaRect), toWxColour(paint.background));
            cp.drawText = paint.drawText;
            // State 0 and state 7 are drawn in the normal weight even when the preference asks for
            // bold.
            cp.bold = boldState && state != 0 && state != 7;
            cp.cornerMark = paint.cornerMark;
            cp.mark = paint.mark;
            // The contrast is taken against the colour this cell really got, with tint and
            // gradient, and not against the plain background.
            cp.text = paint.contrastText ? rgba(vorn::gui::wx::contrastingTextColour(toWxColour(paint.background)))
                                         : paint.text;
            // A locked cell gets a double outline, the lock colour outside and black inside, and
            // this goes before the selection's white one; a cell that is both shows the lock.
            if (status & 0x80) {
                m_outlines.addOutline(cell, lockColour);
                m_outlines.addOutline(wxRect(cell).Deflate(1), *wxBLACK);
            } else if (in.selectionWeight != 0.0) {
                m_outlines.addOutline(cell, *wxWHITE);
            }
        }
    }
    m_paintStateChanges += m_backgrounds.fill(dc);
    // The batch has set brushes of its own on the DC, so the remembered colour no longer holds.
    // Without this reset useBrush could skip a change that is needed.
    brushColour = wxColour();
    dc.SetPen(*wxTRANSPARENT_PEN);

    for (int row = firstRow; row < lastRow; ++row) {
        for (int column = firstColumn; column < lastColumn; ++column) {
            const CellPaint& cp = m_cellPaints[std::size_t(row - firstRow) * std::size_t(shownColumns) +
                                               std::size_t(column - firstColumn)];
            if (!cp.drawText) continue;
            if (hidden) cellText = hiddenText;
            else cellText = blockText(b, ModelIndex(row, column), nullptr);
            const wxRect cell = toWx(g.cellRect(row, column));
            useText(cp.text);
            useFont(fonts[cp.bold ? 1 : 0]);
            const wxSize ts = textExtent(dc, cellText, cp.bold);
            // Narrowed at the sides only; the height stays that of the cell, as the text is
            // centred vertically.
            const wxRect inset = cell.Deflate(margin, 0);
            // Alignment 0 starts at the inset and 1 centres. For 2 the 1 is added because a
            // wxRect's right edge is its last pixel: an inset at 104, 40 wide, with a text of 30
            // gives 143 + 1 - 30 = 114.
            int x = inset.x;
            if (m_textAlignment == 1) x = inset.x + (inset.width - ts.x) / 2;
            else if (m_textAlignment == 2) x = inset.GetRight() + 1 - ts.x;
            const int y = cell.y + (cell.height - ts.y) / 2;
            // A text wider or taller than the inset is clipped to its cell
            // (and the area); the clip is set only where the text would
            // leave them, since setting one costs more than the text.
            const wxRect bounds = cell.Intersect(areaRect);
            const bool clip = !bounds.Contains(wxRect(x, y, ts.x, ts.y));
            if (clip) dc.SetClippingRegion(bounds);
            drawText(dc, cellText, x, y);
            if (clip) dc.DestroyClippingRegion();
            if (cp.cornerMark) {
                // The mark is a right-angled triangle in the lower right corner with legs of half
                // the cell's height, its long side drawn in the text colour so that it stands out
                // from the background.
                const int leg = cell.height / 2;
                const wxPoint tri[3] = {wxPoint(cell.GetRight(), cell.GetBottom() - leg),
                                        wxPoint(cell.GetRight(), cell.GetBottom()),
                                        wxPoint(cell.GetRight() - leg, cell.GetBottom())};
                useBrush(toWxColour(cp.mark));
                dc.DrawPolygon(3, tri);
                dc.SetPen(wxPen(toWxColour(cp.text)));
                dc.DrawLine(tri[0], tri[2]);
                dc.SetPen(*wxTRANSPARENT_PEN);
            }
        }
    }
    // Drawn after the texts and before the same batch is used for the grid lines, so the lines
    // come out on top.
    m_paintStateChanges += m_outlines.fill(dc);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    // Lines at the boundaries inside the area, one pixel wide, filled in
    // one pass.
    const wxColour lineColour = colour(kLine);
    // A line lies on the pixel just before a row's top: a row at y = 60 has its line at 59. Row 0
    // has none, as the area's edge is there. Lines above the area are skipped, and the first one
    // below it ends the loop, since later rows lie lower still.
    for (int row = std::max(1, firstRow); row < g.rows; ++row) {
        const int y = g.cellRect(row, 0).y - 1;
        if (y < g.area.y) continue;
        if (y >= g.area.bottom()) break;
        m_outlines.add(wxRect(g.area.x, y, g.area.width, 1), lineColour);
    }
    for (int column = std::max(1, firstColumn); column < g.columns; ++column) {
        const int x = g.cellRect(0, column).x - 1;
        if (x < g.area.x) continue;
        if (x >= g.area.right()) break;
        m_outlines.add(wxRect(x, g.area.y, 1, g.area.height), lineColour);
    }
    m_paintStateChanges += m_outlines.fill(dc);
    // Shadows where cells are hidden.
    const int depth = 32 * vorn::gui::wx::dpiScalePercent(this) / 100;
    const Shadows& s = shadows(depth, colour(kLine));
    // Spreads a strip one pixel thick over the target, blended by its alpha. Empty targets and
    // strips that could not be made are left out.
    auto stretch = [&](const wxBitmap& strip, const wxRect& target) {
        if (target.width <= 0 || target.height <= 0 || !strip.IsOk()) return;
        wxMemoryDC src;
        src.SelectObjectAsSource(strip);
        dc.StretchBlit(target.x, target.y, target.width, target.height, &src, 0, 0, strip.GetWidth(),
                       strip.GetHeight(), wxCOPY, true);
    };
    const Rect& a = g.area;
    // A shadow appears at each edge behind which there is more to see: at the top and left once
    // scrolled away from the start, at the bottom and right until the end is reached.
    if (g.scrollY > 0) stretch(s.top, wxRect(a.x, a.y, a.width, std::min(depth, a.height)));
    if (g.scrollY < g.maxScrollY()) stretch(s.bottom, wxRect(a.x, a.bottom() - depth - 1, a.width, depth));
    if (g.scrollX > 0) stretch(s.left, wxRect(a.x, a.y, std::min(depth, a.width), a.height));
    if (g.scrollX < g.maxScrollX()) stretch(s.right, wxRect(a.right() - depth - 1, a.y, depth, a.height));
    // Scroll indicators of the cells.
    if (b.kind != BlockKind::Cells) return;
    const int thick = std::max(1, 3 * vorn::gui::wx::dpiScalePercent(this) / 100);
    dc.SetPen(*wxTRANSPARENT_PEN);
    // The bar shows the visible share: an area of 200 for a content of 800 gives a ratio of 0.25,
    // so the bar is 50 wide, and at a scroll position of 400 it starts 100 in. It is drawn when
    // there is something to scroll, the same condition the mouse handlers test.
    if (g.contentWidth > a.width && a.width > 0) {
        const double ratio = double(a.width) / g.contentWidth;
        dc.SetBrush(wxBrush(themeColour(m_hoverHorizontalBar || m_dragHorizontalBar ? 29 : 15)));
        dc.DrawRectangle(int(a.x + g.scrollX * ratio), a.bottom() - thick - 1, int(a.width * ratio), thick);
    }
    if (g.contentHeight > a.height && a.height > 0) {
        const double ratio = double(a.height) / g.contentHeight;
        dc.SetBrush(wxBrush(themeColour(m_hoverVerticalBar || m_dragVerticalBar ? 29 : 15)));
        dc.DrawRectangle(a.right() - thick - 1, int(a.y + g.scrollY * ratio), thick, int(a.height * ratio));
    }
}

// Hashes the characters in place through a view, so looking up a text makes no copy of it.
std::size_t MetaGrid2::TextHash::operator()(const String& text) const {
    return std::hash<std::wstring_view>()(std::wstring_view(text.wc_str(), text.length()));
}

// Gives the drawn size of a text from a cache, one for each weight. The DC must already have the
// font that bold stands for, because a text not yet cached is measured with whatever font is set.
wxSize MetaGrid2::textExtent(wxDC& dc, const String& text, bool bold) {
    const double points = cellFontSize();
    // The cached sizes hold for one font size, so both caches are emptied when it changes.
    if (points != m_extentPoints) {
        m_extents[0].clear();
        m_extents[1].clear();
        m_extentPoints = points;
    }
    auto& cache = m_extents[bold ? 1 : 0];
    if (auto found = cache.find(text); found != cache.end()) return found->second;
    wxSize size;
    if (!vorn::gui::wx::GridTextLayouts::shared().extent(dc, text, size)) size = dc.GetTextExtent(text);
    // Bounded: a grid shows a few thousand texts at most.
    if (cache.size() >= 16384) cache.clear();
    cache.emplace(text, size);
    return size;
}

// Draws the frame at the place the live values point to. It needs a model and at least one axis
// lookup; an axis without a lookup or a value yet counts as position 0.
void MetaGrid2::paintPositionBox(wxDC& dc) {
    if (!positionBoxShown() || !m_model || (!m_xLookup && !m_yLookup)) return;
    int column = 0, row = 0;
    double xf = 0.0, yf = 0.0;
    // A lookup that fails leaves the box at (0, 0) without an offset.
    if (m_xLookup && m_liveX.isDefined() && !m_xLookup->lookupReal(m_liveX, &column, &xf)) column = 0, xf = 0.0;
    if (m_yLookup && m_liveY.isDefined() && !m_yLookup->lookupReal(m_liveY, &row, &yf)) row = 0, yf = 0.0;
    const Block& cells = block(BlockKind::Cells);
    if (cells.geometry.rows <= 0 || cells.geometry.columns <= 0) return;
    // The looked-up site is clamped to the grid, so the box stays on an edge cell rather than
    // leaving the area. The fractions move it between sites, and the two flags let positionBox
    // count from the other end of an inverted axis.
    const Rect box = meta_grid::positionBox(cells.geometry, std::clamp(column, 0, cells.geometry.columns - 1), xf,
                                            std::clamp(row, 0, cells.geometry.rows - 1), yf,
                                            (m_orientation & 2u) != 0, (m_orientation & 4u) != 0);
    if (box.isEmpty()) return;
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    const wxRect r = toWx(box);
    // Three frames, one inside the other: the cursor colour between two lines of the outline
    // colour, so the box stands out on light and dark cells alike.
    dc.SetPen(wxPen(colour(kCursorOutline)));
    dc.DrawRectangle(r);
    dc.SetPen(wxPen(colour(kCursor)));
    dc.DrawRectangle(wxRect(r).Deflate(1));
    dc.SetPen(wxPen(colour(kCursorOutline)));
    dc.DrawRectangle(wxRect(r).Deflate(2));
}

void MetaGrid2::setTrailWeights(TrailWeights weights) {
    m_trails = std::move(weights);
    markForRepaint();
}

void MetaGrid2::setTrailMode(int mode) {
    // A number that is neither yes nor no becomes the default mode, so a mode read from elsewhere
    // cannot put the tracker into an undefined state.
    const TrailMode next = mode == kTrailYes ? kTrailYes : mode == kTrailNo ? kTrailNo : kTrailDefault;
    if (next == m_trailTracker.mode()) return;
    m_trailTracker.setMode(next);
}

void MetaGrid2::setTrailDialogMaker(TrailDialogMaker maker) { trailDialogMaker() = std::move(maker); }

namespace {
// A function rather than a value is handed over, so that a maker installed later can still be
// seen.
const vorn::HookSlot kHookSlotTrailDialogMaker("TrailDialogMaker", [] { return bool(trailDialogMaker()); });
}  // namespace

// Makes the dialog on the first call and shows the same one afterwards. The maker is expected to
// hand the dialog to the tracker, which is where later calls look for it.
void MetaGrid2::configureTrails(wxWindow* owner) {
    if (!m_trailTracker.dialog() && trailDialogMaker()) trailDialogMaker()(owner ? owner : this, m_trailTracker);
    m_trailTracker.showDialog(true);
}

void MetaGrid2::setFollowMode(int mode) {
    const FollowMode next = mode == kFollowHardSelection   ? kFollowHardSelection
                            : mode == kFollowSoftSelection ? kFollowSoftSelection
                                                           : kFollowDisabled;
    // Setting the mode that is already active ends here, so the selection is not moved again.
    if (!m_follower->setFollowMode(next)) return;
    // A new mode moves the selection at once.
    if (applyFollow()) markForRepaint();
}

int MetaGrid2::followMode() const { return int(m_follower->followMode()); }

// Couples listening to being shown: a hidden grid gives up its live values, and its trail dialog
// is disabled with it.
bool MetaGrid2::Show(bool show) {
    const bool changed = Panel::Show(show);
    if (show) m_follower->subscribe();
    else m_follower->unsubscribe();
    if (auto* dialog = dynamic_cast<wxWindow*>(m_trailTracker.dialog())) dialog->Enable(show);
    return changed;
}

// Moves the cells' selection to the live site; true when it changed. It returns false and leaves
// the selection alone unless each existing axis has a value that can be looked up, so the
// selection does not jump to row or column 0 while one of the two values is still to come.
bool MetaGrid2::applyFollow() {
    const FollowMode mode = m_follower->followMode();
    if (mode != kFollowHardSelection && mode != kFollowSoftSelection) return false;
    Block& cells = block(BlockKind::Cells);
    const BlockGeometry& g = cells.geometry;
    if ((!m_xLookup && !m_yLookup) || g.rows <= 0 || g.columns <= 0) return false;
    // The live site in the grid's own columns and rows: the lookups are the
    // grid's X and Y axes already (a table has one of them); an inverted
    // axis counts from its end.
    int column = 0, row = 0;
    double fx = 0.0, fy = 0.0;
    if (m_xLookup && (!m_liveX.isDefined() || !m_xLookup->lookupReal(m_liveX, &column, &fx))) return false;
    if (m_yLookup && (!m_liveY.isDefined() || !m_yLookup->lookupReal(m_liveY, &row, &fy))) return false;
    // An inverted axis counts from its end, and its fraction changes sign with it: in 10 columns,
    // column 2 with 0.25 becomes column 7 with -0.25.
    if (m_orientation & 2u) column = g.columns - 1 - column, fx = -fx;
    if (m_orientation & 4u) row = g.rows - 1 - row, fy = -fy;
    if (column < 0 || column >= g.columns || row < 0 || row >= g.rows) return false;
    if (!followSelection(int(mode), cells.selection, column, row, fx, fy)) return false;
    // followSelection has changed the selection directly and not through replaceSelection, so the
    // steps done there are repeated here: rebuild the weights, empty the other blocks and report
    // the change.
    cells.selection.rebuildWeights();
    for (Block& other : m_blocks)
        if (&other != &cells) other.selection.clearAll();
    selectionEdited(cells);
    return true;
}

void MetaGrid2::setValuesHidden(bool hidden) {
    if (m_valuesHidden == hidden) return;
    m_valuesHidden = hidden;
    markForRepaint();
}

// ---- live values ---------------------------------------------------------------------------------------------

void MetaGrid2::followValue(const FollowUpdate& update) {
    // The update names the object's axis; the grid's X axis is the object's
    // axis 1 when X and Y are swapped.
    const int xAxisNumber = (m_orientation & 1u) ? 1 : 0;
    // With X and Y swapped an update for the object's axis 1 goes to m_liveX, matching the lookup
    // that rebuildBlocks stored as m_xLookup.
    vorncom::Var& slot = update.axis == xAxisNumber ? m_liveX : m_liveY;
    const bool changed = !(slot == update.value);
    slot = update.value;
    bool repaint = changed && positionBoxShown();
    IMetaObjectModel* model = m_model.get();
    // The trails take the object's axis number as it comes, without the swap, because they are
    // kept in the model's own columns and rows.
    if (model && m_trailTracker.enabled() && (update.axis == 0 || update.axis == 1)) {
        const ModelIndex root;
        m_trailTracker.setGridSize(model->columnCount(root), model->rowCount(root));
        // An update without a time stamp is given the present time from the clock that onTick uses
        // for fading, so the ages of old and new points can be compared.
        m_trailTracker.setInput(update.axis, update.value, update.timeStamp ? update.timeStamp : nowMicroseconds());
        repaint = true;
    }
    if (applyFollow()) repaint = true;
    if (repaint) markForRepaint();
}

// ---- selection -----------------------------------------------------------------------------------------------

MetaGrid2::BlockKind MetaGrid2::selectedBlock() const {
    // The axes are asked before the cells, and the cells are the answer when nothing is selected.
    // This gives one clear block only while the others are empty, which replaceSelection sees to.
    if (!block(BlockKind::XAxis).selection.isEmpty()) return BlockKind::XAxis;
    if (!block(BlockKind::YAxis).selection.isEmpty()) return BlockKind::YAxis;
    return BlockKind::Cells;
}

// The common way to set a block's selection. A selection with content empties the other two blocks
// and takes the focus off the corner button; an empty one clears this block and leaves the others
// as they are.
void MetaGrid2::replaceSelection(Block& b, const ModelSelection& selection) {
    if (!selection.isEmpty()) {
        m_buttonFocused = false;
        for (Block& other : m_blocks)
            if (&other != &b) other.selection.clearAll();
    }
    // Just the ModelSelection part is assigned, so what WeightedSelection adds, such as the soft
    // range, is kept. The cursor and the weights are not covered by that assignment and are
    // brought up to date in the next two lines.
    static_cast<ModelSelection&>(b.selection) = selection;
    b.selection.setCursor(selection.current());
    b.selection.rebuildWeights();
    selectionEdited(b);
}

void MetaGrid2::selectionEdited(Block& b) {
    (void)b;
    markForRepaint();
    selectionChanged();
}

void MetaGrid2::setCellsSelection(const ModelSelection& s) { replaceSelection(block(BlockKind::Cells), s); }
void MetaGrid2::setXAxisSelection(const ModelSelection& s) { replaceSelection(block(BlockKind::XAxis), s); }
void MetaGrid2::setYAxisSelection(const ModelSelection& s) { replaceSelection(block(BlockKind::YAxis), s); }

void MetaGrid2::selectAll() {
    Block& b = activeBlock();
    b.selection.selectAll();
    selectionEdited(b);
}

void MetaGrid2::selectRow() {
    Block& cells = block(BlockKind::Cells);
    const ModelIndex current = cells.selection.current();
    const Block& y = block(BlockKind::YAxis);
    // The current cell decides, else the first selected entry of the Y axis; -1 means neither
    // exists and nothing happens. The axis must be read here, before replaceSelection empties it.
    const int row = !current.isInvalid() ? current.row() : (y.selection.isEmpty() ? -1 : y.selection.front().row());
    if (row < 0 || cells.geometry.columns <= 0) return;
    ModelSelection s;
    s.selectRange(ModelIndex(row, 0), ModelIndex(row, cells.geometry.columns - 1));
    // Keeps the current cell where it was inside the row, so that selecting a column next starts
    // from the same cell.
    s.setCurrent(current.isInvalid() ? ModelIndex(row, 0) : current);
    replaceSelection(cells, s);
}

void MetaGrid2::selectColumn() {
    Block& cells = block(BlockKind::Cells);
    const ModelIndex current = cells.selection.current();
    const Block& x = block(BlockKind::XAxis);
    const int column =
        !current.isInvalid() ? current.column() : (x.selection.isEmpty() ? -1 : x.selection.front().column());
    if (column < 0 || cells.geometry.rows <= 0) return;
    ModelSelection s;
    s.selectRange(ModelIndex(0, column), ModelIndex(cells.geometry.rows - 1, column));
    s.setCurrent(current.isInvalid() ? ModelIndex(0, column) : current);
    replaceSelection(cells, s);
}

void MetaGrid2::clearSelections() {
    for (Block& b : m_blocks) b.selection.clearAll();
    markForRepaint();
    selectionChanged();
}

// ---- keyboard ------------------------------------------------------------------------------------------------

KeyIncrements MetaGrid2::keyIncrements() {
    // A copy is handed out with this grid as the delegate, so the stored record holds no pointer.
    KeyIncrements k = m_increments;
    k.delegate = this;
    return k;
}

void MetaGrid2::onKeyDown(wxKeyEvent& event) {
    // Without a model no key is taken, and the parent gets it.
    if (!m_model) {
        event.Skip();
        return;
    }
    // dispatchKey picks the command and calls it on this grid through the delegate; what comes
    // back says just what is to happen to the event.
    const KeyOutcome outcome =
        dispatchKey(keyIncrements(), KeyPress{event.GetKeyCode(), event.GetModifiers()}, false, KeySource::Grid);
    switch (outcome) {
    case KeyOutcome::Handled: break;
    case KeyOutcome::HandledAndPassOn:
    case KeyOutcome::PassOn: event.Skip(); break;
    case KeyOutcome::NavigateForward: Navigate(wxNavigationKeyEvent::IsForward); break;
    case KeyOutcome::NavigateBackward: Navigate(wxNavigationKeyEvent::IsBackward); break;
    }
}

// This hook sees a key before the focused child does, which is how Escape reaches the grid while
// the text edit has the focus. Returning without Skip keeps the key from going further.
void MetaGrid2::onCharHook(wxKeyEvent& event) {
    const int code = event.GetKeyCode();
    if (m_buttonFocused && (code == WXK_RETURN || code == WXK_SPACE || code == WXK_NUMPAD_ENTER)) {
        cornerButtonActivated();
        return;
    }
    if (code == WXK_ESCAPE && m_editor) {
        closeEditor(false);
        return;
    }
    event.Skip();
}

// Takes a move that the block itself could not make over to a neighbouring block or the corner
// button. It works from a single selected item or from the button; with several items there is no
// one place to leave from, and it returns false.
bool MetaGrid2::crossFrom(Block& b, int dx, int dy) {
    const bool single = b.selection.count() == 1;
    const ModelIndex index = single ? b.selection.front() : ModelIndex();
    if (!m_buttonFocused && !single) return false;
    const meta_grid::CrossedMove m =
        meta_grid::crossBlocks(b.kind, m_buttonFocused, index, dx, dy, hasXAxis(), hasYAxis());
    switch (m.target) {
    case meta_grid::MoveTarget::None: return false;
    case meta_grid::MoveTarget::CornerButton: focusCornerButton(); return true;
    case meta_grid::MoveTarget::XAxis: setXAxisSelection(ModelSelection(ModelIndex(m.row, m.column))); break;
    case meta_grid::MoveTarget::YAxis: setYAxisSelection(ModelSelection(ModelIndex(m.row, m.column))); break;
    case meta_grid::MoveTarget::Cells: setCellsSelection(ModelSelection(ModelIndex(m.row, m.column))); break;
    }
    Block& target = activeBlock();
    // Makes the new item both ends of the range, so that extending the selection next starts from
    // it.
    target.selection.setRange(target.selection.front(), target.selection.front());
    target.geometry.scrollIntoView(m.row, m.column);
    if (target.kind == BlockKind::Cells) syncAxisScroll();
    else {
        // The axis may have scrolled to show the item, so its position is copied to the cells
        // first; syncAxisScroll alone would set the axis back to where the cells are.
        block(BlockKind::Cells).geometry.scrollX = block(BlockKind::XAxis).geometry.scrollX;
        block(BlockKind::Cells).geometry.scrollY = block(BlockKind::YAxis).geometry.scrollY;
        syncAxisScroll();
    }
    return true;
}

void MetaGrid2::focusCornerButton() {
    // The button counts as focused only while nothing is selected, so all blocks are emptied; the
    // next selection with content clears the flag again.
    for (Block& b : m_blocks) b.selection.clearAll();
    m_buttonFocused = true;
    markForRepaint();
    selectionChanged();
}

// In a block of one row or one column every arrow works along the line.
static void tieSteps(const meta_grid::BlockGeometry& g, int& dx, int& dy) {
    // A block of several rows and columns, or of a single cell, keeps its steps as they are.
    if (g.rows != 1 && g.columns != 1) return;
    if (g.rows == 1 && g.columns == 1) return;
    // The step is carried over to the other direction with its sign turned, and the direction the
    // block lacks is then cleared. In a single row dy = 1 becomes dx = -1; in a single column dx =
    // 1 becomes dy = -1. When both are given, dx decides.
    if (dx != 0) dy = -dx;
    else dx = -dy;
    if (g.rows == 1) dy = 0;
    else dx = 0;
}

bool MetaGrid2::extendSelection(int dx, int dy) {
    Block& b = activeBlock();
    tieSteps(b.geometry, dx, dy);
    if (!b.selection.extendSelection(dx, dy)) return false;
    const ModelIndex c = b.selection.cursor();
    b.geometry.scrollIntoView(c.row(), c.column());
    syncAxisScroll();
    selectionEdited(b);
    return true;
}

bool MetaGrid2::moveSelection(int dx, int dy) {
    Block& b = activeBlock();
    // With the button focused all blocks are empty, so this test must come before the empty case,
    // which would start a new selection instead of moving away from the button.
    if (m_buttonFocused) return crossFrom(b, dx, dy);
    if (b.selection.isEmpty()) {
        // The first arrow key in an empty block picks a starting cell from its direction; there is
        // none in a block without cells.
        const ModelIndex site = meta_grid::moveFromNothing(b.geometry.rows, b.geometry.columns, dx, dy);
        if (site.isInvalid()) return false;
        ModelSelection s(site);
        s.setRange(site, site);
        replaceSelection(b, s);
        b.geometry.scrollIntoView(site.row(), site.column());
        syncAxisScroll();
        return true;
    }
    // Being unable to move is the sign that the edge is reached, and the move is then tried across
    // to the next block.
    if (!b.selection.moveSelection(dx, dy)) return crossFrom(b, dx, dy);
    const ModelIndex c = b.selection.current();
    if (!c.isInvalid()) b.geometry.scrollIntoView(c.row(), c.column());
    // When an axis has scrolled to its new item the cells are moved along first, since
    // syncAxisScroll takes its position from them.
    if (b.kind == BlockKind::XAxis) block(BlockKind::Cells).geometry.scrollX = b.geometry.scrollX;
    if (b.kind == BlockKind::YAxis) block(BlockKind::Cells).geometry.scrollY = b.geometry.scrollY;
    syncAxisScroll();
    selectionEdited(b);
    return true;
}

bool MetaGrid2::stepToNextSite(int dx, int dy) {
    // Reduces the selection to the cursor, so that one item is moved on and not the whole group.
    activeBlock().selection.collapseToCursor();
    return moveSelection(dx, dy);
}

bool MetaGrid2::copySelection(int dx, int dy) {
    Block& b = activeBlock();
    if (!b.proxy || b.selection.isEmpty()) return false;
    // The values are taken before the move, while the selection still covers the source cells. If
    // the selection cannot move, nothing is pasted.
    const MetaClipboardData data(*b.proxy, b.selection);
    if (!b.selection.moveSelection(dx, dy)) return false;
    data.pasteIntoView(*b.proxy, b.selection);
    selectionEdited(b);
    return true;
}

bool MetaGrid2::extendSelectionToEdge(int dx, int dy) {
    Block& b = activeBlock();
    // In a block of one column the left and right edge keys work along the column: (1, 0) becomes
    // (0, 1).
    if (b.geometry.columns == 1 && b.geometry.rows > 1) std::swap(dx, dy);
    if (!b.selection.extendSelectionToEdge(dx, dy)) return false;
    selectionEdited(b);
    return true;
}

bool MetaGrid2::moveSelectionToEdge(int dx, int dy) {
    Block& b = activeBlock();
    if (b.geometry.columns == 1 && b.geometry.rows > 1) std::swap(dx, dy);
    if (!b.selection.moveSelectionToEdge(dx, dy)) return false;
    const ModelIndex c = b.selection.current();
    if (!c.isInvalid()) b.geometry.scrollIntoView(c.row(), c.column());
    syncAxisScroll();
    selectionEdited(b);
    return true;
}

bool MetaGrid2::increment(int steps, int size, bool real) {
    Block& b = activeBlock();
    if (!b.proxy || b.selection.isEmpty()) return false;
    // The factor follows the size of the step: two large steps with a large increment of 5 add 10.
    // A size that is neither small nor large has the factor 1.
    const double factor = size == kSmallStep ? m_increments.small : (size == kLargeStep ? m_increments.large : 1.0);
    vorncom::MetaObject* object = b.proxy->object();
    const bool floating = object && object->isFloatingPoint();
    {
        // The group makes one undo step of all the cells changed; the braces close it before the
        // repaint.
        UndoGroup group(b.proxy->calibration(), String(L"Increment"));
        // Floating point objects, or a call for real units, add the amount itself. Others move by
        // whole steps, rounded to the nearest with halves away from zero: 5 * 0.5 = 2.5 becomes 3.
        if (real || floating) b.proxy->addToSelection(b.selection, float(steps * factor));
        else b.proxy->stepSelectionBy(b.selection, int(std::lround(steps * factor)));
    }
    Refresh(false);
    m_repaintNeeded = true;
    followTimer();
    return true;
}

bool MetaGrid2::selectNone() {
    clearSelections();
    return true;
}

bool MetaGrid2::startEditing(const String& initialText) { return openSetValuePopup(initialText) != nullptr; }

bool MetaGrid2::escape() {
    // False says there was no editor to close, so the key was not used here.
    if (!m_editor) return false;
    closeEditor(false);
    return true;
}

bool MetaGrid2::navigate(bool forward) {
    wxNavigationKeyEvent event;
    event.SetDirection(forward);
    event.SetEventObject(this);
    return ProcessWindowEvent(event);
}

// ---- commands ------------------------------------------------------------------------------------------------

bool MetaGrid2::copySelectionToClipboard() {
    Block& b = activeBlock();
    if (!b.proxy || b.selection.isEmpty()) return false;
    wxClipboardLocker lock;
    if (!lock) return false;
    // The clipboard takes ownership of the new data object, so it is not deleted here.
    return wxTheClipboard->SetData(new MetaClipboardDataObject(MetaClipboardData(*b.proxy, b.selection)));
}

bool MetaGrid2::pasteFromClipboard() {
    Block& b = activeBlock();
    if (!b.proxy || b.selection.isEmpty()) return false;
    MetaClipboardDataObject object;
    {
        // The lock ends with this block, so the clipboard is free again before the cells are
        // edited, which may take longer.
        wxClipboardLocker lock;
        if (!lock || !wxTheClipboard->GetData(object)) return false;
    }
    return object.data().pasteIntoView(*b.proxy, b.selection) > 0;
}

// Opens the popup on the active block's selection and returns it, or null when there is nothing to
// set. startEditing uses the result to tell whether the key was used.
wxWindow* MetaGrid2::openSetValuePopup(const String& initialText) {
    Block& b = activeBlock();
    if (!b.proxy || b.selection.isEmpty()) return nullptr;
    ModelIndex current = b.selection.current();
    if (current.isInvalid()) current = b.selection.front();
    auto* popup = new SetValuePopupWindow(this, this, this, b.proxy.get(), b.selection, initialText,
                                          String(L"Set site value(s)"));
    const WeightedSelection::Box box = WeightedSelection::boundingBox(b.selection);
    wxRect cells = cellRect(b.kind, box.minRow, box.minColumn);
    cells.Union(cellRect(b.kind, box.maxRow, box.maxColumn));
    // The box around the selection is cut to the visible area, so that with half the selection
    // scrolled away the popup is still placed beside cells the user can see.
    cells.Intersect(toWx(b.geometry.area));
    popup->placeNear(wxRect(ClientToScreen(cells.GetTopLeft()), cells.GetSize()));
    popup->popup();
    return popup;
}

// ---- in-cell editing -----------------------------------------------------------------------------------------

void MetaGrid2::createEditor(BlockKind kind, const ModelIndex& index) {
    // An editor still open is committed first, as there is one m_editor and one commit connection
    // for the whole grid.
    closeEditor(true);
    Block& b = block(kind);
    AbstractMetaObjectModelProxy* proxy = b.proxy.get();
    if (!proxy || index.row() < 0 || index.column() < 0 || index.row() >= b.geometry.rows ||
        index.column() >= b.geometry.columns)
        return;
    vorncom::MetaObject* object = proxy->object();
    if (!object || !proxy->isWritable() || object->isReadOnly()) return;
    m_editBlock = kind;
    m_editIndex = index;
    const Rect r = b.geometry.cellRect(index.row(), index.column());
    const wxRect rect(r.x + 1, r.y + 1, r.width - 2, r.height - 2);
    auto* comType = dynamic_cast<vorncom::ComType*>(object);
    // Enumerations and comm codes get the editor made for their type, the rest a plain text edit.
    // That editor works on the object itself and so needs the source's site, mapped back through
    // the proxy; the text edit writes through the proxy and keeps the grid's index.
    if (comType && (comType->enumerationIndex() >= 0 || comType->isCommCode())) {
        const ModelIndex base = proxy->mapToBase(index);
        const vorncom::SiteIndex site{uint32_t(std::max(0, base.column())), uint32_t(std::max(0, base.row()))};
        wxWindow* editor = CreateComTypeEditor(comType, this, site, this, 0, String(), wxBORDER_NONE);
        if (!editor) return;
        m_editor = editor;
        editor->SetSize(rect);
        editor->Show();
        editor->SetFocus();
    } else {
        auto* edit = new vorn::gui::wx::TextEdit(this, proxy->text(index, vorn::DisplayRole),
                                                 wxBORDER_NONE | (m_textAlignment == 1 ? wxTE_CENTRE : 0));
        edit->SetFont(gridFont(cellFontSize(), false));
        m_editor = edit;
        // Guarded, because a new binding may release the proxy while the edit is still open.
        vorn::GuardedPtr<AbstractMetaObjectModelProxy> target(proxy);
        m_editCommit = edit->committed.connect([target, index](const String& text) {
            if (AbstractMetaObjectModelProxy* p = target.get()) p->setData(index, vorn::DisplayRole, vorn::Variant(text));
        });
        vorn::GuardedPtr<MetaGrid2> self(this);
        // Closing is put off until the edit has finished sending its signal, since closing
        // destroys the edit. The grid is checked again when the call runs, as it may be gone by
        // then.
        edit->enterPressed.connect([self](const String&) {
            if (MetaGrid2* grid = self.get()) grid->CallAfter([self] {
                if (MetaGrid2* g = self.get()) g->editFinished(false);
            });
        });
        edit->escapePressed.connect([self] {
            if (MetaGrid2* grid = self.get()) grid->editFinished(true);
        });
        edit->focusLost.connect([self] {
            if (MetaGrid2* grid = self.get()) grid->CallAfter([self] {
                MetaGrid2* g = self.get();
                // Looked at again once the focus has settled: the edit may have it back, or Enter
                // may have closed the editor already. Leaving the edit in another way commits its
                // text.
                if (g && g->m_editor && !g->m_closingEditor && wxWindow::FindFocus() != g->m_editor.get())
                    g->closeEditor(true);
            });
        });
        edit->SetSize(rect);
        edit->Show();
        edit->SetFocus();
        edit->SelectAll();
    }
    markForRepaint();
    Refresh(false);
}

// Ends the editor, keeping or dropping its text. The commit connection is still in place during
// the transfer and is cut after it. Calling it without an open editor does nothing.
void MetaGrid2::closeEditor(bool commit) {
    wxWindow* editor = m_editor.get();
    // Hiding and destroying an edit moves the focus, which can lead back here; the flag stops the
    // second call.
    if (!editor || m_closingEditor) return;
    m_closingEditor = true;
    if (commit) editor->TransferDataFromWindow();
    // Destroying a text edit commits what it holds; a discarded edit must not.
    m_editCommit.disconnect();
    m_editor = nullptr;
    editor->Hide();
    editor->Destroy();
    m_closingEditor = false;
    markForRepaint();
    Refresh(false);
}

void MetaGrid2::editFinished(bool cancelled) {
    closeEditor(!cancelled);
    setGridFocus();
}

void MetaGrid2::setGridFocus() { SetFocus(); }

// ---- mouse ---------------------------------------------------------------------------------------------------

bool MetaGrid2::hitCell(const wxPoint& p, BlockKind& kind, ModelIndex& index, bool keepAnchorBlock) const {
    auto hitIn = [&](BlockKind k, bool clampOutside) {
        const Block& b = block(k);
        if (!b.proxy || b.geometry.rows <= 0 || b.geometry.columns <= 0) return false;
        // This test is left out while dragging, so a point outside the block can still be turned
        // into a row and column of it.
        if (!clampOutside && !b.geometry.area.contains(p.x, p.y)) return false;
        const int column = b.geometry.columnAt(p.x);
        const int row = b.geometry.rowAt(p.y);
        if (row < 0 || column < 0) return false;
        kind = k;
        index = ModelIndex(row, column);
        return true;
    };
    // A drag stays in the block it started in, even when the pointer is over another one, because
    // one selection cannot span blocks.
    if (keepAnchorBlock) return hitIn(m_anchorBlock, true);
    return hitIn(BlockKind::Cells, false) || hitIn(BlockKind::XAxis, false) || hitIn(BlockKind::YAxis, false);
}

void MetaGrid2::onLeftDown(wxMouseEvent& event) {
    // A click closes an open editor without committing; taking the focus
    // first would let the edit commit on losing it.
    if (m_editor) closeEditor(false);
    SetFocus();
    m_downPoint = event.GetPosition();
    const BlockGeometry& cells = block(BlockKind::Cells).geometry;
    // The start positions are kept for dragging a bar, where the new position is worked out from
    // the press and not from the last motion.
    m_downScrollX = cells.scrollX;
    m_downScrollY = cells.scrollY;
    const Rect& h = m_layout.horizontalIndicator;
    const Rect& v = m_layout.verticalIndicator;
    auto capture = [this] {
        if (!m_captured) {
            CaptureMouse();
            m_captured = true;
        }
    };
    // The bars and the corner button are tried before the cells, so a press on them scrolls or
    // presses and leaves the selection alone.
    if (cells.contentWidth > cells.area.width && h.contains(m_downPoint.x, m_downPoint.y)) {
        m_dragHorizontalBar = true;
        capture();
        return;
    }
    if (cells.contentHeight > cells.area.height && v.contains(m_downPoint.x, m_downPoint.y)) {
        m_dragVerticalBar = true;
        capture();
        return;
    }
    if (m_layout.cornerButton.contains(m_downPoint.x, m_downPoint.y)) {
        m_pressButton = true;
        m_hoverButton = true;
        capture();
        markForRepaint();
        return;
    }
    BlockKind kind;
    ModelIndex index;
    if (!hitCell(m_downPoint, kind, index, false)) return;
    Block& b = block(kind);
    m_anchorBlock = kind;
    m_anchorIndex = index;
    m_lastHit = index;
    const bool ctrl = event.ControlDown();
    const bool shift = event.ShiftDown();
    m_ctrlDrag = ctrl;
    m_ctrlBase = b.selection;
    if (ctrl && !shift) {
        m_ctrlBase = b.selection;
        // Ctrl with a click on a selected cell takes it out. It is removed from the base too, or a
        // drag would bring it back from there.
        if (m_ctrlBase.contains(index)) m_ctrlBase.removeAll(index);
    }
    ModelSelection next = meta_grid::clickSelection(b.selection, index, ctrl, shift);
    if (shift && !ctrl) {
        // With Shift the range goes on from the selection's existing anchor, and a drag that
        // follows keeps that end fixed. The clicked cell is the anchor when there is none yet.
        m_anchorIndex = next.anchor().isInvalid() ? index : next.anchor();
        m_ctrlDrag = false;
    }
    replaceSelection(b, next);
    m_dragSelecting = true;
    m_lastDragStep = nowMs();
    capture();
    followTimer();
}

void MetaGrid2::dragSelectTo(const wxPoint& point) {
    BlockKind kind;
    ModelIndex index;
    if (!hitCell(point, kind, index, true)) return;
    // Motion inside the same cell changes nothing, so no selection notice is sent for it.
    if (index == m_lastHit) return;
    m_lastHit = index;
    // The selection is built anew from the base for each cell reached, so that a range made
    // smaller gives back the cells it no longer covers. With Ctrl the base is the selection from
    // before the press, else it is empty.
    ModelSelection next = m_ctrlDrag ? m_ctrlBase : ModelSelection();
    next.selectRange(m_anchorIndex, index);
    next.setRange(m_anchorIndex, index);
    replaceSelection(block(kind), next);
}

void MetaGrid2::onMotion(wxMouseEvent& event) {
    const wxPoint p = event.GetPosition();
    BlockGeometry& cells = block(BlockKind::Cells).geometry;
    if (m_dragHorizontalBar && cells.area.width > 0) {
        // The inverse of the ratio used for drawing the bar: with 200 of 800 visible, 10 pixels of
        // pointer travel scroll by 40. Counting from the press point keeps bar and pointer
        // together after the pointer has gone past the end and come back.
        cells.scrollX = (p.x - m_downPoint.x) / (double(cells.area.width) / cells.contentWidth) + m_downScrollX;
        syncAxisScroll();
        markForRepaint();
        return;
    }
    if (m_dragVerticalBar && cells.area.height > 0) {
        cells.scrollY = (p.y - m_downPoint.y) / (double(cells.area.height) / cells.contentHeight) + m_downScrollY;
        syncAxisScroll();
        markForRepaint();
        return;
    }
    if (m_dragSelecting && event.LeftIsDown()) {
        dragSelectTo(p);
        return;
    }
    const bool button = m_layout.cornerButton.contains(p.x, p.y);
    const bool hBar = cells.contentWidth > cells.area.width && m_layout.horizontalIndicator.contains(p.x, p.y);
    const bool vBar = cells.contentHeight > cells.area.height && m_layout.verticalIndicator.contains(p.x, p.y);
    // Repaints when something under the pointer really changed, not on each motion.
    if (button != m_hoverButton || hBar != m_hoverHorizontalBar || vBar != m_hoverVerticalBar) {
        m_hoverButton = button;
        m_hoverHorizontalBar = hBar;
        m_hoverVerticalBar = vBar;
        markForRepaint();
    }
}

void MetaGrid2::endDrags() {
    m_dragSelecting = m_dragHorizontalBar = m_dragVerticalBar = false;
    m_pressButton = false;
    markForRepaint();
}

void MetaGrid2::onLeftUp(wxMouseEvent& event) {
    if (m_captured) {
        // Cleared before the release, so that m_captured is already right if releasing sends
        // further events.
        m_captured = false;
        if (HasCapture()) ReleaseMouse();
    }
    // Worked out before endDrags clears the pressed flag. Letting go outside the button cancels
    // the click.
    const bool activate =
        m_pressButton && m_layout.cornerButton.contains(event.GetPosition().x, event.GetPosition().y);
    endDrags();
    if (activate) cornerButtonActivated();
}

void MetaGrid2::onMouse(wxMouseEvent& event) {
    if (event.GetEventType() != wxEVT_LEFT_DCLICK) return;
    Block& b = activeBlock();
    ModelIndex current = b.selection.current();
    // The first click of the pair has normally set the selection already; the first selected item
    // stands in when no current one is set.
    if (current.isInvalid() && !b.selection.isEmpty()) current = b.selection.front();
    if (!current.isInvalid()) createEditor(b.kind, current);
}

void MetaGrid2::onWheel(wxMouseEvent& event) {
    BlockGeometry& cells = block(BlockKind::Cells).geometry;
    const meta_grid::WheelScroll w =
        meta_grid::wheelScroll(cells.rows, cells.columns, event.GetWheelRotation(), event.GetWheelDelta(),
                               event.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL, event.ShiftDown(),
                               event.IsWheelInverted());
    // The wheel is counted in cells, so the distance in pixels follows the cell size. The result
    // may lie outside the range here; syncAxisScroll clamps it.
    if (w.horizontal) cells.scrollX += w.cells * cells.cellWidth;
    else cells.scrollY += w.cells * cells.cellHeight;
    syncAxisScroll();
    markForRepaint();
}

void MetaGrid2::onCaptureLost(wxMouseCaptureLostEvent&) {
    // The system has taken the capture away already, so it is not released here; the drags are
    // just ended, as no button-up event will come.
    m_captured = false;
    endDrags();
}
