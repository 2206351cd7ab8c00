/*
 * Runs a name and value tree grid as a property sheet and shows the selected property's text below
 * it. Models are stacked: the property model at the root, the tree proxy over it and, while a
 * filter is set, the hide proxy on top, so a shown row is mapped to the root before a property is
 * looked up. Keys reach the sheet from two sides: the cells' own handler, and an application
 * listener that is installed while a focused editor is open. The panel refits its description on a
 * new selection or a new width, and stores category folds by name for restoring after a rebuild.
 */
#include "framework/gui/grids/PropertyGrid.h"

#include "framework/core/Model.h"
#include "framework/core/ModelSelection.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/SmartColourProperty.h"
#include "framework/gui/colour/GradientPicker.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/shell/App.h"
#include "framework/gui/shell/Splitter.h"

#include <wx/richtext/richtextctrl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/weakref.h>
#include <wx/wupdlock.h>

#include <algorithm>
#include <cmath>

namespace vorn::gui::wx {

// ---- grid ---------------------------------------------------------------------------------

PropertyGrid::PropertyGrid(wxWindow* parent, long style)
    : TreeGrid(parent, style), m_hideProxy(std::make_unique<ModelProxyHide>()) {
    setEllipsize(true);
    setStretchColumn(1);
    setColumnCount(2);
    columnAxis()->setResizable(0, true);
    // The names start 160 pixels wide at 100 % scale, so 240 at 150 %. The width is also kept in
    // the member as the one to return to after a narrow layout.
    m_namesWidth = float(160 * dpiScalePercent(this) / 100);
    setColWidth(0, m_namesWidth);
    columnAxis()->setLineWidth(1);
    rowAxis()->setLineWidth(1);
    applyRendererRowHeight();
    setSelectionUnit(1);
    setCloseEditorOnFocusLoss(true);
    setDeleteKeyEnabled(false);
    setEditTriggers(EditOnClick | EditOnEnter);
    // The proxy calls back into this grid, so the callback is good only while the grid lives; the
    // destructor takes the proxy out of use first.
    m_hideProxy->hideFilter = [this](Model* source, int row) { return hidesRow(source, row); };

    Bind(wxEVT_NAVIGATION_KEY, &PropertyGrid::onNavigationKey, this);
    // The key listener queues this signal instead of committing directly, so the commit runs after
    // the key has been delivered to the editor.
    editCommitRequested.connect(this, &PropertyGrid::commitEditAndFocus);
    viewport()->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        selectFirstRowIfNone();
    });
}

PropertyGrid::~PropertyGrid() {
    // The listener is registered with a raw pointer to this grid and has to go with it. The proxy
    // is a member and dies before the base class does, so the base must let go of it here.
    listen(false);
    setViewModel(nullptr);
    m_hideProxy->setSourceModel(nullptr);
}

// Narrows the names before the base stretches the value column into what is left. With 160 wanted
// and a client width of 200, the names get 120 (60 %); at 400 wide the limit is 240 and they are
// back at 160. At least one pixel is kept.
void PropertyGrid::stretchColumnToFit(int column) {
    const int client = viewport() ? viewport()->GetClientSize().x : 0;
    if (column == 1 && columnCount() == 2 && client > 0 && m_namesWidth > 0.0f) {
        const float names = std::max(1.0f, std::min(m_namesWidth, std::floor(float(client) * kNamesShareAtMost)));
        // Differences up to half a pixel count as equal, so a layout that already fits does not
        // resize the column again.
        if (std::fabs(columnAxis()->size(0) - names) > 0.5f) {
            m_fittingNames = true;
            setColWidth(0, names);
            m_fittingNames = false;
        }
    }
    TreeGrid::stretchColumnToFit(column);
}

void PropertyGrid::onColumnResize(int column) {
    // A width the user or the code gives the names is theirs; the fitting's
    // own is not.
    if (column == 0 && !m_fittingNames) m_namesWidth = columnAxis()->size(0);
    TreeGrid::onColumnResize(column);
}

void PropertyGrid::setModel(Model* source) {
    TreeGrid::setModel(source);
    // The cast gives null for a null model or one of another kind, which also drops the factory of
    // the model before it.
    setEditorFactory(dynamic_cast<PropertyModel*>(source));
}

void PropertyGrid::setFilter(void* context, FilterFunction function) {
    m_filterContext = function ? context : nullptr;
    m_filterFunction = function;
    if (!function) {
        // The view lets go of the proxy before the proxy loses its source; installing a filter
        // goes the other way and fills the proxy before it is shown.
        setViewModel(nullptr);
        m_hideProxy->setSourceModel(nullptr);
        return;
    }
    m_hideProxy->setSourceModel(&tree());
    m_hideProxy->setHidingEnabled(true);
    setViewModel(m_hideProxy.get());
}

// The answer is the reverse of the filter's: the filter says whether to show, this says whether to
// hide. Without a filter or a source model, or when the row maps to no root index, the row stays
// visible.
bool PropertyGrid::hidesRow(Model* source, int row) {
    if (!m_filterFunction || !source || !tree().sourceModel()) return false;
    // The row is one of the tree proxy's; the filter wants the property
    // model's index.
    const ModelIndex index = source->mapToRoot(source->index(row, 0, vorn::rootIndex()));
    if (index.isInvalid()) return false;
    return !m_filterFunction(m_filterContext, index);
}

wxWindow* PropertyGrid::beginEdit(int row, int, int how) {
    wxWindow* editor = TreeGrid::beginEdit(row, 1, how);
    // With how at 0 the editor opens without taking the focus, and the key listener is not
    // installed for it.
    if (editor && how != 0) {
        editor->SetFocus();
        listen(true);
    }
    return editor;
}

void PropertyGrid::closeEditorWindow(wxWindow*& editor, int action) {
    // Listening ends before the base takes the editor down, so no key is handled for an editor
    // that is on its way out.
    listen(false);
    TreeGrid::closeEditorWindow(editor, action);
}

void PropertyGrid::listen(bool on) {
    // Repeated calls with the same state do nothing, which keeps one registration at most. Without
    // an application object the flag stays as it was, so it tells what is really registered.
    if (on == m_listening) return;
    App* app = App::instancePointer();
    if (!app) return;
    m_listening = on;
    if (on)
        app->addListener({this, &PropertyGrid::editorKeyListener});
    else
        app->removeListener({this, &PropertyGrid::editorKeyListener});
}

// Sees key presses before the focused control does. Returning 1 uses the key up, -1 lets it travel
// on to the editor.
int PropertyGrid::editorKeyListener(void* context, wxEvent& event) {
    auto* grid = static_cast<PropertyGrid*>(context);
    if (event.GetEventType() != wxEVT_KEY_DOWN) return -1;
    wxWindow* open = grid->editor();
    if (!open) return -1;
    bool inside = false;
    // An editor can be made of several windows, so the focus may sit in a child of it: the walk
    // goes up the parents until it meets the editor. It ends at a top-level window, so keys typed
    // in a dialog opened from the editor are not taken.
    for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent()) {
        if (w == open) {
            inside = true;
            break;
        }
        if (w->IsTopLevel()) break;
    }
    if (!inside) return -1;
    switch (static_cast<wxKeyEvent&>(event).GetKeyCode()) {
        case WXK_PAGEUP:
            // The step can end with the grid destroyed, so nothing of the grid is touched after
            // it.
            grid->stepAndEdit(-1);
            return 1;
        case WXK_PAGEDOWN:
            grid->stepAndEdit(1);
            return 1;
        case WXK_RETURN:
            // The editor sees the key first (it may commit its text on it).
            if (App* app = App::instancePointer()) app->callAfter(grid->editCommitRequested);
            return -1;
        default:
            return -1;
    }
}

void PropertyGrid::stepAndEdit(int dy) {
    // Moving the current cell may close an editor and commit its value, and what that sets off can
    // destroy the grid; the guard turns null then.
    GuardedPtr<AbstractGrid> self(this);
    moveCurrent(0, dy);
    if (!self.get()) return;
    // The focus goes to the cells first, so it is in a sensible place even if the new row opens no
    // editor.
    focusCells();
    beginEditCurrent(1);
}

void PropertyGrid::commitEditAndFocus() {
    GuardedPtr<AbstractGrid> self(this);
    // Taken before closing, because the grid no longer names the editor afterwards. The weak
    // reference is null if the window was destroyed at once.
    wxWeakRef<wxWindow> closed(editor());
    closeEditor(true);
    if (!self.get()) return;
    // The closed editor goes later and may still hold GTK's focus, which
    // would then go nowhere: it is hidden first.
    if (wxWindow* old = closed.get()) old->Hide();
    focusCells();
}

void PropertyGrid::focusCells() {
    // The panel's own SetFocus would hand the focus back to the child that
    // had it last: the editor that is about to go.
    if (viewport()) viewport()->SetFocus();
}

// Handles the sheet's keys while the cells have the focus; the listener does Page Up and Page Down
// for an open editor.
void PropertyGrid::onKeyDown(wxKeyEvent& event) {
    switch (event.GetKeyCode()) {
        case WXK_PAGEUP:
            stepAndEdit(-1);
            return;
        case WXK_PAGEDOWN:
            stepAndEdit(1);
            return;
        case WXK_TAB:
            // The base sends Tab to the parent's navigation: the sheet's
            // own Tab rules come first.
            if (event.GetModifiers() == wxMOD_NONE || event.GetModifiers() == wxMOD_SHIFT) {
                if (handleTab(event.GetModifiers() == wxMOD_NONE)) return;
            }
            break;
        default:
            break;
    }
    TreeGrid::onKeyDown(event);
}

// Tab opens the editor, and a second Tab finds it open and moves on to the next control. Shift+Tab
// closes an open editor first and leaves the grid on the next press.
bool PropertyGrid::handleTab(bool forward) {
    if (forward && !editor()) {
        beginEditCurrent(1);
        // A row that opens no editor reports the key as unused, so Tab does not get stuck on it.
        return editor() != nullptr;
    }
    if (!forward && editor()) {
        closeEditor(true);
        return true;
    }
    return false;
}

void PropertyGrid::onNavigationKey(wxNavigationKeyEvent& event) {
    if (event.IsFromTab() && handleTab(event.GetDirection())) return;
    event.Skip();
}

void PropertyGrid::selectFirstRowIfNone() {
    // A selection that is already there is kept, so coming back to the grid does not lose the
    // user's place.
    if (!model() || !selection().isEmpty() || rowCount() <= 0) return;
    setSelection(ModelSelection(ModelIndex(0, -1)));
}

void PropertyGrid::SetFocusFromKbd() {
    selectFirstRowIfNone();
    TreeGrid::SetFocusFromKbd();
}

namespace {

// What a property draws its cell with: the grid's own renderer.
class PropertyCellPainter : public vorn::IGridCellRenderer {
public:
    // Holds only a reference: a painter is made for one cell and must not outlive the renderer.
    explicit PropertyCellPainter(gui::wx::IGridCellRenderer& renderer) : m_renderer(renderer) {}
    void renderDefault(vorn::GridCellRenderInfo& cell) override { m_renderer.render(cell.grid); }

private:
    gui::wx::IGridCellRenderer& m_renderer;
};

// The cell's background in the grid's colours, and a box inside it.
wxRect swatchRect(gui::wx::IGridCellRenderer& renderer, GridCellRenderInfo& info) {
    renderer.prepare(info);
    renderer.renderSteps(info, kStepDeflate | kStepBackground);
    wxRect box = info.cellRect;
    // The margin grows with the row but is at least 2 pixels: 4 in a cell 24 high, 2 in one 10
    // high.
    box.Deflate(std::max(2, info.cellRect.height / 6));
    return box;
}

void drawColourSwatch(gui::wx::IGridCellRenderer& renderer, GridCellRenderInfo& info, const SmartColour& colour) {
    const wxRect box = swatchRect(renderer, info);
    wxDC& dc = *info.dc;
    dc.SetPen(wxPen(*wxBLACK, 1));
    // An unset colour fills nothing, so the cell's background, selected or not, shows through
    // behind the cross.
    dc.SetBrush(colour.isSet() ? wxBrush(toWxColour(colour)) : *wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(box);
    if (!colour.isSet()) {
        // No colour at all: a crossed box.
        dc.DrawLine(box.GetTopLeft(), box.GetBottomRight());
        dc.DrawLine(box.GetBottomLeft(), box.GetTopRight());
    }
}

}  // namespace

Property* PropertyGrid::propertyOfRow(int row) {
    Model* shown = model();
    if (!shown) return nullptr;
    // The shown model may be a stack of proxies, so both the property model and the index are
    // taken from the root. A row of any other kind of model has no property.
    auto* properties = dynamic_cast<PropertyModel*>(shown->rootModel());
    if (!properties) return nullptr;
    const ModelIndex root = shown->mapToRoot(index(row, 1));
    return root.isInvalid() ? nullptr : properties->propertyAt(root);
}

void PropertyGrid::drawCell(GridCellRenderInfo& info) {
    // Names and category rows keep the base's drawing; only a real property's value cell goes
    // further.
    Property* property = info.column == 1 ? propertyOfRow(info.row) : nullptr;
    if (!property || property->isCategory()) {
        TreeGrid::drawCell(info);
        return;
    }
    // Colours and gradients show what they are, the master's while they
    // inherit, not the reference their text names.
    if (auto* colour = dynamic_cast<SmartColourProperty*>(property)) {
        drawColourSwatch(*defaultRenderer(), info, colour->value());
        return;
    }
    if (auto* gradient = dynamic_cast<SmartGradientProperty*>(property)) {
        drawGradientSwatch(*info.dc, swatchRect(*defaultRenderer(), info), gradient->value());
        return;
    }
    // The property decides how its cell looks and can call back through the painter for the grid's
    // normal drawing. Both objects refer to this call's data and are valid only during it.
    PropertyCellPainter painter(*defaultRenderer());
    vorn::GridCellRenderInfo cell{info};
    property->renderCell(painter, cell);
}

void PropertyGrid::fillIndent(GridCellRenderInfo& info, const wxRect& rect) {
    TreeGrid::fillIndent(info, rect);
    wxDC& dc = *info.dc;
    // The gutter is as wide as the row is high, so it follows the font and the scale: a row of 24
    // pixels gets a square of 24.
    const int side = info.cellRect.height;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(toWxColour(m_lineColour)));
    dc.DrawRectangle(rect.x, info.cellRect.y, side, side);
}

// ---- panel --------------------------------------------------------------------------------

namespace {
// The description area's least height: a name, its identifier and a line.
constexpr int kDescriptionHeight = 80;
}  // namespace

PropertyGridPanel::PropertyGridPanel(wxWindow* parent, long style)
    : Panel(parent, adjustBorderForTheme(style | wxTAB_TRAVERSAL)) {
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
    m_splitter = new Splitter(this);
    m_grid = new PropertyGrid(m_splitter, wxVSCROLL | wxHSCROLL);
    m_description = new RichTextEdit(m_splitter, wxString(),
                                     wxVSCROLL | wxBORDER_NONE | wxTE_MULTILINE | wxTE_READONLY);
    m_description->SetBackgroundColour(themeColour(App::isDarkTheme() ? 15 : 22));
    m_grid->selectionChanged.connect([this](ModelSelection&) { updateDescription(); }, this);
    m_grid->expandedChanged->connect(
        [this](const ModelIndex& index, bool expanded) { onExpandedChanged(index, expanded); }, this);
    m_grid->setShowToolTips(true);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_splitter, 1, wxEXPAND);
    SetSizer(sizer);
    m_splitter->split(m_grid, m_description, 0);
    // The -1 leaves the upper pane's size open, so the grid takes whatever the description does
    // not.
    m_splitter->setSashPosition(-1, kDescriptionHeight);
    // A new width wraps the text anew.
    m_description->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        // Fitting changes the height and so brings another size event. Reacting to the width alone
        // keeps that from going round in circles.
        if (event.GetSize().x == m_descriptionWidth) return;
        m_descriptionWidth = event.GetSize().x;
        // The fit moves the sash, which resizes this very window, so it waits until the size event
        // is done. The panel may be gone by then.
        CallAfter([guard = wxWeakRef<PropertyGridPanel>(this)] {
            if (guard) guard->fitDescription();
        });
    });
}

void PropertyGridPanel::fitDescription() {
    if (!m_description || !m_splitter || m_description->GetClientSize().x <= 0) return;
    // The text is laid out at the present width first, since the cached height read below comes
    // from the last layout.
    m_description->LayoutContent();
    const int frame = m_description->GetSize().y - m_description->GetClientSize().y;
    const int text = m_description->IsEmpty() ? 0 : m_description->GetBuffer().GetCachedSize().y;
    const int total = m_splitter->GetClientSize().y;
    // With a splitter 600 high, a text needing 400 gets 300, half of it. With only 100 to share
    // the area still gets its 80, more than half.
    int wanted = std::min(std::max(kDescriptionHeight, text + frame), std::max(kDescriptionHeight, total / 2));
    // Growing, the area stops above the selected row: a click's row stays
    // whole where it was, under the pointer, and takes the keys that follow
    // the click, instead of being covered or scrolled away.
    const int shown = m_description->GetSize().y;
    const int row = m_grid->currentRow();
    wxWindow* viewport = m_grid->viewport();
    if (wanted > shown && row >= 0 && viewport) {
        const wxRect cell = m_grid->clientCellRect(row, 0);
        const int splitterTop = m_splitter->GetScreenPosition().y;
        const int rowBottom = viewport->GetScreenPosition().y - splitterTop + cell.GetBottom() + 1;
        // What lies below the rows in the grid (a scroll bar, a border) and
        // the sash between the two stay too.
        const int gridRect = m_grid->GetScreenRect().GetBottom() + 1 - splitterTop;
        const int belowRows = gridRect - (viewport->GetScreenRect().GetBottom() + 1 - splitterTop);
        const int sash = std::max(0, total - gridRect - shown);
        // Rows scrolled out of view set no limit. For a total of 600, a row ending at 400, nothing
        // below the rows and a sash of 5, the area may grow to 195. A row too low for any growth
        // leaves the area at its present height; it does not shrink it.
        if (cell.GetBottom() >= 0 && cell.y < viewport->GetClientSize().y)
            wanted = std::min(wanted, std::max(shown, total - rowBottom - belowRows - sash));
    }
    int first = 0, second = 0;
    m_splitter->getSashPosition(&first, &second);
    // Setting the same position again would only cause another layout.
    if (first == -1 && second == wanted) return;
    m_splitter->setSashPosition(-1, wanted);
}

void PropertyGridPanel::SetFocusFromKbd() {
    if (m_grid)
        m_grid->SetFocusFromKbd();
    else
        Panel::SetFocusFromKbd();
}

void PropertyGridPanel::updateDescription() {
    const ModelSelection selection = m_grid->selection();
    const ModelIndex view = selection.isEmpty() ? ModelIndex() : selection.front();
    Model* shown = m_grid->model();
    Model* source = m_grid->tree().sourceModel();
    ModelIndex index;
    if (shown && source && !view.isInvalid())
        index = shown->mapToRoot(shown->index(view.row(), 0, vorn::rootIndex()));
    if (index.isInvalid() || !source) {
        m_description->Clear();
        m_description->SetToolTip(wxString());
        return;
    }
    // Clearing, writing and styling are drawn as one change, without a flash of empty or unstyled
    // text.
    wxWindowUpdateLocker freeze(m_description);
    const wxString name = source->text(index, DisplayRole);
    const wxString id = source->text(index, UserTextRole);
    const wxString description = source->text(index, DescriptionRole);
    m_description->SetToolTip(id + "\n\n" + description);
    m_description->Clear();
    m_description->WriteText(name + "\n" + id + "\n" + "\n" + description);
    // The positions count characters of the text just written, with one for the line break: a name
    // of 4 and an identifier of 3 give 4, 5 and 8.
    const long nameEnd = long(name.length());
    const long idStart = nameEnd + 1;
    const long idEnd = idStart + long(id.length());
    wxFont bold = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    bold.SetWeight(wxFONTWEIGHT_BOLD);
    wxFont small = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    small.SetPointSize(7);
    m_description->SetStyle(wxRichTextRange(0, nameEnd), wxRichTextAttr(wxTextAttr(wxNullColour, wxNullColour, bold)));
    m_description->SetStyle(wxRichTextRange(idStart, idEnd), wxRichTextAttr(wxTextAttr(wxNullColour, wxNullColour, small)));
    // A new text does not change the width, so the size handler would not refit the area.
    fitDescription();
}

void PropertyGridPanel::onExpandedChanged(const ModelIndex& index, bool expanded) {
    Model* source = m_grid->tree().sourceModel();
    if (!source || index.isInvalid() || index.column() > 0) return;
    if (!source->parent(index).isInvalid()) return;  // only categories (top level)
    const String name = source->text(source->index(index.row(), 0, vorn::rootIndex()), DisplayRole);
    // Keyed by the shown name because indexes do not survive a rebuild. Categories with the same
    // name therefore share one state.
    m_expandedByName[name] = expanded;
}

void PropertyGridPanel::restoreExpansion() {
    Model* source = m_grid->tree().sourceModel();
    if (!source) return;
    const int rows = source->rowCount(vorn::rootIndex());
    for (int r = 0; r < rows; ++r) {
        const ModelIndex index = source->index(r, 0, vorn::rootIndex());
        const auto found = m_expandedByName.find(source->text(index, DisplayRole));
        // A category not in the map keeps the state the rebuild gave it. Entries are not removed,
        // so a category that disappears and later returns gets its old fold back.
        if (found != m_expandedByName.end()) m_grid->setRootExpanded(index, found->second);
    }
}

}  // namespace vorn::gui::wx
