#pragma once
// The older cell grid over a meta-object model, built on the framework's
// model grid: real scroll bars, hit testing, the single selection and the
// editor host come from there. The cells are drawn by MetaGridCellRenderer
// with the same colour rules as the custom-drawn grid (MetaGrid2); plain
// values are edited in a CellEdit.
//
// Axes are not drawn inside it: with the style bit "MetaGridStyleDisplayAxes"
// it makes an axis header window for each axis the object has, installed as
// the framework grid's column and row headers, so they are placed and
// scrolled with the cells. The grid of an axis header is itself a MetaGrid
// (kind 1), which shows no position box or trails unless they are switched
// on.
//
// The keyboard commands act on the grid of the family (the cells or a
// header's grid) that holds the selection, whichever of them has the focus;
// a single selected item that cannot move further crosses between the cells
// and the headers.
//
// Registered in the view registry as "MetaGrid". GUI thread only.

#include "app/base/tables/GridDelegates.h"
#include "app/base/tables/KeyDispatch.h"
#include "app/base/tables/MetaGridRules.h"
#include "app/base/tables/MetaObjectModelProxy.h"
#include "app/base/tables/WeightedSelection.h"
#include "app/gui/tables/MetaGridCellRenderer.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/SmartColour.h"
#include "framework/core/SmartGradient.h"
#include "framework/gui/grids/AbstractModelGrid.h"

#include <wx/weakref.h>

#include <array>
#include <functional>
#include <memory>

class AxisHeader;
class AxisLookup;
class FollowEcuHandler;
class IMetaObjectModel;

namespace vorn {
class Archive;
}

class MetaGrid : public vorn::gui::wx::AbstractModelGrid,
                 public IMetaGridCellSource,
                 public vorn::gui::wx::ModelEditorFactory,
                 public IFollowEcuDelegate,
                 public IEditorChangeNotify,
                 public vorn::IGradientObserver {
public:
    // kind 1: the grid of an axis header; any other value a grid of its own.
    // style: the MetaGridStyle bits.
    MetaGrid(wxWindow* parent, int kind = 0, int style = 0);
    ~MetaGrid() override;

    // ---- binding ----
    using AbstractModelGrid::setModel;
    void setModel(IMetaObjectModel* model);
    IMetaObjectModel* metaModel() const { return m_model.get(); }
    MetaObjectModelProxy* proxy() const { return m_proxy.get(); }
    // Bit 0 swap X and Y, bit 1 invert X, bit 2 invert Y.
    void setOrientation(uint32_t flags);
    uint32_t orientation() const { return m_orientation; }
    int style() const { return m_style; }
    void setStyle(int style);
    int kind() const { return m_kind; }
    bool isHeaderGrid() const { return m_kind == 1; }
    // The grid whose header this grid's window is (null for a grid of its
    // own).
    MetaGrid* headerOwner() const { return m_headerOwner; }
    void setHeaderOwner(MetaGrid* owner) { m_headerOwner = owner; }
    // "style", "orient", "model", then "yaxis" and "xaxis" (each "size" and,
    // with a header, "grid").
    void serialize(vorn::Archive& archive);

    // ---- configuration ----
    // 0 left, 1 centre, 2 right.
    void setTextAlignment(int alignment);
    int textAlignment() const { return m_textAlignment; }
    // 0 Default (the user's preference) .. 5 State and Gradient.
    void setColourMode(int mode);
    int colourModeSetting() const { return m_colourMode; }
    // 0 follows the preference (off in an axis header), 1 on, else off.
    void setTrailMode(int mode);
    int trailMode() const { return m_trailMode; }
    void setPositionBoxMode(int mode);
    int positionBoxMode() const { return m_positionBoxMode; }
    bool positionBoxShown() const;
    void setFontSize(double points);
    double fontSize() const { return m_fontSize; }
    void setMinimumFontSize(double points);
    double minimumFontSize() const { return m_minimumFontSize; }
    void setAutoFontSize(bool on);
    bool autoFontSize() const { return m_autoFontSize; }
    // -1: the object's own.
    void setDecimalPlaces(int places);
    int decimalPlaces() const { return m_decimalPlaces; }
    // -1: none.
    void setMinimumCellSize(int width, int height);
    void setMaximumCellSize(int width, int height);
    void setCellsGradient(const vorn::SmartGradient& gradient);
    void setAxisGradient(const vorn::SmartGradient& gradient);
    const vorn::SmartGradient& axisGradient() const { return m_axisGradient; }
    // The trail weight of a source site (column, row).
    using TrailWeights = std::function<double(int column, int row)>;
    void setTrailWeights(TrailWeights weights);
    void setValuesHidden(bool hidden);
    bool valuesHidden() const { return m_valuesHidden; }

    // ---- layout ----
    // Runs a pending layout pass now.
    void layoutNow();
    // The measured cell, without the grid line.
    wxSize cellSize() const { return m_cellSize; }
    int layoutPassCount() const { return m_layoutPasses; }
    wxSize DoGetBestSize() const override;

    // ---- axis headers ----
    AxisHeader* xHeader() const { return m_headers[0].get(); }
    AxisHeader* yHeader() const { return m_headers[1].get(); }
    // The X header's height and the Y header's width; -1 until known.
    int headerSize(int axis) const { return m_headerSizes[std::size_t(axis)]; }
    // A header's grid reports its selection: the others are cleared.
    void headerSelectionChanged(MetaGrid* headerGrid);
    // Clears the cells' selection and both headers'.
    void clearAllSelections();
    // The selection of the header grid changed (the owner listens).
    vorn::Signal<const vorn::ModelSelection&> headerSelection;

    // ---- IMetaGridCellSource ----
    vorn::ColourRgba solidBackground() const override;
    vorn::ColourRgba selectionColour() const override;
    vorn::ColourRgba lockColour() const override;
    int colourMode() const override;
    uint8_t cellState(int row, int column) const override;
    double selectionAmount(int row, int column) const override;
    bool trailsShown() const override;
    double trailValue(int row, int column) const override;
    vorn::ColourRgba stateColour(int state) const override;
    vorn::ColourRgba stateTextColour(int state) const override;
    void cellColours(vorn::gui::wx::GridCellRenderInfo& info) override;

    // ---- the framework grid ----
    vorn::String cellText(int row, int column) override;
    void drawCell(vorn::gui::wx::GridCellRenderInfo& info) override;
    void onModelReset() override;

    // ---- ModelEditorFactory ----
    bool editsRootModel() const override { return false; }
    wxWindow* createEditor(wxWindow* parent, vorn::Model& model, const vorn::ModelIndex& index,
                           const vorn::gui::wx::ModelEditorStyle& style, vorn::ModelEditorHost* host) override;
    void commit(wxWindow* editor, vorn::Model& model, const vorn::ModelIndex& index,
                const vorn::gui::wx::ModelEditorStyle& style, vorn::ModelEditorHost* host) override;

    // ---- IFollowEcuDelegate / IEditorChangeNotify / IGradientObserver ----
    void followValue(const FollowUpdate& update) override;
    void editFinished(bool cancelled) override;
    void colourChanged(vorn::IColourSource* source) override;
    void sourceReplaced(vorn::IColourSource* old, vorn::IColourSource* replacement) override;
    void gradientChanged(vorn::IGradientSource* source) override;
    void sourceReplaced(vorn::IGradientSource* old, vorn::IGradientSource* replacement) override;

    bool Show(bool show = true) override;
    FollowEcuHandler* follower() const { return m_follower.get(); }

    // ---- keyboard and selection commands ----
    // The small and large steps of the increment keys.
    void setIncrementFactors(double small, double large);
    KeyIncrements keyIncrements();
    KeyIncrements& incrementsRecord() { return m_increments; }
    // The grid of the family that holds the selection: the X header's grid,
    // else the Y header's, else the cells (the owner's own grid).
    MetaGrid* selectedGrid();
    // This grid's selection with the weights the edits take.
    WeightedSelection weightedSelection();
    void selectAll();
    // The row (column) of the current cell, else of the first selected
    // Y-axis (X-axis) entry, becomes the cells selection; the current cell is
    // kept.
    void selectRow();
    void selectColumn();
    // Over the selection of the grid that holds it, one undo step: 0 both
    // ways, 1 along its rows, 2 along its columns (as the grid shows them).
    bool interpolate(int type);
    // False when nothing was copied.
    bool copySelectionToClipboard();
    // One undoable edit; false when the clipboard held nothing to paste.
    bool pasteFromClipboard();
    // The "Set site value(s)" popup for the selection, placed at the
    // selected cells; null when nothing is selected.
    wxWindow* openSetValuePopup(const vorn::String& initialText);

    // The keyboard commands. The framework grid has an extendSelection of
    // its own, so they come through a delegate object of the grid.
    class KeyDelegate : public IKbdDelegate {
    public:
        explicit KeyDelegate(MetaGrid& grid) : m_grid(grid) {}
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

    private:
        MetaGrid& m_grid;
    };
    IKbdDelegate& keyDelegate() { return m_keyDelegate; }

    // ---- the framework grid ----
    void onKeyDown(wxKeyEvent& event) override;

private:
    enum ColourSlot { kLock, kCursor, kCursorOutline, kAxisBackground, kAxisText, kAxisGauge, kLine, kSolid, kColourCount };

    void rebind();
    // The owner's grid (this one unless this is a header's grid).
    MetaGrid* familyOwner() { return m_headerOwner ? m_headerOwner : this; }
    // The grid of the X (0) or Y (1) header, or null.
    MetaGrid* headerGrid(int axis) const;
    meta_grid::BlockKind blockKind() const;
    // Sets the selection from a keyboard command and scrolls its current
    // item into view.
    void applyKeySelection(const vorn::ModelSelection& selection);
    // A single selected item that cannot move further goes to the
    // neighbouring grid of the family; false when there is none.
    bool crossFrom(int dx, int dy);
    void updateHeaders();
    void applyHeaderStyle();
    void requestLayout();
    void runLayout();
    wxFont cellFont() const;
    vorn::ModelIndex sourceIndex(int row, int column) const;

    int m_kind = 0;
    int m_style = 0;
    MetaGrid* m_headerOwner = nullptr;
    vorn::GuardedPtr<IMetaObjectModel> m_model;
    vorn::SignalConnection m_modelConnection;
    vorn::RefCountedGuardedPtr<MetaObjectModelProxy> m_proxy;
    uint32_t m_orientation = 0;
    std::unique_ptr<AxisLookup> m_lookups[2];
    // Live values of the axis inputs, heard while the grid is shown.
    std::unique_ptr<FollowEcuHandler> m_follower;

    int m_textAlignment = 1;
    int m_colourMode = 0;
    int m_trailMode = 0;
    int m_positionBoxMode = 0;
    double m_fontSize = 9.0;
    double m_minimumFontSize = 7.0;
    bool m_autoFontSize = true;
    int m_decimalPlaces = -1;
    int m_minCellWidth = -1;
    int m_minCellHeight = -1;
    int m_maxCellWidth = -1;
    int m_maxCellHeight = -1;
    TrailWeights m_trails;
    bool m_valuesHidden = false;
    double m_selectionTint = 0.75;

    std::array<vorn::SmartColour, kColourCount> m_colours;
    vorn::SmartGradient m_cellsGradient;
    vorn::SmartGradient m_axisGradient;

    std::array<vorn::RefCountedGuardedPtr<AxisHeader>, 2> m_headers;
    std::array<int, 2> m_headerSizes{{-1, -1}};
    std::vector<vorn::SignalConnection> m_headerConnections;
    vorn::SignalConnection m_selectionConnection;

    wxSize m_cellSize{30, 16};
    bool m_layoutPending = false;
    int m_layoutPasses = 0;
    bool m_clearingHeaders = false;
    KeyIncrements m_increments;
    KeyDelegate m_keyDelegate{*this};
};
