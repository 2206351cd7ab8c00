/*
 * Assembles a grid, an optional header, a sort proxy and push buttons from one set of flags and
 * connects them by signals. build stores the flags and the grid first, since the button helpers
 * and the signal handlers read those members. With a sort proxy, setModel puts the model
 * underneath it; adding and removing therefore work on root indexes, while moving uses the grid's
 * own rows. applyState serves both saving and loading, and stateSetting wraps it as a text
 * setting.
 */
#include "framework/gui/grids/GenericModelEditor.h"

#include "framework/core/ArchiveXml.h"
#include "framework/core/Model.h"
#include "framework/core/ModelProxySort.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/grids/HeaderView.h"

#include <wx/sizer.h>

namespace vorn::gui::wx {

namespace {

struct DefaultEditorIcons {
    Icon add, remove, up, down;
};

// One set for the process, made on first use. Constructors copy it, so a later change of the
// defaults does not reach editors that already exist.
DefaultEditorIcons& defaultEditorIcons() {
    static DefaultEditorIcons icons;
    return icons;
}

// The first header column that shows a sort, or -1.
int sortedHeaderColumn(HeaderViewGridAdapter* adapter) {
    if (!adapter || !adapter->header()) return -1;
    HeaderView* header = adapter->header();
    for (int column = 0; column < header->itemCount(); ++column)
        if (header->sortIndicator(column) != VornWxHeaderSortNone) return column;
    return -1;
}

}  // namespace

GenericModelEditor::GenericModelEditor() {
    const DefaultEditorIcons& icons = defaultEditorIcons();
    m_addIcon = icons.add;
    m_removeIcon = icons.remove;
    m_upIcon = icons.up;
    m_downIcon = icons.down;
}

GenericModelEditor::~GenericModelEditor() {
    // The grid may outlive the editor (its parent owns it): it must not keep
    // showing the proxy deleted here.
    m_connections.clear();
    // m_grid would still hold the old address after the grid is gone, so the guard is asked
    // instead. A grid that shows some other model by now keeps it.
    AbstractModelGrid* grid = m_gridGuard.get();
    if (grid && m_sortProxy && grid->model() == m_sortProxy.get()) grid->setModel(nullptr);
}

void GenericModelEditor::setDefaultAddRemoveIcons(const Icon& add, const Icon& remove) {
    defaultEditorIcons().add = add;
    defaultEditorIcons().remove = remove;
}

void GenericModelEditor::setDefaultUpDownIcons(const Icon& up, const Icon& down) {
    defaultEditorIcons().up = up;
    defaultEditorIcons().down = down;
}

void GenericModelEditor::setAddRemoveIcons(const Icon& add, const Icon& remove) {
    m_addIcon = add;
    m_removeIcon = remove;
}

void GenericModelEditor::setUpDownIcons(const Icon& up, const Icon& down) {
    m_upIcon = up;
    m_downIcon = down;
}

wxSizer* GenericModelEditor::createGrid(wxWindow* parent, int flags) {
    const long style = wxVSCROLL | wxHSCROLL | wxBORDER_THEME;
    AbstractModelGrid* grid = nullptr;
    // ShowAdd | ShowHeader gives a ModelGridAuto; adding StretchLastColumn gives a ModelGrid with
    // its stretch column set. ManualColumns alone leaves that column unset.
    if (!(flags & (StretchLastColumn | ManualColumns))) {
        grid = new ModelGridAuto(parent, style);
    } else {
        grid = new ModelGrid(parent, style);
        if (flags & StretchLastColumn) grid->setStretchColumn(-2);
    }
    return build(parent, grid, flags);
}

wxSizer* GenericModelEditor::build(wxWindow* parent, AbstractModelGrid* grid, int flags) {
    m_flags = flags;
    m_grid = grid;
    m_gridGuard = grid;
    m_connections.emplace_back(grid->selectionChanged.connect([this](ModelSelection&) {
        if (m_sortProxy) m_rememberedRootSelection = m_grid->rootSelection();
    }));
    grid->setShowToolTips(true);

    if (flags & ShowHeader) {
        m_header = grid->createHeaderView();
        if (flags & Sortable) {
            m_sortProxy = std::make_unique<ModelProxySort>();
            grid->setModel(m_sortProxy.get());
            HeaderView* header = m_header->header();
            header->setSortable(1);
            ModelProxySort* proxy = m_sortProxy.get();
            m_connections.emplace_back(
                header->sortRequested.connect([proxy](int column, ModelSortMode mode) { proxy->setSort(column, mode); }));
            m_connections.emplace_back(
                header->sortRequested.connect([grid](int, ModelSortMode) { grid->closeEditor(true); }));
            header->setSortIndicator(0, 0);
            // After a change in the proxy the grid's selection may stand for other root rows than
            // the user picked. If it differs from the one last recorded by the selectionChanged
            // handler it is cleared, so that Remove does not act on them.
            m_connections.emplace_back(proxy->dataChanged->connect([this](const ModelSelection&, const Model*) {
                if (m_gridGuard.get() && m_grid->rootSelection() != m_rememberedRootSelection) m_grid->clearSelection();
            }));
        }
    } else if (flags & Sortable) {
        m_sortProxy = std::make_unique<ModelProxySort>();
        grid->setModel(m_sortProxy.get());
        m_sortProxy->setSortColumn(0);
        m_sortProxy->setSortMode(SortAscending);
        m_sortProxy->notifyAllChanged();
    }

    // Both flags are about typed characters, so editing wins when both are set and the find
    // controller gets no grid.
    if (flags & EditOnType)
        grid->setEditTriggers(grid->editTriggers() | EditOnKeystroke);
    else if (flags & TypeToFind)
        m_findController.setGrid(grid->kbdFindGrid());

    if (flags & ShowAdd) {
        m_addButton = makeButton(parent, m_addIcon, tr("&Add"), tr("Add"));
        m_connections.emplace_back(m_addButton->clicked.connect([this] { onAdd(); }));
    }
    if (flags & ShowRemove) {
        m_removeButton = makeButton(parent, m_removeIcon, tr("&Remove"), tr("Remove"));
        m_connections.emplace_back(m_removeButton->clicked.connect([this] { onRemove(); }));
    }
    if (flags & ShowUp) {
        m_upButton = makeButton(parent, m_upIcon, tr("&Up"), tr("Up"));
        m_connections.emplace_back(m_upButton->clicked.connect([this] { onMoveUp(); }));
    }
    if (flags & ShowDown) {
        m_downButton = makeButton(parent, m_downIcon, tr("&Down"), tr("Down"));
        m_connections.emplace_back(m_downButton->clicked.connect([this] { onMoveDown(); }));
    }
    // The free buttons are the owner's to connect.
    if (flags & ShowExtra1)
        m_extraButton1 = m_extraIcon1.hasSource() ? new Button(parent, m_extraIcon1, wxString())
                                                  : new Button(parent, wxString("?"));
    if (flags & ShowExtra2)
        m_extraButton2 = m_extraIcon2.hasSource() ? new Button(parent, m_extraIcon2, wxString())
                                                  : new Button(parent, wxString("?"));

    // The direction must match the branch layoutButtons takes: vertical stacks a button row with
    // the grid, horizontal puts a button column after it.
    m_mainSizer = new wxBoxSizer((flags & (ButtonsBelow | ButtonsAbove)) ? wxVERTICAL : wxHORIZONTAL);
    m_mainSizer->Add(grid, 1, wxEXPAND, 0);
    // The gap is scaled in whole numbers: at 150 percent, 5 * 150 / 100 gives 7.
    if (m_addButton || m_removeButton || m_upButton || m_downButton || m_extraButton1 || m_extraButton2)
        layoutButtons(5 * dpiScalePercent(grid) / 100);

    // After the buttons exist, so that a sort re-enables or disables them.
    if (m_header && m_sortProxy)
        m_connections.emplace_back(
            m_header->header()->sortRequested.connect([this](int, ModelSortMode) { updateButtons(); }));
    updateButtons();
    return m_mainSizer;
}

// Without an icon the label is shown whatever the flags say; with one, the label needs
// LabelledIcons and the tool tip carries the name otherwise. Reads m_flags, so build must have
// stored them.
Button* GenericModelEditor::makeButton(wxWindow* parent, const Icon& icon, const wxString& label,
                                       const wxString& toolTip) {
    Button* button = nullptr;
    if (icon.hasSource())
        button = new Button(parent, icon, (m_flags & LabelledIcons) ? label : wxString());
    else
        button = new Button(parent, label);
    button->SetToolTip(toolTip);
    return button;
}

void GenericModelEditor::layoutButtons(int gap) {
    // The gap between buttons is the program-wide one; the gap to the grid
    // follows the grid's own scale.
    const int between = defaultSpacing();
    // The order here is the order on screen. Absent buttons are null and skipped along with their
    // spacer, so Add and Down alone give Add, spacer, Down.
    Button* buttons[] = {m_addButton, m_removeButton, m_upButton, m_downButton, m_extraButton1, m_extraButton2};
    auto addButtons = [&](wxBoxSizer* sizer) {
        bool first = true;
        for (Button* button : buttons) {
            if (!button) continue;
            if (!first) sizer->AddSpacer(between);
            sizer->Add(button, 0, wxEXPAND);
            first = false;
        }
    };
    if (m_flags & ButtonsBelow) {
        m_buttonSizer = new wxBoxSizer(wxHORIZONTAL);
        // The stretching spacer in front takes the spare width and pushes the buttons to the
        // right; ButtonsAbove adds it last, which keeps them on the left.
        m_buttonSizer->Add(0, 1, 1, wxEXPAND);
        addButtons(m_buttonSizer);
        m_mainSizer->AddSpacer(gap);
        m_mainSizer->Add(m_buttonSizer, 0, wxEXPAND);
    } else if (m_flags & ButtonsAbove) {
        m_buttonSizer = new wxBoxSizer(wxHORIZONTAL);
        addButtons(m_buttonSizer);
        m_buttonSizer->Add(0, 1, 1, wxEXPAND);
        // The grid is already in the sizer, so both go in at position 0 in reverse: the gap, then
        // the buttons, giving buttons, gap, grid.
        m_mainSizer->Insert(0, gap, gap);
        m_mainSizer->Insert(0, m_buttonSizer, 0, wxEXPAND);
    } else {
        m_buttonSizer = new wxBoxSizer(wxVERTICAL);
        addButtons(m_buttonSizer);
        m_mainSizer->AddSpacer(gap);
        m_mainSizer->Add(m_buttonSizer, 0, 0);
    }
}

// With a proxy the grid keeps showing that proxy and just its source changes, so the connections
// build made to the proxy still apply.
void GenericModelEditor::setModel(Model* model) {
    if (m_sortProxy)
        m_sortProxy->setSourceModel(model);
    else if (m_grid)
        m_grid->setModel(model);
}

void GenericModelEditor::setEditorFactory(ModelEditorFactory* factory) {
    if (m_grid) m_grid->setEditorFactory(factory);
}

ModelSelection GenericModelEditor::rootSelection() const { return m_grid ? m_grid->rootSelection() : ModelSelection(); }

// Goes through a proxy to the model underneath, the one that the indexes of rootSelection belong
// to.
Model* GenericModelEditor::rootModel() const {
    Model* model = m_grid ? m_grid->model() : nullptr;
    return model ? model->rootModel() : nullptr;
}

// Call this after changing one of the public switches. Up and Down have no switch of their own:
// they are disabled while a header column shows a sort, since the sort then decides where a row
// appears.
void GenericModelEditor::updateButtons() {
    bool upDown = buttonsEnabled;
    if (upDown && m_header && (m_upButton || m_downButton) && sortedHeaderColumn(m_header) >= 0) upDown = false;
    if (m_addButton) m_addButton->Enable(buttonsEnabled && addEnabled);
    if (m_removeButton) m_removeButton->Enable(buttonsEnabled && removeEnabled);
    if (m_upButton) m_upButton->Enable(upDown);
    if (m_downButton) m_downButton->Enable(upDown);
    if (m_extraButton1) m_extraButton1->Enable(buttonsEnabled && extra1Enabled);
    if (m_extraButton2) m_extraButton2->Enable(buttonsEnabled && extra2Enabled);
}

void GenericModelEditor::onAdd() {
    if (!m_grid) return;
    // The cell editor is closed first, even without AddInserts, so that it does not stay open on a
    // row that is about to shift.
    m_grid->closeEditor(true);
    if (!(m_flags & AddInserts)) return;
    Model* root = rootModel();
    if (!root) return;
    // Inserted before the first selected row, at the end without one.
    const ModelSelection selection = m_grid->rootSelection();
    const int row = selection.isEmpty() ? root->rowCount(vorn::rootIndex()) : selection.front().row();
    // An index with a negative row is treated like no selection: with 5 rows both insert at row 5,
    // the end.
    root->insertRow(row < 0 ? root->rowCount(vorn::rootIndex()) : row, vorn::rootIndex());
}

void GenericModelEditor::onRemove() {
    if (!m_grid) return;
    m_grid->closeEditor(true);
    if (!(m_flags & RemoveDeletes)) return;
    // Root model and root selection belong together: under a sort proxy the grid's own row numbers
    // may name other items.
    Model* root = rootModel();
    const ModelSelection selection = m_grid->rootSelection();
    if (root && !selection.isEmpty()) root->removeRows(selection);
}

void GenericModelEditor::onMoveUp() { move(-1); }

void GenericModelEditor::onMoveDown() { move(1); }

void GenericModelEditor::move(int direction) {
    if (!m_grid || (m_flags & NoMove)) return;
    m_grid->closeEditor(true);
    // Unlike add and remove, a move is meant in the rows as shown, so the grid's own model gets
    // the grid's own selection. The current cell then moves by the same step to follow the rows.
    Model* model = m_grid->model();
    if (!model) return;
    const ModelSelection selection = m_grid->selection();
    if (selection.isEmpty()) return;
    model->moveRowsBy(selection, direction);
    m_grid->moveCurrent(0, direction);
}

// ---- state ------------------------------------------------------------------------

void GenericModelEditor::applyState(Archive& archive) {
    if (!m_grid) return;
    if (!archive.isLoading()) m_taggedWidths.capture(*m_grid);
    archiveColumnWidths(archive, String(L"gridcols"), *m_grid);
    m_taggedWidths.archive(archive, String(L"tagged_gridcols"), *m_grid);
    if (!(m_flags & Sortable) || !m_header) return;
    if (!archive.isLoading()) {
        int column = sortedHeaderColumn(m_header);
        // No sort writes no attributes. A load then still has column at -1 and turns that into a
        // request for no sort.
        if (column < 0) return;
        int mode = m_header->header()->sortIndicator(column);
        archiveIntAttribute(archive, L"sortcol", column);
        archiveIntAttribute(archive, L"sortmode", mode);
        return;
    }
    int column = -1, mode = 0;
    archiveIntAttribute(archive, L"sortcol", column);
    archiveIntAttribute(archive, L"sortmode", mode);
    if (column < 0) {
        column = 0;
        mode = 0;
    }
    // A mode outside the known range leaves the sort as it is; the widths read above stay applied.
    if (mode < SortNone || mode > SortDescending) return;
    // The header ignores a request that changes nothing in its column, so
    // "no sort" is asked of the column that shows one.
    const int sorted = sortedHeaderColumn(m_header);
    // If column 2 shows a sort and the state asks for none, column becomes 2 and that sort is
    // removed.
    if (mode == SortNone && sorted >= 0) column = sorted;
    m_header->header()->setSortIndicator(column, mode);
}

// Both lambdas capture this, so the returned property must not be read or written once the editor
// is gone.
std::shared_ptr<SettingsProperty> GenericModelEditor::stateSetting(const String& key) {
    return std::make_shared<SettingsPropertyLambda>(
        key,
        [this]() -> Variant {
            try {
                ArchiveXml archive(Archive::Save);
                {
                    // The inner block ends the element before the text is taken from the archive.
                    ArchiveElement element(archive, L"ge");
                    if (element) applyState(archive);
                }
                String text;
                archive.toString(text, false);
                return Variant(text);
            } catch (const std::exception&) {
                return Variant(String());
            }
        },
        [this](const Variant& value) {
            try {
                ArchiveXml archive(Archive::Load);
                archive.fromString(value.toString());
                ArchiveElement element(archive, L"ge");
                if (!element) return;
                applyState(archive);
                if (m_grid) m_grid->relayout();
            } catch (const std::exception&) {
                // A text that does not read changes nothing further.
            }
        });
}

}  // namespace vorn::gui::wx
