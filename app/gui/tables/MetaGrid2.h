#pragma once
// The custom-drawn cell grid of the map and table grid views. It shows the
// sites of one calibration object as a block of cells, with the X-axis values
// as a row above them and the Y-axis values as a column to their left (each
// block seen through its own model proxy, so the grid's orientation applies),
// the two axis titles, a corner button that asks for the object's 3D graph,
// thin scroll indicators, edge shadows, the live position box and in-cell
// editors. Only one block holds a selection at a time.
//
// Repaints are coalesced: a change marks the grid, and the next tick of the
// process-wide animation timer refreshes it when it is shown. Layout passes
// are posted to the GUI thread once however often they are asked for.
//
// Registered in the view registry as "MetaGrid2". GUI thread only.

#include "app/base/graphs/TrailHandler.h"
#include "app/base/tables/GridDelegates.h"
#include "app/base/tables/KeyDispatch.h"
#include "app/base/tables/MetaGridRules.h"
#include "app/base/tables/MetaObjectModelProxy.h"
#include "app/base/tables/WeightedSelection.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/SmartColour.h"
#include "framework/core/SmartGradient.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/grids/RectangleBatch.h"

#include <wx/weakref.h>

#include <array>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class IMetaObjectModel;
class AxisLookup;
class FollowEcuHandler;
class wxDC;

namespace vorn::gui::wx {
class AnimTimer;
}

namespace vorn {
class Archive;
}

class MetaGrid2 : public vorn::gui::wx::Panel,
                  public IKbdDelegate,
                  public IFollowEcuDelegate,
                  public IEditorChangeNotify,
                  public vorn::IGradientObserver {
public:
    using BlockKind = meta_grid::BlockKind;

    explicit MetaGrid2(wxWindow* parent);
    ~MetaGrid2() override;

    // ---- binding ----
    void setModel(IMetaObjectModel* model);
    IMetaObjectModel* model() const { return m_model.get(); }
    // Bit 0 swap X and Y, bit 1 invert X, bit 2 invert Y.
    void setOrientation(uint32_t flags);
    uint32_t orientation() const { return m_orientation; }
    // The attribute "orient", then the element "model" (a reference to the
    // shown model, written when there is one); reading applies both. A
    // model whose object cannot be found leaves the grid without one.
    void serialize(vorn::Archive& archive);

    // ---- configuration ----
    // 0 left, 1 centre, 2 right.
    void setTextAlignment(int alignment);
    // 0 the user preference, 1 on, other values off.
    void setTextContrastMode(int mode);
    // 0 and 1 show the live position box.
    void setPositionBoxMode(int mode);
    // 0 Default (the user's preference), 1 Solid, 2 State, 3 StateText,
    // 4 Gradient, 5 State and Gradient.
    void setColourMode(int mode);
    void setFontSize(double points);
    void setMinimumFontSize(double points);
    // 0: none.
    void setMaximumFontSize(double points);
    void setAutoFontSize(bool on);
    // -1: none.
    void setMinimumCellSize(int width, int height);
    void setMaximumCellSize(int width, int height);
    // -1: the object's own.
    void setDecimalPlaces(int places);
    void setIncrementFactors(double small, double large);
    void setCellsGradient(const vorn::SmartGradient& gradient);
    void setAxisGradient(const vorn::SmartGradient& gradient);
    // Whether the axis blocks may stretch (kept for the views' setting).
    void setStretchAxes(bool on) { m_stretchAxes = on; }
    bool stretchAxes() const { return m_stretchAxes; }
    double fontSize() const { return m_fontSize; }
    double minimumFontSize() const { return m_minimumFontSize; }
    bool autoFontSize() const { return m_autoFontSize; }
    int textAlignment() const { return m_textAlignment; }
    int textContrastMode() const { return m_textContrastMode; }
    int positionBoxMode() const { return m_positionBoxMode; }
    int colourMode() const { return m_colourMode; }
    wxSize minimumCellSize() const { return wxSize(m_minCellWidth, m_minCellHeight); }
    wxSize maximumCellSize() const { return wxSize(m_maxCellWidth, m_maxCellHeight); }
    int decimalPlaces() const { return m_decimalPlaces; }
    const vorn::SmartGradient& cellsGradient() const { return m_cellsGradient; }
    const vorn::SmartGradient& axisGradient() const { return m_axisGradient; }
    // ---- painting inputs ----
    // The motion trails: the grid's own tracker takes the live operating
    // point while trails are shown (mode 0 the user preference, 1 on, 2
    // off) and fades on the animation timer's ticks; each site's weight
    // tints its cell towards red.
    TrailHandler& trails() { return m_trailTracker; }
    const TrailHandler& trails() const { return m_trailTracker; }
    void setTrailMode(int mode);
    int trailMode() const { return int(m_trailTracker.mode()); }
    // Opens the tracker's settings dialog (one per grid, headed by the
    // owner's title; null: the grid), made by the maker the graph windows
    // install; without one nothing opens.
    void configureTrails(wxWindow* owner = nullptr);
    using TrailDialogMaker = std::function<void(wxWindow* owner, TrailHandler& trails)>;
    static void setTrailDialogMaker(TrailDialogMaker maker);
    // Weights of a site of the object (column, row) from another source
    // than the tracker (empty: the tracker's own).
    using TrailWeights = std::function<double(int column, int row)>;
    void setTrailWeights(TrailWeights weights);
    // The follow selector: 0 off, 1 the live site becomes the selection,
    // 2 the four sites around the live point get soft weights.
    void setFollowMode(int mode);
    int followMode() const;
    FollowEcuHandler* follower() const { return m_follower.get(); }
    // No value of the object may be shown: every cell shows "*" and no
    // cell state is read.
    void setValuesHidden(bool hidden);
    bool valuesHidden() const { return m_valuesHidden; }
    // Brush, font and text colour changes of the DC during the last paint.
    int paintStateChanges() const { return m_paintStateChanges; }
    // Layout passes run so far.
    int layoutPassCount() const { return m_layoutPasses; }

    // The soft-selection range of the cells block, in sites.
    void setSoftSelectionRange(double range);
    double softSelectionRange() const { return block(BlockKind::Cells).selection.softRange(); }
    // The font the cells are drawn in (after the automatic fit).
    double cellFontSize() const;

    // ---- selection ----
    // Each replaces the selection of that block and clears the others when
    // not empty.
    void setCellsSelection(const vorn::ModelSelection& selection);
    void setXAxisSelection(const vorn::ModelSelection& selection);
    void setYAxisSelection(const vorn::ModelSelection& selection);
    const WeightedSelection& selection(BlockKind kind) const { return block(kind).selection; }
    // The block that holds a selection (the X axis, else the Y axis, else
    // the cells).
    BlockKind selectedBlock() const;
    void selectAll();
    void clearSelections();
    // The row (column) of the current cell, else of the first selected Y-axis
    // (X-axis) entry, across the whole grid becomes the cells selection; the
    // current cell is kept.
    void selectRow();
    void selectColumn();
    bool cornerButtonFocused() const { return m_buttonFocused; }

    // ---- commands ----
    // Copies the selection of the block that holds it; false when nothing
    // was copied.
    bool copySelectionToClipboard();
    // Pastes at the selection of the block that holds it, as one undoable
    // edit; false when the clipboard held nothing to paste.
    bool pasteFromClipboard();
    // The "Set site value(s)" popup for the selection, placed at the current
    // cell; null when nothing is selected.
    wxWindow* openSetValuePopup(const vorn::String& initialText);
    // Opens the in-cell editor on a cell of a block (nothing for a read-only
    // object or a site that cannot be edited).
    void createEditor(BlockKind kind, const vorn::ModelIndex& index);
    wxWindow* editor() const { return m_editor.get(); }
    void closeEditor(bool commit);

    // ---- geometry, for the views and the tests ----
    // Runs a pending layout pass now.
    void layoutNow();
    // Draws the whole grid into dc, which covers the client area (what a
    // paint event shows).
    void render(wxDC& dc);
    wxRect cellRect(BlockKind kind, int row, int column) const;
    const meta_grid::LayoutResult& layout() const { return m_layout; }
    const meta_grid::BlockGeometry& geometry(BlockKind kind) const { return block(kind).geometry; }
    bool repaintNeeded() const { return m_repaintNeeded; }
    int paintCount() const { return m_paintCount; }
    AbstractMetaObjectModelProxy* proxy(BlockKind kind) const { return block(kind).proxy.get(); }
    wxSize DoGetBestClientSize() const override;
    // Showing subscribes the follow selector to the axis inputs and enables
    // an open trail dialog; hiding unsubscribes and disables it.
    bool Show(bool show = true) override;

    // The keyboard steps handed to the key dispatch (the grid delegates).
    KeyIncrements keyIncrements();
    // The record of the steps, which a view edits as its own.
    KeyIncrements& incrementsRecord() { return m_increments; }

    vorn::Signal<> cornerButtonActivated;
    vorn::Signal<> bestSizeChanged;
    // Any block's selection changed.
    vorn::Signal<> selectionChanged;

    // ---- IKbdDelegate ----
    bool extendSelection(int dx, int dy) override;
    bool moveSelection(int dx, int dy) override;
    bool stepToNextSite(int dx, int dy) override;
    bool copySelection(int dx, int dy) override;
    bool extendSelectionToEdge(int dx, int dy) override;
    bool moveSelectionToEdge(int dx, int dy) override;
    bool increment(int steps, int size, bool real) override;
    bool selectNone() override;
    bool startEditing(const vorn::String& initialText) override;
    bool escape() override;
    bool navigate(bool forward) override;

    // ---- IFollowEcuDelegate ----
    void followValue(const FollowUpdate& update) override;
    // ---- IEditorChangeNotify ----
    void editFinished(bool cancelled) override;
    // ---- IColourObserver (Panel) and IGradientObserver ----
    void colourChanged(vorn::IColourSource* source) override;
    void sourceReplaced(vorn::IColourSource* old, vorn::IColourSource* replacement) override;
    void gradientChanged(vorn::IGradientSource* source) override;
    void sourceReplaced(vorn::IGradientSource* old, vorn::IGradientSource* replacement) override;

private:
    struct Block {
        BlockKind kind = BlockKind::Cells;
        meta_grid::BlockGeometry geometry;
        vorn::RefCountedGuardedPtr<MetaObjectModelProxy> proxy;
        WeightedSelection selection;
        std::vector<vorn::SignalConnection> connections;
    };
    enum ColourSlot { kLock, kCursor, kCursorOutline, kAxisBackground, kAxisText, kAxisGauge, kLine, kSolid, kColourCount };

    Block& block(BlockKind kind) { return m_blocks[std::size_t(int(kind) + 1)]; }
    const Block& block(BlockKind kind) const { return m_blocks[std::size_t(int(kind) + 1)]; }
    Block& activeBlock() { return block(selectedBlock()); }
    bool hasXAxis() const { return block(BlockKind::XAxis).proxy && block(BlockKind::XAxis).geometry.columns > 0; }
    bool hasYAxis() const { return block(BlockKind::YAxis).proxy && block(BlockKind::YAxis).geometry.rows > 0; }
    void rebuildBlocks();
    void bindBlockModel(Block& b, IMetaObjectModel* source, uint32_t flags);
    void replaceSelection(Block& b, const vorn::ModelSelection& selection);
    void selectionEdited(Block& b);
    void markForRepaint();
    void requestLayout();
    void runLayout();
    void fitFont();
    void syncAxisScroll();
    wxFont gridFont(double points, bool bold) const;
    wxColour colour(ColourSlot slot) const;
    bool positionBoxShown() const;
    bool textContrastOn() const;
    vorn::String blockText(const Block& b, const vorn::ModelIndex& index, uint8_t* status) const;
    vorn::String longestText() const;
    vorn::String titleOf(int axis) const;
    // The block and cell under a window point, cells first.
    bool hitCell(const wxPoint& point, BlockKind& kind, vorn::ModelIndex& index, bool keepAnchorBlock) const;
    bool crossFrom(Block& b, int dx, int dy);
    void focusCornerButton();
    void setGridFocus();

    void onPaint(wxPaintEvent& event);
    void paintTitles(wxDC& dc);
    void paintBlock(wxDC& dc, Block& b);
    // The extent of a cell text in the cell font (bold or not), kept until
    // the font size changes.
    wxSize textExtent(wxDC& dc, const vorn::String& text, bool bold);
    void paintPositionBox(wxDC& dc);
    // The follow mode applied at the live site; true when the cells
    // selection changed.
    bool applyFollow();
    void onSize(wxSizeEvent& event);
    void onTick();
    // Listens to the animation timer until a tick finds nothing to do.
    void followTimer();
    void onKeyDown(wxKeyEvent& event);
    void onCharHook(wxKeyEvent& event);
    void onMouse(wxMouseEvent& event);
    void onLeftDown(wxMouseEvent& event);
    void onLeftUp(wxMouseEvent& event);
    void onMotion(wxMouseEvent& event);
    void onWheel(wxMouseEvent& event);
    void onCaptureLost(wxMouseCaptureLostEvent& event);
    void dragSelectTo(const wxPoint& point);
    void endDrags();

    std::array<Block, 3> m_blocks;
    vorn::GuardedPtr<IMetaObjectModel> m_model;
    vorn::SignalConnection m_modelConnection;
    // A tool's unapplied values shown in place of the values.
    vorn::SignalConnection m_overlayConnection;
    uint32_t m_orientation = 0;
    std::unique_ptr<AxisLookup> m_xLookup;
    std::unique_ptr<AxisLookup> m_yLookup;
    vorncom::Var m_liveX;
    vorncom::Var m_liveY;

    int m_textAlignment = 1;
    int m_textContrastMode = 0;
    int m_positionBoxMode = 0;
    int m_colourMode = 0;
    double m_fontSize = 9.0;
    double m_minimumFontSize = 7.0;
    double m_maximumFontSize = 0.0;
    bool m_autoFontSize = true;
    double m_fittedFontSize = 0.0;
    int m_minCellWidth = -1;
    int m_minCellHeight = -1;
    int m_maxCellWidth = -1;
    int m_maxCellHeight = -1;
    int m_decimalPlaces = -1;
    KeyIncrements m_increments;
    bool m_stretchAxes = true;

    std::array<vorn::SmartColour, kColourCount> m_colours;
    vorn::SmartGradient m_cellsGradient;
    vorn::SmartGradient m_axisGradient;
    double m_selectionTint = 0.75;
    wxFont m_titleFont;

    wxWeakRef<wxWindow> m_editor;
    BlockKind m_editBlock = BlockKind::Cells;
    vorn::ModelIndex m_editIndex;
    vorn::SignalConnection m_editCommit;
    bool m_closingEditor = false;

    // Mouse state.
    wxPoint m_downPoint;
    double m_downScrollX = 0.0;
    double m_downScrollY = 0.0;
    BlockKind m_anchorBlock = BlockKind::Cells;
    vorn::ModelIndex m_anchorIndex;
    vorn::ModelIndex m_lastHit;
    vorn::ModelSelection m_ctrlBase;
    bool m_ctrlDrag = false;
    bool m_captured = false;
    bool m_dragSelecting = false;
    bool m_dragHorizontalBar = false;
    bool m_dragVerticalBar = false;
    bool m_hoverHorizontalBar = false;
    bool m_hoverVerticalBar = false;
    bool m_hoverButton = false;
    bool m_pressButton = false;
    bool m_buttonFocused = false;
    uint64_t m_lastDragStep = 0;

    TrailHandler m_trailTracker;
    vorn::SignalConnection m_trailConnection;
    TrailWeights m_trails;
    std::unique_ptr<FollowEcuHandler> m_follower;
    bool m_valuesHidden = false;
    int m_paintStateChanges = 0;
    struct TextHash {
        std::size_t operator()(const vorn::String& text) const;
    };
    std::unordered_map<vorn::String, wxSize, TextHash> m_extents[2];
    double m_extentPoints = 0.0;
    // What a paint keeps per shown cell between its passes.
    struct CellPaint {
        vorn::ColourRgba text;
        vorn::ColourRgba mark;
        bool drawText = false;
        bool bold = false;
        bool cornerMark = false;
    };
    std::vector<CellPaint> m_cellPaints;
    vorn::gui::wx::RectangleBatch m_backgrounds;
    vorn::gui::wx::RectangleBatch m_outlines;
    int m_layoutPasses = 0;

    meta_grid::LayoutResult m_layout;
    int m_titleHeight = 0;
    vorn::String m_longestText;
    wxSize m_bestSize;
    bool m_repaintNeeded = true;
    bool m_layoutPending = false;
    bool m_fontFitNeeded = true;
    int m_paintCount = 0;
    vorn::SignalConnection m_tickConnection;
    vorn::RefCountedGuardedPtr<vorn::gui::wx::AnimTimer> m_timer;
};
