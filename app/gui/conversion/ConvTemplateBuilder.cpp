/*
 * Lets the user build a conversion template, which says for each item of a To definition where its
 * value comes from: a number, per-site values, or a From item taken raw, scaled or through a
 * function. The panel keeps one template document as the authority. Picking both definitions
 * creates it, refreshLists copies its items into two sorted lists, and each assignment command
 * writes to the document and then rebuilds the lists with the selections put back. Document
 * indexes, not grid rows, pass between these steps. Before a document is replaced or dropped,
 * querySaveChanges has to agree, and it empties the document when it does. The frame adds the
 * toolbar, the window title and the stored window layout.
 */
#include "app/gui/conversion/ConvTemplateBuilder.h"

#include "app/base/conversion/ConversionTemplates.h"
#include "app/base/core/AutomationBoxes.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/conversion/ConvTemplateGridDialog.h"
#include "app/gui/install/InstalledEcuPicker.h"
#include "app/gui/install/PickConversionDialog.h"
#include "app/gui/layouts/FileBrowserToolBar.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Var.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/DefinitionIdentity.h"
#include "framework/core/Exception.h"
#include "framework/core/Files.h"
#include "framework/core/KeyboardFind.h"
#include "framework/core/ModelIndex.h"
#include "framework/core/ModelSelection.h"
#include "framework/core/Paths.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/ActionHandler.h"
#include "framework/gui/controls/AuiToolBar.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/grids/GridHeader.h"
#include "framework/gui/grids/HeaderView.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/HelpIds.h"
#include "framework/gui/shell/MessageBox.h"
#include "framework/gui/shell/Splitter.h"

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/utils.h>

#include <string>
#include <utility>
#include <vector>

namespace gw = vorn::gui::wx;
using qvcore::ConvTemplate;
using vorn::String;
using vorn::tr;

namespace vorncom {

namespace {

// Open and save share this key, so a folder chosen in one dialog is where the other can start.
const String kLastFolderKind(L"conv");
const char* const kWildcard = "Conversion Templates (*.cvt)|*.cvt";
// The automation file options (see automationFileOptions).
constexpr uint32_t kOverwriteSilent = 2;
// These are separate bits of one options value, tested with & in querySaveChanges, so several can
// be set together.
constexpr uint32_t kSaveModifiedDiscard = 4;
constexpr uint32_t kSaveModifiedPrompt = 8;

// The topic is registered first because the window is given the id that the registration returns.
void attachHelp(wxWindow* window, const char* topic) {
    vorn::AssignHelpId(vorn::HelpIds::instance().ensure(topic), window);
}

// Gives an empty string when the setting cannot be read. Callers treat that as no folder known and
// carry on with their next fallback.
String lastFolder() {
    try {
        return appSettings().user.getLastFolder(kLastFolderKind);
    } catch (const vorn::Exception&) {
        return String();
    }
}

// An empty folder is ignored, so a dialog that reports none does not wipe out the one remembered
// earlier. The setting is written out at once, not at exit.
void rememberFolder(const String& folder) {
    if (folder.empty()) return;
    UserSettings& user = appSettings().user;
    try {
        user.setLastFolder(kLastFolderKind, folder);
        user.save();
    } catch (const vorn::Exception&) {
        // The folder is a convenience; the command goes on.
    }
}

// The definition installed for a template side's identity, as the wizard's
// template conversion finds it.
ConvTemplate::DefinitionSource templateDefinitions() {
    // The lookup is captured by copy, so the returned function stays usable after this one returns
    // and can be kept by the document for as long as it lives.
    const auto installed = qvcore::installedDefinitions();
    return [installed](const EcuIdentity& identity) { return installed(identity); };
}

}  // namespace

ConvTemplateItemTraits::ConvTemplateItemTraits() {
    // The column has no title here because both lists use these traits; the panel sets the To and
    // From titles afterwards.
    auto& column = addColumn(String());
    column.displayTextFunction = [](const ConvTemplateItem& item) { return item.name; };
    column.flagsFunction = [](const ConvTemplateItem&) { return uint32_t(vorn::ItemSelectable | vorn::ItemEnabled); };
    // Tints the rows marked as assigned. In the To list that mark means the item has an
    // assignment, in the From list that some To item draws on it; refreshLists sets both.
    column.roleColours[vorn::BackgroundColourRole] = [](const ConvTemplateItem& item, uint32_t& out) {
        // Returning false leaves the output untouched, which tells the caller that this row has no
        // colour of its own.
        if (!item.assigned) return false;
        out = vorn::packRgba(gw::toRgba(gw::blendColours(gw::themeColour(5), *wxGREEN, 0.2)));
        return true;
    };
}

// ---- the panel ------------------------------------------------------------------------------

ConvTemplateBuilderPanel::ConvTemplateBuilderPanel(wxWindow* parent)
    : gw::Panel(parent, wxT("ConvTemplateBuilderPanel"), wxTAB_TRAVERSAL),
      m_document(templateDefinitions()),
      m_toItems(new ConvTemplateItemModel()),
      m_fromItems(new ConvTemplateItemModel()),
      m_toSorted(new vorn::ModelProxySort()),
      m_fromSorted(new vorn::ModelProxySort()),
      m_toFind(std::make_unique<vorn::GridKbdFindController>()),
      m_fromFind(std::make_unique<vorn::GridKbdFindController>()) {
    const int border = FromDIP(5);
    m_toItems->traits.columns[0].title = tr("New Items (To)");
    m_fromItems->traits.columns[0].title = tr("Old Items (From)");
    // The grids show the sort proxies, not the item models, so a grid row has to be mapped through
    // the proxy before it can be used to look into the items.
    m_toSorted->setSourceModel(m_toItems.get());
    m_fromSorted->setSourceModel(m_fromItems.get());

    const auto label = [](wxWindow* parent, const char* text, const char* topic) {
        auto* l = new gw::Label(parent, wxString(tr(text)));
        if (topic) attachHelp(l, topic);
        return l;
    };
    const auto button = [](wxWindow* parent, const char* text, const char* tip, const char* topic) {
        auto* b = new gw::Button(parent, wxString(tr(text)));
        b->SetToolTip(tr(tip));
        attachHelp(b, topic);
        return b;
    };

    // The two definitions and the description.
    auto* conversionBox = new wxStaticBoxSizer(wxVERTICAL, this, tr("Conversion"));
    // The controls inside the group take the static box as their parent, as wxWidgets recommends
    // for the contents of a static box sizer.
    wxWindow* box = conversionBox->GetStaticBox();
    auto* fields = new wxFlexGridSizer(2, border, border);
    fields->AddGrowableCol(1);
    m_fromPicker = new qvcore::InstalledEcuPicker(box);
    m_fromPicker->setDialogTitle(tr("Pick 'From' ECU Type"));
    m_fromPicker->SetToolTip(tr("The definition the calibrations are converted from"));
    attachHelp(m_fromPicker, "ConvTemplateBuilderPanel/convertFromPicker");
    m_toPicker = new qvcore::InstalledEcuPicker(box);
    m_toPicker->setDialogTitle(tr("Pick 'To' ECU Type"));
    m_toPicker->SetToolTip(tr("The definition the calibrations are converted to"));
    attachHelp(m_toPicker, "ConvTemplateBuilderPanel/convertToPicker");
    m_description = new gw::TextEdit(box, String());
    m_description->SetToolTip(tr("Identifies the template in the conversion wizard's list"));
    attachHelp(m_description, "ConvTemplateBuilderPanel/descriptionEdit");
    fields->Add(label(box, "From", "ConvTemplateBuilderPanel/convertFromLabel"), 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(m_fromPicker, 1, wxEXPAND);
    fields->Add(label(box, "To", "ConvTemplateBuilderPanel/convertToLabel"), 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(m_toPicker, 1, wxEXPAND);
    fields->Add(label(box, "Description", "ConvTemplateBuilderPanel/descriptionLabel"), 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(m_description, 1, wxEXPAND);
    conversionBox->Add(fields, 0, wxEXPAND | wxALL, border);

    // The kind of item listed.
    auto* divider = new gw::LabelDivider(this, wxString(tr("Items")));
    attachHelp(divider, "ConvTemplateBuilderPanel/itemsDiv");
    m_unassignedOnly = new wxCheckBox(this, wxID_ANY, tr("Show Unassigned Items Only"));
    m_unassignedOnly->SetToolTip(tr("List only the items that have no assignment yet"));
    attachHelp(m_unassignedOnly, "ConvTemplateBuilderPanel/showUnassignedOnly");
    // wxRB_GROUP opens the group, and the two radio buttons created after it join it. Creation
    // order therefore matters: a button with that style placed between them would split the group.
    m_options = new wxRadioButton(this, wxID_ANY, tr("Options"), wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_options->SetValue(true);
    m_options->SetToolTip(tr("List the options"));
    attachHelp(m_options, "ConvTemplateBuilderPanel/displayOptions");
    m_tables = new wxRadioButton(this, wxID_ANY, tr("Tables"));
    m_tables->SetToolTip(tr("List the tables"));
    attachHelp(m_tables, "ConvTemplateBuilderPanel/displayTables");
    m_maps = new wxRadioButton(this, wxID_ANY, tr("Maps"));
    m_maps->SetToolTip(tr("List the maps"));
    attachHelp(m_maps, "ConvTemplateBuilderPanel/displayMaps");
    auto* kinds = new wxBoxSizer(wxHORIZONTAL);
    kinds->Add(m_unassignedOnly, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, border * 2);
    kinds->Add(m_options, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, border);
    kinds->Add(m_tables, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, border);
    kinds->Add(m_maps, 0, wxALIGN_CENTER_VERTICAL);

    // The To list left, the From list right.
    m_splitter = new gw::Splitter(this);
    m_splitter->setMinimumPaneSize(100);
    // Builds one list and is called once for each side, so that sorting, keyboard find and help
    // are wired the same way for both.
    const auto list = [&](ConvTemplateItemModel* model, vorn::ModelProxySort* sorted, vorn::GridKbdFindController* find,
                          const char* topic) {
        auto* grid = new gw::ModelGridAuto(m_splitter);
        grid->SetMinSize(wxSize(-1, gw::scaleInt(this, 240)));
        grid->setModel(sorted);
        if (gw::HeaderViewGridAdapter* header = grid->createHeaderView()) {
            header->header()->setSortable(1);
            // The handler runs long after this constructor has ended, so it captures the pointers
            // by value, although the surrounding lambda captures by reference.
            header->header()->sortRequested.connect(
                [this, grid, sorted, model](int column, vorn::ModelSortMode mode) {
                    sortList(grid, sorted, model, column, mode);
                },
                this);
        }
        // The find controller keeps hold of the grid from here on; the destructor takes it away
        // again.
        find->setGrid(grid->kbdFindGrid());
        attachHelp(grid, topic);
        return grid;
    };
    m_toGrid = list(m_toItems.get(), m_toSorted.get(), m_toFind.get(), "ConvTemplateBuilderPanel/toItems");
    m_fromGrid = list(m_fromItems.get(), m_fromSorted.get(), m_fromFind.get(), "ConvTemplateBuilderPanel/fromItems");
    m_splitter->split(m_toGrid, m_fromGrid, 1);
    m_splitter->setSashPosition(1, 1);

    m_current = new gw::Label(this, wxString());
    m_current->SetFont(m_current->GetFont().Bold());
    attachHelp(m_current, "ConvTemplateBuilderPanel/currentLabel");

    // The assignments of the selected To item.
    auto* assignBox = new wxStaticBoxSizer(wxVERTICAL, this, tr("Item Assignment"));
    wxWindow* inner = assignBox->GetStaticBox();
    m_assignValueRaw = button(inner, "Assign Raw", "Give the item the raw value in the Value field",
                              "ConvTemplateBuilderPanel/assignValueRawButton");
    m_assignValueReal = button(inner, "Assign Real",
                               "This sets the real value without taking into account user scalars (e.g. AFR offset)",
                               "ConvTemplateBuilderPanel/assignValueReakButton");
    m_assignGrid = new gw::Button(inner, wxString(tr("T")), wxBU_EXACTFIT);
    m_assignGrid->SetToolTip(tr("Assign values using grid"));
    attachHelp(m_assignGrid, "ConvTemplateBuilderPanel/assignGridButton");
    // wxBU_EXACTFIT shrinks the button to its one letter, so a minimum width is set from the
    // letter's size plus a margin scaled for the display.
    m_assignGrid->SetMinSize(wxSize(m_assignGrid->GetTextExtent(wxT("M")).x + gw::scaleInt(this, 20), -1));
    m_value = new gw::TextEdit(inner, String(L"0"));
    m_value->SetToolTip(tr("The value Assign Raw and Assign Real give the item"));
    attachHelp(m_value, "ConvTemplateBuilderPanel/valueEdit");
    m_assignFunction = button(inner, "Assign Function To Scaled Calibration",
                              "Give the item the function of the selected From item's real value",
                              "ConvTemplateBuilderPanel/assignFunctionButton");
    m_function = new gw::TextEdit(inner, String());
    m_function->SetToolTip(tr("A function of x, the From item's real value (e.g. x * 2)"));
    attachHelp(m_function, "ConvTemplateBuilderPanel/functionEdit");
    m_assignScaled = button(inner, "Assign Scaled Calibration", "Give the item the selected From item's real value",
                            "ConvTemplateBuilderPanel/assignScaledButton");
    m_assignRaw = button(inner, "Assign Raw Calibration", "Give the item the selected From item's raw value",
                         "ConvTemplateBuilderPanel/assignRawButton");
    m_clear = button(inner, "Clear Assignment", "Leave the item unassigned", "ConvTemplateBuilderPanel/assignClearButton");

    auto* valueRow = new wxBoxSizer(wxHORIZONTAL);
    valueRow->Add(m_assignValueRaw, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, border);
    valueRow->Add(m_assignValueReal, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, border);
    valueRow->Add(m_assignGrid, 0, wxEXPAND | wxRIGHT, border);
    valueRow->Add(new gw::Label(inner, wxString(tr("Value"))), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, border);
    valueRow->Add(m_value, 1, wxALIGN_CENTER_VERTICAL);
    auto* functionRow = new wxBoxSizer(wxHORIZONTAL);
    functionRow->Add(m_assignFunction, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, border);
    functionRow->Add(new gw::Label(inner, wxString(tr("Function"))), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, border);
    functionRow->Add(m_function, 1, wxALIGN_CENTER_VERTICAL);
    auto* fromRow = new wxBoxSizer(wxHORIZONTAL);
    fromRow->Add(m_assignScaled, 0, wxRIGHT, border);
    fromRow->Add(m_assignRaw, 0, wxRIGHT, border);
    fromRow->AddStretchSpacer();
    fromRow->Add(m_clear, 0);
    assignBox->Add(valueRow, 0, wxEXPAND | wxALL, border);
    assignBox->Add(functionRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, border);
    assignBox->Add(fromRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, border);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(conversionBox, 0, wxEXPAND | wxALL, border);
    column->Add(divider, 0, wxEXPAND | wxLEFT | wxRIGHT, border);
    column->Add(kinds, 0, wxEXPAND | wxALL, border);
    column->Add(m_splitter, 1, wxEXPAND | wxLEFT | wxRIGHT, border);
    column->Add(m_current, 0, wxEXPAND | wxALL, border);
    column->Add(assignBox, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, border);
    SetSizer(column);

    // Each picker is paired with the address of the member that holds its definition, so one
    // handler serves both sides. The bindings are copied into named captures because C++17 does
    // not let a lambda capture structured bindings directly.
    for (auto [picker, side] : {std::pair{m_fromPicker, &m_fromDefinition}, std::pair{m_toPicker, &m_toDefinition}})
        picker->changed.connect(
            [this, picker = picker, side = side] {
                // While the panel itself writes to the pickers, in syncPickers or openTemplate, a
                // change is not a choice by the user and must not start a new template.
                if (m_updating) return;
                *side = pickDefinition(picker);
                // This runs after the member has its new value, since it reads both members to
                // decide whether a template can be created.
                definitionsChanged();
            },
            this);
    // wxWidgets sends this event for the button that becomes selected, not for the one that loses
    // the selection, so a change of kind refills the lists once.
    for (wxRadioButton* radio : {m_options, m_tables, m_maps})
        radio->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { refreshLists(currentKind()); });
    m_unassignedOnly->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { refreshLists(currentKind()); });
    m_toGrid->selectionChanged.connect([this](vorn::ModelSelection&) { updateCurrent(); }, this);
    // Does not call updateCurrent: the label depends on the To item alone, and for an item with a
    // function that call would put the stored text back over what the user is typing.
    m_fromGrid->selectionChanged.connect(
        [this](vorn::ModelSelection&) {
            // Without a To item there is nothing to assign to, so a From selection alone enables
            // no button.
            if (selectedToIndex() < 0) return;
            for (gw::Button* b : {m_assignScaled, m_assignRaw, m_assignFunction}) b->Enable(true);
        },
        this);
    m_assignValueRaw->clicked.connect([this] { assignValueRaw(); }, this);
    m_assignValueReal->clicked.connect([this] { assignValueReal(); }, this);
    m_assignGrid->clicked.connect([this] { assignGrid(); }, this);
    m_assignFunction->clicked.connect([this] { assignFunction(); }, this);
    m_assignScaled->clicked.connect([this] { assignScaled(); }, this);
    m_assignRaw->clicked.connect([this] { assignRaw(); }, this);
    m_clear->clicked.connect([this] { clearAssignment(); }, this);
    // The enable rules run at every idle cycle, so they decide the state.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_UI_UPDATES);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
        // Update events travel up from child windows, so this handler also sees those of the
        // controls inside the panel. The test keeps the rules to one run per update of the panel
        // itself.
        if (event.GetEventObject() == this) applyEnableRules();
        event.Skip();
    });

    setAssignButtonsEnabled(false);
    updateTitle();
}

// Members are destroyed before the wxWindow base deletes the child windows, so the grids outlive
// the models they show. The links are therefore cut from the outside in: find controllers from
// grids, grids from proxies, proxies from item models.
ConvTemplateBuilderPanel::~ConvTemplateBuilderPanel() {
    m_toFind->setGrid(nullptr);
    m_fromFind->setGrid(nullptr);
    // The grids go with the window tree; they must not paint models gone.
    m_toGrid->setModel(nullptr);
    m_fromGrid->setModel(nullptr);
    m_toSorted->setSourceModel(nullptr);
    m_fromSorted->setSourceModel(nullptr);
}

// Null until a From definition has been picked and loaded, or taken over from an opened template.
// The To accessor below follows the same rule.
Vyn* ConvTemplateBuilderPanel::fromDefinition() const { return m_fromDefinition.get(); }

Vyn* ConvTemplateBuilderPanel::toDefinition() const { return m_toDefinition.get(); }

// Options is the fallback when neither of the other two buttons is set, which agrees with the
// button preselected in the constructor.
uint16_t ConvTemplateBuilderPanel::currentKind() const {
    if (m_tables->GetValue()) return ConvTemplate::kTables;
    if (m_maps->GetValue()) return ConvTemplate::kMaps;
    return ConvTemplate::kOptions;
}

// ---- the lists ------------------------------------------------------------------------------

void ConvTemplateBuilderPanel::refreshLists(uint16_t kind) {
    // Selections go first, because they hold row positions that mean nothing once the rows are
    // replaced. Callers that want to keep them must read them beforehand, as
    // refreshKeepingSelections does.
    m_toGrid->clearSelection();
    m_fromGrid->clearSelection();
    m_toItems->clear();
    m_fromItems->clear();
    // Sorting is switched off while the rows are filled in and turned on again at the end, when
    // the lists are complete.
    m_toSorted->setSort(0, vorn::SortNone);
    m_fromSorted->setSort(0, vorn::SortNone);
    if (m_document.hasTemplate) {
        const bool unassignedOnly = m_unassignedOnly->GetValue();
        // Side 0 is From and side 1 is To in the document calls that take a side.
        const int fromCount = m_document.itemCount(0, kind);
        const int toCount = m_document.itemCount(1, kind);
        // One flag per From item, indexed by document index. A negative count is raised to 0
        // first, since converted to size_t it would ask for an enormous vector.
        std::vector<bool> used(std::size_t(std::max(fromCount, 0)), false);
        for (int j = 0; j < toCount; ++j) {
            const ConvTemplate::Assignment a = m_document.assignment(kind, j);
            const bool assigned = a.kind != ConvTemplate::Assignment::Unassigned;
            // These three kinds refer to a From item. Fixed and per-site assignments count as
            // assigned but mark no From item as used.
            const bool fromItem = a.kind == ConvTemplate::Assignment::RawFrom ||
                                  a.kind == ConvTemplate::Assignment::ScaledFrom ||
                                  a.kind == ConvTemplate::Assignment::Function;
            // An index outside the From side refers to no item.
            if (fromItem && a.fromIndex >= 0 && a.fromIndex < fromCount) used[std::size_t(a.fromIndex)] = true;
            // The skip comes after the marking on purpose. Suppose To item 1 takes its raw value
            // from From item 4: used[4] is set, then To item 1 is left out, and later From item 4
            // is left out too. Skipping earlier would list From item 4 as still unused.
            if (unassignedOnly && assigned) continue;
            // The document index is stored with the item because filtering breaks the match with
            // row numbers. If To items 0 and 1 are assigned and hidden, item 2 lands in row 0 but
            // keeps index 2.
            m_toItems->items.push_back(ConvTemplateItem{m_document.itemName(1, kind, j), j, assigned});
        }
        // This needs the finished flags, so it cannot be merged into the loop over the To items.
        for (int i = 0; i < fromCount; ++i) {
            if (unassignedOnly && used[std::size_t(i)]) continue;
            m_fromItems->items.push_back(ConvTemplateItem{m_document.itemName(0, kind, i), i, used[std::size_t(i)]});
        }
        // The rows were pushed straight into the vectors, which tells nobody, so one notification
        // per list announces them all.
        m_toItems->notifyAllChanged();
        m_fromItems->notifyAllChanged();
    }
    // Both lists return to ascending name order after a refill, whatever column order the user had
    // chosen, and the header arrow is set to match. With no template the proxies stay unsorted.
    for (auto [grid, sorted] : {std::pair{m_toGrid, m_toSorted.get()}, std::pair{m_fromGrid, m_fromSorted.get()}}) {
        if (m_document.hasTemplate) sorted->setSort(0, vorn::SortAscending);
        if (gw::GridHeader* header = grid->columnHeader())
            if (auto* view = dynamic_cast<gw::HeaderViewGridAdapter*>(header))
                view->header()->setSortIndicator(sorted->sortColumn(), sorted->sortMode());
    }
}

// Turns the first selected grid row into a document index: grid row, proxy row, source row, then
// the index stored in the item. With Boost (index 7) in source row 0 and Air (index 9) in row 1,
// ascending order shows Air first, so selecting grid row 0 maps to source row 1 and returns 9.
int ConvTemplateBuilderPanel::selectedIndex(const gw::ModelGridAuto* grid, vorn::ModelProxySort* proxy,
                                            const ConvTemplateItemModel* model) const {
    const vorn::ModelSelection& selection = grid->selection();
    // -1 stands for no selection throughout the panel; callers test for a negative value before
    // they touch the document.
    if (selection.count() == 0) return -1;
    const vorn::ModelIndex source = proxy->mapToSource(proxy->index(selection.front().row(), 0, vorn::rootIndex()));
    // A row that does not map to an existing item is treated as no selection, so the vector access
    // below stays in range.
    if (source.isInvalid() || source.row() < 0 || source.row() >= model->count()) return -1;
    return model->items[std::size_t(source.row())].index;
}

int ConvTemplateBuilderPanel::selectedToIndex() const { return selectedIndex(m_toGrid, m_toSorted.get(), m_toItems.get()); }

int ConvTemplateBuilderPanel::selectedFromIndex() const {
    return selectedIndex(m_fromGrid, m_fromSorted.get(), m_fromItems.get());
}

void ConvTemplateBuilderPanel::selectIndex(gw::ModelGridAuto* grid, vorn::ModelProxySort* proxy,
                                           ConvTemplateItemModel* model, int index) {
    // Lets callers pass on the result of selectedIndex unchecked: -1 means nothing was selected,
    // so nothing is selected again.
    if (index < 0) return;
    // Searches by stored index because the row may have moved. If the item is no longer listed,
    // for example because it has just been assigned while only unassigned items are shown, the
    // loop ends and the selection stays empty.
    for (int row = 0; row < model->count(); ++row) {
        if (model->items[std::size_t(row)].index != index) continue;
        const vorn::ModelIndex shown = proxy->mapFromSource(model->index(row, 0, vorn::rootIndex()));
        if (shown.isInvalid()) return;
        // The selection and the scroll position are in the grid's terms, so the cell is built from
        // the proxy row and not from the source row.
        const vorn::ModelIndex cell(shown.row(), 0);
        grid->setSelection(vorn::ModelSelection(cell));
        grid->scrollToIndex(cell);
        return;
    }
}

void ConvTemplateBuilderPanel::sortList(gw::ModelGridAuto* grid, vorn::ModelProxySort* proxy,
                                        ConvTemplateItemModel* model, int column, vorn::ModelSortMode mode) {
    // Read before the selection is cleared and the order changes; afterwards the old row would
    // name another item.
    const int kept = selectedIndex(grid, proxy, model);
    const bool isTo = grid == m_toGrid;
    // The selection moves with its item, so the handlers need not run.
    grid->clearSelection();
    proxy->setSort(column, mode);
    if (gw::GridHeader* header = grid->columnHeader())
        if (auto* view = dynamic_cast<gw::HeaderViewGridAdapter*>(header)) view->header()->setSortIndicator(column, mode);
    selectIndex(grid, proxy, model, kept);
    // The label and the buttons describe the To item, so re-sorting the From list needs no update
    // of them.
    if (isTo) updateCurrent();
}

// The common last step of the assignment commands: it brings the lists in line with the document
// while the user stays on the same items.
void ConvTemplateBuilderPanel::refreshKeepingSelections() {
    // Both selections are saved as document indexes before refreshLists clears them. Row numbers
    // would not do, since the refill can drop rows and resets the sort order.
    const int to = selectedToIndex();
    const int from = selectedFromIndex();
    refreshLists(currentKind());
    selectIndex(m_toGrid, m_toSorted.get(), m_toItems.get(), to);
    selectIndex(m_fromGrid, m_fromSorted.get(), m_fromItems.get(), from);
    // Called explicitly because the selected item may have left the filtered list; the label is
    // then blanked and the buttons are disabled.
    updateCurrent();
}

// A stored assignment can carry an index outside the From side; it gives an empty name here
// instead of reaching the document.
String ConvTemplateBuilderPanel::fromName(uint16_t kind, int index) const {
    return index >= 0 && index < m_document.itemCount(0, kind) ? m_document.itemName(0, kind, index) : String();
}

void ConvTemplateBuilderPanel::setAssignButtonsEnabled(bool on) {
    for (gw::Button* b : {m_assignValueRaw, m_assignValueReal, m_assignGrid, m_assignFunction, m_assignScaled, m_assignRaw,
                          m_clear})
        b->Enable(on);
}

// Writes the sentence about the selected To item and sets the buttons to match. It reads the
// document afresh each time, so it must run after an assignment has been stored.
void ConvTemplateBuilderPanel::updateCurrent() {
    const int to = selectedToIndex();
    if (to < 0) {
        m_current->SetLabel(wxString());
        setAssignButtonsEnabled(false);
        return;
    }
    const uint16_t kind = currentKind();
    const wxColour normal = gw::themeColour(8);
    // Set on every call, because the unassigned case below changes the colour and it would
    // otherwise stick to the next item.
    m_current->SetForegroundColour(normal);
    m_clear->Enable(true);
    const ConvTemplate::Assignment a = m_document.assignment(kind, to);
    String text = m_document.itemName(1, kind, to);
    using A = ConvTemplate::Assignment;
    switch (a.kind) {
    case A::ScaledFrom: text += tr(" is assigned the scaled value from ") + fromName(kind, a.fromIndex); break;
    case A::RawFrom: text += tr(" is assigned the raw value from ") + fromName(kind, a.fromIndex); break;
    case A::Function:
        // A function that the document has flagged as bad is still named with its From item and
        // still loaded into the field, so the user can correct it.
        text += (a.badFunction ? tr(" is assigned a bad function upon ") : tr(" is assigned a function upon ")) +
                fromName(kind, a.fromIndex);
        // ChangeValue sets the text without sending a text event. Other kinds of assignment leave
        // the field alone, so a function typed once can be used for several items.
        m_function->ChangeValue(a.function);
        break;
    case A::Fixed: {
        // Raw values are shown as unsigned 16-bit numbers: a stored -1 appears as 65535.
        const unsigned raw = uint16_t(m_document.readValue(kind, to).toInt());
        text += tr(" is assigned the raw value %1").arg(String(std::to_string(raw).c_str()));
        break;
    }
    case A::PerSite: text += tr(" is assigned specific values per site"); break;
    case A::Unassigned:
        text += tr(" is unassigned");
        m_current->SetForegroundColour(gw::blendColours(normal, *wxRED, 0.5));
        m_clear->Enable(false);
        break;
    }
    m_current->SetLabel(wxString(text));
    m_current->Refresh();
    m_assignValueRaw->Enable(true);
    m_assignValueReal->Enable(true);
    // The value grid is not offered for options, only for tables and maps.
    m_assignGrid->Enable(kind != ConvTemplate::kOptions);
    const bool from = selectedFromIndex() >= 0;
    // These three buttons need a source as well as a target, so they follow the From selection.
    for (gw::Button* b : {m_assignScaled, m_assignRaw, m_assignFunction}) b->Enable(from);
}

// Works the state out from the two selections alone and changes nothing but the buttons. It runs
// very often, so it should stay cheap.
void ConvTemplateBuilderPanel::applyEnableRules() {
    const bool to = selectedToIndex() >= 0;
    const bool both = to && selectedFromIndex() >= 0;
    m_assignValueRaw->Enable(to);
    m_assignValueReal->Enable(to);
    m_clear->Enable(to);
    m_assignGrid->Enable(to && currentKind() != ConvTemplate::kOptions);
    for (gw::Button* b : {m_assignScaled, m_assignRaw, m_assignFunction}) b->Enable(both);
}

// Empties the display, not the document: assignments stay, and the closing refreshLists fills the
// lists again from whatever the document now holds.
void ConvTemplateBuilderPanel::clearCurrent() {
    m_toGrid->clearSelection();
    m_fromGrid->clearSelection();
    m_toItems->clear();
    m_fromItems->clear();
    setAssignButtonsEnabled(false);
    m_current->SetLabel(wxString());
    refreshLists(currentKind());
}

// ---- assignments ----------------------------------------------------------------------------

void ConvTemplateBuilderPanel::assignValueRaw() {
    const int to = selectedToIndex();
    if (to < 0) return;
    // Parsing gives an undefined value for text that is not a number; the existing assignment is
    // then left as it was.
    const Var value = Var::parse(String(m_value->GetValue()));
    if (!value.isDefined()) {
        vorn::appMessageBox(tr("Cannot convert value field to a number"), wxOK, this);
        return;
    }
    // The number goes in as typed, with no scaling. assignValueReal is the route for a value in
    // the item's own units.
    m_document.assignValue(currentKind(), to, value);
    refreshKeepingSelections();
}

// Converts the typed real value to raw and stores that, so the label afterwards reports a raw
// value. For an object whose scaling were real = raw / 10, typing 12.5 would store 125.
void ConvTemplateBuilderPanel::assignValueReal() {
    const int to = selectedToIndex();
    if (to < 0) return;
    const Var value = Var::parse(String(m_value->GetValue()));
    if (!value.isDefined()) {
        vorn::appMessageBox(tr("Cannot convert value field to a number"), wxOK, this);
        return;
    }
    const uint16_t kind = currentKind();
    const String name = m_document.itemName(1, kind, to);
    const MetaObject* object = nullptr;
    // The document knows items by index, while the definition is searched by name within the
    // current kind. Without a To definition the object stays null and the message below is shown.
    if (Vyn* definition = m_toDefinition.get()) {
        if (kind == ConvTemplate::kOptions)
            object = definition->findOption(name, NameMatch());
        else if (kind == ConvTemplate::kTables)
            object = definition->findTable(name, NameMatch());
        else
            object = definition->findMap(name, NameMatch());
    }
    if (!object) {
        vorn::appMessageBox(tr("Could not get object handle"), wxOK, this);
        return;
    }
    // The object's own scaling without a calibration: no user scalar.
    const Var raw = object->rawFromReal(value, SiteIndex::empty(), nullptr);
    // The number itself was readable, but the object's scaling gives no raw value for it. Nothing
    // is stored in that case.
    if (!raw.isDefined()) {
        vorn::appMessageBox(tr("Cannot convert value field to a number"), wxOK, this);
        return;
    }
    m_document.assignValue(kind, to, raw);
    refreshKeepingSelections();
}

void ConvTemplateBuilderPanel::assignGrid() {
    const int to = selectedToIndex();
    if (to < 0) return;
    try {
        // The guarded pointer becomes null if the dialog is destroyed while it is open, which is
        // why it is tested again before Destroy.
        vorn::GuardedPtr<ConvTemplateGridDialog> dialog(new ConvTemplateGridDialog(this, m_document, currentKind(), to));
        dialog->ShowModal();
        if (dialog) dialog->Destroy();
    } catch (const vorn::Exception& error) {
        vorn::appErrorBox(error.message(), wxOK, this);
        return;
    }
    // Runs however the dialog was closed, since its result is not looked at. After an exception
    // the lists are left as they were.
    refreshKeepingSelections();
}

void ConvTemplateBuilderPanel::assignFunction() {
    // Needs an item on both sides and a valid text. With x * 2 and a From item whose real value is
    // 3, the To item gets 6.
    const int to = selectedToIndex();
    const int from = selectedFromIndex();
    const String text(m_function->GetValue());
    // A text that does not evaluate is refused without a word.
    if (to < 0 || from < 0 || !ConvTemplate::isValidFunction(text)) return;
    m_document.assignFunction(currentKind(), to, from, text);
    refreshKeepingSelections();
}

// Takes the document method as an argument, so the raw and the scaled command share one set of
// checks and one refresh.
void ConvTemplateBuilderPanel::assignFromSelected(void (ConvTemplate::*assign)(uint16_t, int, int)) {
    const int to = selectedToIndex();
    const int from = selectedFromIndex();
    if (to < 0 || from < 0) return;
    (m_document.*assign)(currentKind(), to, from);
    refreshKeepingSelections();
}

void ConvTemplateBuilderPanel::assignScaled() { assignFromSelected(&ConvTemplate::assignScaledFrom); }

void ConvTemplateBuilderPanel::assignRaw() { assignFromSelected(&ConvTemplate::assignRawFrom); }

void ConvTemplateBuilderPanel::clearAssignment() {
    const int to = selectedToIndex();
    if (to < 0) return;
    m_document.clearAssignment(currentKind(), to);
    refreshKeepingSelections();
}

// ---- definitions ----------------------------------------------------------------------------

vorn::RefCountedGuardedPtr<Vyn> ConvTemplateBuilderPanel::pickDefinition(qvcore::InstalledEcuPicker* picker) {
    // Starts out null and stays so when nothing is picked or the file does not load. Callers have
    // to expect a null result.
    vorn::RefCountedGuardedPtr<Vyn> definition;
    const EcuIdentity identity = picker->value();
    if (!identity.empty()) {
        try {
            definition = openVyn(identity);
        } catch (const vorn::Exception&) {
            // An installed file that does not load gives no definition.
        }
    }
    // The question is put to interactive users only. Under automation a partial definition is
    // accepted without asking, as nobody may be there to answer.
    if (definition && definition->isCustomerDefinition() && gw::automationCallDepth() == 0) {
        const int answer = vorn::appBox(
            tr("Partial ECU Definition File Selected\n\nThe selected ECU definition has had some elements removed from "
               "it.\nConversion templates derived from this definition may not convert\nall calibration data.\n\n"
               "Continue Anyway?"),
            wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, this);
        // Any answer other than Yes drops the definition, so dismissing the box counts as a
        // refusal.
        if (answer != wxID_YES) definition = {};
    }
    // However the definition was lost, the picker is emptied too, so it does not go on naming one
    // that the panel does not hold.
    if (!definition) picker->setValue(qvcore::EcuNameAndVersion());
    return definition;
}

void ConvTemplateBuilderPanel::definitionsChanged() {
    // Copies of both references are taken first, because querySaveChanges runs syncPickers, which
    // overwrites the members with what the emptied document holds. The copies also keep the
    // definitions alive in the meantime.
    const vorn::RefCountedGuardedPtr<Vyn> from = m_fromDefinition;
    const vorn::RefCountedGuardedPtr<Vyn> to = m_toDefinition;
    if (m_document.hasTemplate) {
        if (!querySaveChanges()) {
            // The user kept the old template, so the members and pickers go back to the
            // definitions that the document still holds.
            syncPickers();
            return;
        }
        // Emptying the document put the pickers back to nothing; the new
        // choice stays.
        m_fromDefinition = from;
        m_toDefinition = to;
        // The pickers were cleared along with the document, so they are given the kept choices
        // again. A side that has no definition stays empty.
        for (auto [picker, definition] : {std::pair{m_fromPicker, from.get()}, std::pair{m_toPicker, to.get()}})
            if (definition) picker->setValue(definitionIdentity(definition));
    }
    // Each picker gets the name from the other side as its default, which has to be refreshed
    // whenever either side changes.
    m_toPicker->setDefaultName(from ? from->name() : String());
    m_fromPicker->setDefaultName(to ? to->name() : String());
    // One side alone makes no template; the panel waits until the other is picked as well.
    if (!from || !to) return;
    {
        // The inner block limits the busy cursor to the creation of the template.
        wxBusyCursor busy;
        m_document.create(from.get(), to.get());
    }
    // After creation the document decides which definitions are in use, so the members are taken
    // from it again.
    syncPickers();
    refreshLists(currentKind());
    updateTitle();
    clearCurrent();
}

// Copies one way, from the document to the members and pickers. Run it after any step that changes
// the definitions the document holds.
void ConvTemplateBuilderPanel::syncPickers() {
    // The earlier value is put back at the end instead of false, because openTemplate calls this
    // with the flag already set and needs it to remain set.
    const bool wasUpdating = m_updating;
    m_updating = true;
    for (int side = 0; side < 2; ++side) {
        qvcore::InstalledEcuPicker* picker = side == 0 ? m_fromPicker : m_toPicker;
        vorn::RefCountedGuardedPtr<Vyn>& own = side == 0 ? m_fromDefinition : m_toDefinition;
        const vorn::RefCountedGuardedPtr<Vyn>& held = side == 0 ? m_document.fromDefinition : m_document.toDefinition;
        EcuIdentity identity;
        const bool found = m_document.readIdentity(side, identity);
        // A picker is rewritten only when its definition really differs from the one the document
        // holds.
        if (own.get() != held.get()) {
            own = held;
            if (held)
                picker->setValue(definitionIdentity(held.get()));
            else
                picker->setValue(qvcore::EcuNameAndVersion());
        }
        // A template can name a definition that could not be supplied. Its name is then shown in
        // braces, as in { Name }, so the user sees what is missing although no definition is held.
        if (!held && found && !identity.empty())
            picker->textField()->ChangeValue(wxString(String(L"{ ") + identity.displayNameOrUnknown() + String(L" }")));
    }
    m_updating = wasUpdating;
}

// Refreshes the description field as well as the title. Text typed there reaches the document in
// saveTemplateAs, so calling this earlier replaces it with the stored description.
void ConvTemplateBuilderPanel::updateTitle() {
    m_description->ChangeValue(wxString(m_document.description()));
    String title = tr("Conversion Template Builder");
    // The file name is added only while a template exists: saved as a.cvt, the title ends in " -
    // a.cvt", and before the first save in " - Untitled".
    if (m_document.hasTemplate)
        title += String(L" - ") + (m_document.path.empty() ? tr("Untitled") : vorn::fileName(m_document.path));
    m_title = title;
    titleChanged(title);
}

// ---- files ----------------------------------------------------------------------------------

bool ConvTemplateBuilderPanel::querySaveChanges() {
    // Returns false when the caller must stop. True means it may go on, and also that the document
    // is now empty, even if it had no changes to save.
    if (m_document.hasTemplate && m_document.modified) {
        const uint32_t options = vorn::automationFileOptions();
        // The options count only under automation; an interactive user is always asked. The prompt
        // bit is tested first, so a value of 12 (prompt and discard) asks, 4 alone discards, and 0
        // goes on to save.
        if (gw::automationCallDepth() == 0 || (options & kSaveModifiedPrompt)) {
            const int answer = vorn::appBox(tr("Template has changed. Save Changes?"),
                                            wxYES_NO | wxCANCEL | wxICON_QUESTION, this);
            if (answer == wxID_YES) {
                // A save that is cancelled or fails counts as a cancel, so changes are not dropped
                // after the user asked to keep them.
                if (!saveTemplateAs()) return false;
            } else if (answer != wxID_NO) {
                return false;
            }
        } else if (!(options & (kSaveModifiedDiscard | kOverwriteSilent))) {
            if (!saveTemplateAs()) return false;
        }
    }
    // Only now, with every refusal behind it, is the document emptied. The title, pickers and
    // lists below are then redrawn from the empty state.
    if (m_document.hasTemplate) m_document.reset();
    updateTitle();
    syncPickers();
    clearCurrent();
    return true;
}

void ConvTemplateBuilderPanel::openTemplate() {
    // This also empties the builder before the file dialog appears, so cancelling that dialog
    // leaves no template open.
    if (!querySaveChanges()) return;
    String folder = m_document.folder;
    // The template's own folder comes first and the last one used is the fallback.
    if (folder.empty()) folder = lastFolder();
    gw::FileDialog dialog(this, tr("Open Conversion Template"), folder, vorn::fileName(m_document.path),
                          String(kWildcard), wxFD_OPEN | wxFD_FILE_MUST_EXIST, wxString("filedlg"));
    gw::FileDialogChoice choice;
    if (gw::chooseInFileDialog(dialog, choice) != wxID_OK || choice.paths.empty()) return;
    rememberFolder(choice.directory);
    // The flag covers the whole load, so that filling in the pickers is not taken for a choice
    // that would create a new template over the opened one.
    const bool wasUpdating = m_updating;
    m_updating = true;
    try {
        // A file the store cannot read leaves the builder empty.
        m_document.open(choice.paths.front());
        // The pickers come first so that the definition members match the opened template before
        // the lists and the title are rebuilt.
        syncPickers();
        clearCurrent();
        updateTitle();
    } catch (const vorn::Exception& error) {
        vorn::appErrorBox(error.message(), wxOK, this);
    }
    m_updating = wasUpdating;
}

// Returns true only once the file has been written; querySaveChanges relies on this before it
// empties the document.
bool ConvTemplateBuilderPanel::saveTemplateAs() {
    const String typed(m_description->GetValue());
    // An empty field does not erase a description already stored; updateTitle shows the stored one
    // again after a successful save.
    if (!typed.empty()) m_document.setDescription(typed);
    const String description = m_document.description();
    if (description.empty()) {
        vorn::appMessageBox(
            tr("A description must be provided for the template.\nThis is used to identify the conversion process"), wxOK,
            this);
        return false;
    }
    String folder = m_document.folder;
    if (folder.empty()) folder = lastFolder();
    // The last fallback, for a user with neither a template folder nor a remembered one.
    if (folder.empty()) folder = qvcore::templatesFolderOfKind(4);
    // The folder is created before the dialog opens so that the dialog has a real place to start
    // in. A failure here is not fatal.
    if (!vorn::isDirectory(folder)) {
        try {
            vorn::createDirectories(folder);
        } catch (const vorn::Exception&) {
            // The dialog lets the user choose another folder.
        }
    }
    String file = vorn::fileName(m_document.path);
    // A template that was never saved gets a suggested name from its description: Old to New
    // becomes Old to New.cvt.
    if (file.empty()) file = description + String(L".cvt");
    gw::FileDialog dialog(this, tr("Save Conversion Template"), folder, file, String(kWildcard),
                          wxFD_SAVE | wxFD_OVERWRITE_PROMPT, wxString("filedlg"));
    gw::FileDialogChoice choice;
    if (gw::chooseInFileDialog(dialog, choice) != wxID_OK || choice.paths.empty()) return false;
    rememberFolder(choice.directory);
    // Failure comes back as a false result, not an exception, and is reported here. The document
    // stays loaded, so the user can try another place.
    if (!m_document.saveAs(choice.paths.front())) {
        vorn::appMessageBox(tr("Failed to Save"), wxOK, this);
        return false;
    }
    // The title shows the file name, which the save may have changed.
    updateTitle();
    return true;
}

// ---- the frame ------------------------------------------------------------------------------

ConvTemplateBuilderFrame::ConvTemplateBuilderFrame(wxWindow* parent)
    : gw::Frame(parent,
                wxString(tr("Conversion Template Builder - ") +
                         String(wxTheApp ? wxTheApp->GetAppDisplayName() : wxString())),
                wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT | wxFRAME_TOOL_WINDOW, wxT("ConvTemplateBuilderFrame"),
                wxDefaultSize) {
    // Sets up each action in a fixed order: texts and icon first, then the help record, which may
    // bring its own status text, and last the fallback status text.
    const auto action = [this](gw::Action& a, const char* label, const char* help, const char* icon, const char* topic) {
        a.set(this, tr(label), tr(help), gw::findThemedPng(String(icon)));
        vorn::HelpIds::instance().ensure(topic);
        vorn::applyHelpId(topic, a);
        // A help record without a status text of its own keeps this one.
        if (a.statusText().empty()) a.setStatusText(tr(help));
    };
    // In these labels & marks the mnemonic letter and the text after the tab is the keyboard
    // shortcut, following the wxWidgets menu convention.
    action(m_new, "&New...", "Create a new (blank) template", "new.png", "ConvTemplateBuilderFrame/action/newTemplate");
    action(m_open, "&Open...\tCtrl-O", "Open a template file", "folder-open.png",
           "ConvTemplateBuilderFrame/action/openTemplate");
    action(m_saveAs, "Save &As...\tCtrl-Shift-S", "Save template under a new name", "saveas.png",
           "ConvTemplateBuilderFrame/action/saveTemplateAs");

    m_toolBar = new gw::AuiToolBar(this, wxAUI_TB_PLAIN_BACKGROUND | wxAUI_TB_NO_AUTORESIZE);
    // The toolbar takes ownership of the art object, so it is not deleted here.
    m_toolBar->SetArtProvider(new vorn::layouts::FileBrowserToolBarArt);
    m_toolBar->SetMinSize(wxSize(-1, gw::scaleInt(this, 24)));
    attachHelp(m_toolBar, "ConvTemplateBuilderFrame/toolbar");
    gw::ActionHandler::instance().registerAuiToolBar(m_toolBar, this);
    m_new.addTo(*m_toolBar);
    m_open.addTo(*m_toolBar);
    m_saveAs.addTo(*m_toolBar);
    // Must follow the last tool added, because wxAuiToolBar lays out its tools in Realize.
    m_toolBar->Realize();

    m_panel = new ConvTemplateBuilderPanel(this);
    attachHelp(m_panel, "ConvTemplateBuilderFrame/panel");
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_toolBar, 0, wxEXPAND);
    column->Add(m_panel, 1, wxEXPAND);
    SetSizer(column);

    // New has nothing to create by itself. It empties the builder after offering to save, and a
    // template comes into being once both definitions are picked.
    m_new.triggered.connect([this](bool, gw::ActionEventArgs&) { m_panel->querySaveChanges(); }, this);
    m_open.triggered.connect([this](bool, gw::ActionEventArgs&) { m_panel->openTemplate(); }, this);
    m_saveAs.triggered.connect([this](bool, gw::ActionEventArgs&) { m_panel->saveTemplateAs(); }, this);
    // The panel already raised this signal once in its own constructor, before anyone was
    // connected, so the frame keeps its initial title until the next change.
    m_panel->titleChanged.connect([this](const String& title) { SetTitle(wxString(title)); }, this);
    gw::ActionHandler::instance().attachWindow(this);
    Bind(wxEVT_CLOSE_WINDOW, &ConvTemplateBuilderFrame::onClose, this);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
        // Comparing first keeps the idle-time handler from asking for a state update on every
        // pass. The check on the event object filters out events travelling up from child windows.
        if (event.GetEventObject() == this && m_saveAs.isEnabled() != m_panel->document().hasTemplate) {
            m_saveAs.setEnabled(m_panel->document().hasTemplate);
            gw::ActionHandler::instance().requestStateUpdate();
        }
        event.Skip();
    });
    // A new builder has no template, so there is nothing to save yet; the handler above enables
    // the action when one appears.
    m_saveAs.setEnabled(false);
    gw::ActionHandler::instance().update();

    // These are the defaults for a first run. The stored geometry is loaded afterwards so that it
    // can replace them.
    SetSize(gw::scaleSize(this, 560, 640));
    SetMinSize(GetSizer()->GetMinSize());
    CentreOnParent();
    setSettingsKey(String("ConvTemplateBuilderFrame"));
    // There may be no settings object; the defaults then simply stay in force.
    if (vorn::Settings* settings = gw::appSettingsObject()) {
        geometrySetting(String(kGeometryKey))->load(*settings);
        m_panel->splitter()->stateSetting(String(kSplitterKey))->load(*settings);
    }
}

// Covers a frame that goes away without passing through onClose. The child windows still exist
// here, as the base class deletes them later, so the splitter can be read and the toolbar
// unregistered.
ConvTemplateBuilderFrame::~ConvTemplateBuilderFrame() {
    saveSettings();
    gw::ActionHandler::instance().detachWindow(this);
    gw::ActionHandler::instance().unregisterAuiToolBar(m_toolBar);
}

void ConvTemplateBuilderFrame::saveSettings() {
    // Both onClose and the destructor call this; the flag makes the first call the one that
    // counts.
    if (m_saved) return;
    m_saved = true;
    if (vorn::Settings* settings = gw::appSettingsObject()) {
        geometrySetting(String(kGeometryKey))->save(*settings);
        m_panel->splitter()->stateSetting(String(kSplitterKey))->save(*settings);
    }
}

void ConvTemplateBuilderFrame::onClose(wxCloseEvent& event) {
    // When the close cannot be vetoed the question is skipped, since a refusal could not be
    // honoured. Otherwise a cancelled prompt or an unsuccessful save keeps the window open.
    if (event.CanVeto() && !m_panel->querySaveChanges()) {
        event.Veto();
        return;
    }
    // Saved while the window still has its final size and sash position; Destroy then deletes the
    // frame later, once pending events are done.
    saveSettings();
    Destroy();
}

}  // namespace vorncom
