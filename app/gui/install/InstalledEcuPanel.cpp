/*
 * Shows ECU definitions in two linked lists, names on one side and the versions of the selected
 * name on the other, with commands to install, uninstall, open and edit. refresh() builds a map
 * from name to versions, taken either from the store or from a cached scan of its folder, fills
 * the names and restores the selection; choosing a name then copies its records into the versions
 * model, which a proxy sorts for the grid. Installing and uninstalling leave the lists alone: the
 * store's change signal leads back to refresh(). The folder scan runs on a worker thread while a
 * modal progress dialog waits for it.
 */
#include "app/gui/install/InstalledEcuPanel.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/install/DefinitionLoading.h"
#include "app/base/install/DesktopActions.h"
#include "app/gui/install/DefinitionPrompts.h"
#include "ecu/definition/Vyn.h"
#include "framework/core/Exception.h"
#include "framework/core/FsPath.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/SmartColour.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/grids/HeaderView.h"
#include "framework/gui/shell/HelpIds.h"
#include "framework/gui/shell/MessageBox.h"
#include "framework/gui/shell/ProgressDialog.h"
#include "framework/gui/shell/Splitter.h"
#include "framework/services/threads/FunctionThread.h"

#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace qvcore {

namespace fs = std::filesystem;
namespace gw = vorn::gui::wx;
using vorn::String;
using vorncom::EcuInstallation;

namespace {

constexpr vorn::ColourRgba kGreyText{127, 127, 127, 255};

void assignHelp(const char* id, wxWindow* window) {
    vorn::AssignHelpId(vorn::HelpIds::instance().ensure(id), window);
}

fs::path toPath(const String& text) { return vorn::toFsPath(text); }

// False for an empty path, for a folder and for a path that cannot be examined, without throwing.
bool fileExists(const String& path) {
    std::error_code error;
    return !path.empty() && fs::is_regular_file(toPath(path), error);
}

// A path whose status cannot be read counts as writable. Only the owner's write permission is
// looked at.
bool isReadOnly(const String& path) {
    std::error_code error;
    const fs::perms perms = fs::status(toPath(path), error).permissions();
    return !error && (perms & fs::perms::owner_write) == fs::perms::none;
}

// Case-insensitive, empty texts after all others in both directions.
bool textBefore(const String& a, const String& b, bool ascending) {
    // Decided before the direction is applied, so "b", "" and "A" sort to "A", "b", "" ascending
    // and "b", "A", "" descending. Two empty texts fall through and compare equal, as the sort
    // requires.
    if (a.empty() != b.empty()) return b.empty();
    const int c = a.CmpNoCase(b);
    return ascending ? c < 0 : c > 0;
}

void showError(wxWindow* parent, const String& text) { vorn::appErrorBox(text, wxOK, parent); }

// The note is translated here, so callers pass the plain English literal; the label must arrive
// already translated.
gw::TaskDialogButton commandButton(int id, const String& label, const char* note, const char* icon) {
    gw::TaskDialogButton button;
    button.id = id;
    button.label = label;
    button.note = vorn::tr(note);
    button.icon = gw::findThemedPng(icon);
    return button;
}

}  // namespace

// ---- traits ---------------------------------------------------------------------

EcuNameTraits::EcuNameTraits() {
    auto& name = addColumn(vorn::tr("ECU"));
    name.displayTextFunction = [](const String& text) { return text; };
    // Selectable and enabled are the only flags, so a name cannot be edited in place.
    name.flagsFunction = [](const String&) { return uint32_t(vorn::ItemSelectable | vorn::ItemEnabled); };
}

String EcuNameTraits::getDisplayText(const String& name, int) const { return name; }

EcuVersionTraits::EcuVersionTraits() {
    auto tooltip = [](const InstalledEcuRow& row) { return installedEcuTooltip(row.record, row.installedPath); };
    // Returning true tells the grid that a colour was supplied.
    auto grey = [](const InstalledEcuRow&, uint32_t& colour) {
        colour = vorn::packRgba(kGreyText);
        return true;
    };
    auto& version = addColumn(vorn::tr("Version"));
    version.displayTextFunction = [](const InstalledEcuRow& row) { return row.record.identity.displayNameOrUnknown(); };
    auto& file = addColumn(vorn::tr("File"));
    file.displayTextFunction = [](const InstalledEcuRow& row) {
        return installedEcuFileText(row.record, row.installedPath);
    };
    file.roleColours[vorn::TextColourRole] = grey;
    auto& date = addColumn(vorn::tr("Modified Date"));
    date.displayTextFunction = [](const InstalledEcuRow& row) { return installedEcuDateText(row.record.fileTime); };
    date.roleColours[vorn::TextColourRole] = grey;
    // Offers the raw file time as the sort value, since the order of formatted date texts need not
    // be the order in time.
    date.roleData[vorn::SortRole] = [](const InstalledEcuRow& row) {
        return vorn::Variant(static_cast<int64_t>(row.record.fileTime));
    };
    // Runs after the columns are added, so that each gets the same tooltip and flags. A column
    // added below this loop would have neither.
    for (auto& column : columns) {
        column.toolTipFunction = tooltip;
        column.flagsFunction = [](const InstalledEcuRow&) { return uint32_t(vorn::ItemSelectable | vorn::ItemEnabled); };
    }
}

String EcuVersionTraits::getDisplayText(const InstalledEcuRow& row, int column) const {
    // A column outside the table gives an empty text instead of an access past the vector.
    if (column < 0 || column >= static_cast<int>(columns.size())) return String();
    return columns[static_cast<std::size_t>(column)].displayTextFunction(row);
}

void InstalledEcuVersionsModel::sort(const vorn::Model* view, std::vector<int>& order, int column,
                                     vorn::ModelSortMode mode) const {
    // Any other mode leaves the rows in the order in which they came.
    if (mode != vorn::SortAscending && mode != vorn::SortDescending) return;
    const bool ascending = mode == vorn::SortAscending;
    // The entries of order are rows of the view, not of this model, so each is mapped back before
    // its record is read. A row that does not map gives null, which the comparisons below must
    // allow for.
    auto rowOf = [&](int viewRow) {
        const vorn::ModelIndex mapped = view->mapToModel(view->index(viewRow, column, vorn::rootIndex()), this);
        return mapped.row() < 0 || mapped.row() >= count() ? nullptr : &items[static_cast<std::size_t>(mapped.row())];
    };
    if (column == EcuVersionTraits::columnDate) {
        // Compares the numeric file times; a row without a record counts as time 0, so it comes
        // first ascending and last descending.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const InstalledEcuRow* ra = rowOf(a);
            const InstalledEcuRow* rb = rowOf(b);
            const uint64_t ta = ra ? ra->record.fileTime : 0, tb = rb ? rb->record.fileTime : 0;
            return ascending ? ta < tb : ta > tb;
        });
        return;
    }
    // The other columns are ordered by the text they display. A row without a record has an empty
    // text and so goes last in both directions, and rows with equal texts keep their order because
    // the sort is stable.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const InstalledEcuRow* ra = rowOf(a);
        const InstalledEcuRow* rb = rowOf(b);
        return textBefore(ra ? traits.getDisplayText(*ra, column) : String(),
                          rb ? traits.getDisplayText(*rb, column) : String(), ascending);
    });
}

// ---- the question ---------------------------------------------------------------

gw::TaskDialogParams uninstallQuestion(const EcuInstallation& record, const String& path, bool readOnly,
                                       bool watching) {
    const String name = record.identity.displayNameOrUnknown();
    // The button ids are the answers onUninstall() acts on: wxID_OK takes the record off the list
    // and keeps the file, wxID_DELETE removes the file too.
    gw::TaskDialogParams params;
    params.title = vorn::tr("Uninstall ECU");
    params.mainInstruction = String(vorn::tr("Uninstall %0?").arg(name));
    params.content = path;
    params.icon = gw::findThemedPng(String("question.48x48.png"));
    const String deleteLabel = String(vorn::tr("Delete %0").arg(name));
    const char* deleteNote = "File will be permanently deleted from the ECU definition store";
    // While the store installs files by itself, deletion is the only command offered, and a
    // read-only file is marked in the label. Otherwise a writable file gets both commands and a
    // read-only one just "Uninstall".
    if (watching) {
        params.commandButtons.push_back(commandButton(
            wxID_DELETE, readOnly ? deleteLabel + vorn::tr(" (read-only)") : deleteLabel, deleteNote, "delete"));
    } else {
        params.commandButtons.push_back(commandButton(wxID_OK, String(vorn::tr("Uninstall %0").arg(name)),
                                                      "ECU will be removed from the installation list", "go"));
        if (!readOnly) params.commandButtons.push_back(commandButton(wxID_DELETE, deleteLabel, deleteNote, "delete"));
    }
    gw::TaskDialogButton cancel;
    cancel.id = wxID_CANCEL;
    params.footerButtons.push_back(cancel);
    return params;
}

// ---- the panel ------------------------------------------------------------------

InstalledEcuPanel::InstalledEcuPanel(wxWindow* parent, vorncom::EcuInstallHandler* store)
    : gw::Panel(parent),
      m_store(store ? store : &vorncom::EcuInstallHandler::instance()),
      m_names(std::make_unique<vorn::DequeModel<String, EcuNameTraits>>()),
      m_versions(std::make_unique<InstalledEcuVersionsModel>()),
      m_versionsSort(std::make_unique<vorn::ModelProxySort>()) {
    // The versions model supplies both the rows and the rule for sorting them. The names need no
    // proxy, because refresh() sorts them itself.
    m_versionsSort->setSourceModel(m_versions.get());
    m_versionsSort->setSortPolicy(m_versions.get());
    m_versionsSort->setSort(EcuVersionTraits::columnVersion, vorn::SortAscending);

    m_splitter = new gw::Splitter(this);
    m_namesGrid = new gw::ModelGridAuto(m_splitter, wxVSCROLL | wxHSCROLL | wxBORDER_THEME);
    m_versionsGrid = new gw::ModelGridAuto(m_splitter, wxVSCROLL | wxHSCROLL | wxBORDER_THEME);
    for (gw::ModelGridAuto* grid : {m_namesGrid, m_versionsGrid}) {
        grid->setSelectionUnit(1);
        grid->setSelectionMode(1);
    }
    m_namesGrid->setModel(m_names.get());
    m_versionsGrid->setModel(m_versionsSort.get());
    m_namesGrid->createHeaderView();
    m_versionsGrid->createHeaderView()->setSortProxy(m_versionsSort.get());
    assignHelp("InstalledEcuPanel/namesGrid", m_namesGrid);
    assignHelp("InstalledEcuPanel/versionsGrid", m_versionsGrid);
    m_splitter->split(m_namesGrid, m_versionsGrid, 1);
    m_splitter->setSashPosition(namesWidth(), -1);

    m_installedOnly = new gw::CheckBox(this, vorn::tr("Show installed only"));
    // Ticked before the handler is connected and before the first refresh(), so opening the panel
    // lists the store's records without a scan.
    m_installedOnly->SetValue(true);
    m_install = new gw::Button(this, vorn::tr("Install..."));
    m_uninstall = new gw::Button(this, vorn::tr("Uninstall"));

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_installedOnly, 0, wxALIGN_CENTER_VERTICAL);
    row->AddStretchSpacer();
    row->Add(m_install, 0);
    row->AddSpacer(5);
    row->Add(m_uninstall, 0);
    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(m_splitter, 1, wxEXPAND);
    box->AddSpacer(5);
    box->Add(row, 0, wxEXPAND);
    SetSizer(box);

    // Covers changes made through this panel as well as those made elsewhere on the same store.
    m_store->installationsChanged.connect([this](vorncom::EcuInstallHandler*) { refresh(); }, this);
    m_versionsGrid->itemContextMenuAt.connect([this](vorn::ModelIndex, wxPoint) { onVersionsContextMenu(); }, this);
    // The grid hands a double click below the rows to the last row; the
    // panel's activation is for a double click on a row.
    m_versionsGrid->viewport()->Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& event) {
        int sx = 0, sy = 0, row = -1, column = -1;
        // The event counts from the top of the visible area, hitTest() from the top of the
        // contents. Scrolled down by 200, a click at y 30 is tested at 230.
        m_versionsGrid->scrollPosition(sx, sy);
        m_versionsGrid->hitTest(event.GetX() + sx, event.GetY() + sy, &row, &column);
        m_doubleClickOffRows = row < 0 || row >= m_versionsGrid->rowCount();
        // Lets the grid handle the double click as well and raise activated, whose handler reads
        // the flag just set.
        event.Skip();
        // Clears the flag once this event has been dealt with, in case no activation came to use
        // it up; otherwise it would swallow a later, genuine one.
        CallAfter([guard = vorn::GuardedPtr<InstalledEcuPanel>(this)] {
            if (InstalledEcuPanel* panel = guard.get()) panel->m_doubleClickOffRows = false;
        });
    });
    m_versionsGrid->activated.connect([this](vorn::ModelIndex index) { onVersionActivated(index); }, this);
    m_installedOnly->toggled.connect([this](bool on) { onShowInstalledOnly(on); }, this);
    // An emptied selection is ignored, so clearing the names list does not refill the versions;
    // refresh() empties both models itself.
    m_namesGrid->selectionChanged.connect([this](vorn::ModelSelection& selection) {
        if (!selection.isEmpty()) onNameSelected();
    }, this);
    m_install->clicked.connect([this] { onInstall(); }, this);
    m_uninstall->clicked.connect([this] { onUninstall(); }, this);

    // Comes last, as it needs both grids, their models and the check box.
    refresh();
}

InstalledEcuPanel::~InstalledEcuPanel() {
    // The grids are child windows and outlive the models, which are members, so they must drop
    // them here.
    m_namesGrid->setModel(nullptr);
    m_versionsGrid->setModel(nullptr);
}

bool InstalledEcuPanel::showInstalledOnly() const { return m_installedOnly->GetValue(); }

int InstalledEcuPanel::namesWidth() const {
    // 160 pixels at 100 percent, 240 at 150 percent. The cast is needed because the scale is asked
    // of a non-const window.
    return 160 * gw::dpiScalePercent(const_cast<InstalledEcuPanel*>(this)) / 100;
}

// The width at which no cell would be cut off, measured over the versions of all names shown and
// not just the selected one, so that it holds whichever name is chosen.
int InstalledEcuPanel::bestWidth() const {
    wxClientDC dc(m_versionsGrid);
    dc.SetFont(m_versionsGrid->GetFont());
    const EcuVersionTraits traits;
    std::vector<int> widths;
    // Starts from the titles, so a column with short cells or none is still wide enough for its
    // heading.
    for (const auto& column : traits.columns) widths.push_back(dc.GetTextExtent(wxString(column.title)).x);
    for (const auto& [name, versions] : m_shown)
        for (const auto& [key, record] : versions) {
            const InstalledEcuRow row = rowFor(record);
            for (std::size_t c = 0; c < widths.size(); ++c)
                widths[c] = std::max(widths[c], dc.GetTextExtent(wxString(traits.getDisplayText(row, int(c)))).x);
        }
    // Each cell's margins; the list shares its width among the columns by
    // fixed fractions, so the column that needs the most for its share
    // sets the whole. Then the list's frame and its vertical bar.
    const int cellMargins = 2 * dc.GetCharWidth() + 8;
    vorn::gui::GridAxis* axis = m_versionsGrid->columnAxis();
    double columns = 0;
    for (std::size_t c = 0; c < widths.size(); ++c) {
        // A column that needs 90 pixels and gets a quarter of the width asks for 360 in total, one
        // that needs 120 and gets half asks for 240; the larger, 360, is kept. Where no share is
        // known the need is added on instead.
        const double share = axis && int(c) < axis->count() ? double(axis->sizeFraction(int(c))) : 0.0;
        const double needed = widths[c] + cellMargins;
        columns = share > 0 ? std::max(columns, needed / share) : columns + needed;
    }
    const int versions = int(std::ceil(columns)) + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, m_versionsGrid) + 4;
    // Before the first layout the sash may not have its real size yet, so the larger of its wanted
    // and present widths counts.
    const int sash = m_splitter->sash() ? std::max(m_splitter->sash()->GetBestSize().x, m_splitter->sash()->GetSize().x) : 0;
    return namesWidth() + sash + versions;
}

InstalledEcuRow InstalledEcuPanel::rowFor(const EcuInstallation& record) const {
    // The full path is resolved once and kept in the row, where the file text, the tooltip and the
    // menu take it from.
    return InstalledEcuRow{record, m_store->absolutePath(record)};
}

// An index into m_names, or -1 when nothing is selected or the row lies past the end.
int InstalledEcuPanel::currentNameRow() const {
    const int row = m_namesGrid->rootSelection().front().row();
    return row >= 0 && row < m_names->count() ? row : -1;
}

// The root selection counts in rows of m_versions, whatever order the proxy shows them in, so the
// result can index its items directly.
int InstalledEcuPanel::currentVersionRow() const {
    const int row = m_versionsGrid->rootSelection().front().row();
    return row >= 0 && row < m_versions->count() ? row : -1;
}

void InstalledEcuPanel::refresh() {
    // A refresh can be asked for again while one is running, for example by the store's signal or
    // by scanIfNeeded(). The inner call must not empty the lists that the outer one is filling.
    if (m_refreshing) return;
    m_refreshing = true;
    {
        wxBusyCursor busy;
        // Must be read before the models are cleared, since it looks the selected rows up in them.
        // It is kept as name and version, because row numbers mean nothing after the refill.
        const EcuNameAndVersion remembered = currentSelection();
        m_names->clear();
        m_versions->clear();
        m_versionsName.clear();
        m_namesGrid->clearSelection();
        m_versionsGrid->clearSelection();
        if (!showInstalledOnly()) scanIfNeeded();
        // The box is asked a second time on purpose: a cancelled scan ticks it again, and the list
        // then comes from the store instead of the empty cache.
        m_shown = showInstalledOnly() ? installedEcuMap(*m_store) : m_scanCache;
        for (const auto& [name, versions] : m_shown) m_names->items.push_back(name);
        // Sorts without regard to case; names that differ only in case stay in the order the map
        // gave them.
        std::stable_sort(m_names->items.begin(), m_names->items.end(),
                         [](const String& a, const String& b) { return a.CmpNoCase(b) < 0; });
        // The items were changed directly, so the grid learns of them only through this reset. It
        // has to come before select(), which sets and scrolls to rows.
        m_names->notifyReset();
        // If the remembered version is gone its name stays selected; if the name is gone too,
        // nothing is.
        select(remembered);
    }
    m_refreshing = false;
}

void InstalledEcuPanel::scanIfNeeded() {
    // An empty cache stands for "not scanned yet", so a folder in which nothing was found is
    // scanned again at the next refresh.
    if (!m_scanCache.empty()) return;
    vorn::GuardedPtr<InstalledEcuPanel> self(this);
    InstalledEcuMap found;
    const bool complete = getAllVynFiles(this, *m_store, found);
    if (!self.get()) return;
    if (!complete) {
        // The refresh under way goes on with the installed definitions.
        m_installedOnly->SetValue(true);
        refresh();
        return;
    }
    m_scanCache = std::move(found);
}

void InstalledEcuPanel::onShowInstalledOnly(bool) {
    // Dropping the cache makes the next listing of all files read the folder anew.
    m_scanCache.clear();
    refresh();
}

// Gives name and version when a version is selected, the name with an empty version when only a
// name is, and two empty texts otherwise.
EcuNameAndVersion InstalledEcuPanel::currentSelection() const {
    if (const EcuInstallation* record = selectedEcu()) return nameAndVersionKey(record->identity);
    const int nameRow = currentNameRow();
    if (nameRow >= 0) return {m_names->items[static_cast<std::size_t>(nameRow)], String()};
    return {};
}

void InstalledEcuPanel::onNameSelected() {
    const int row = currentNameRow();
    if (row < 0) {
        m_versions->clear();
        m_versionsName.clear();
        return;
    }
    fillVersions(m_names->items[static_cast<std::size_t>(row)]);
}

void InstalledEcuPanel::fillVersions(const String& name) {
    // The selection goes before the rows do, so that it never points into the records of the
    // previous name.
    m_versionsGrid->clearSelection();
    m_versions->clear();
    // Records which name the list belongs to; select() compares it to avoid filling the list
    // twice.
    m_versionsName = name;
    const auto found = m_shown.find(name);
    if (found != m_shown.end())
        for (const auto& [key, record] : found->second) m_versions->items.push_back(rowFor(record));
    // Skipped for an empty list, whose last row would be -1.
    if (!m_versions->items.empty()) m_versions->rowsInserted(vorn::rootIndex(), 0, m_versions->count() - 1);
    // Sets the order of the model's own rows by version. The proxy sorts on top of this, and the
    // reset below announces the rows in their new places.
    std::stable_sort(m_versions->items.begin(), m_versions->items.end(),
                     [](const InstalledEcuRow& a, const InstalledEcuRow& b) {
                         return a.record.identity.version() < b.record.identity.version();
                     });
    m_versions->notifyReset();
}

// Returns true only if both name and version were found. A known name with an unknown version
// returns false but leaves that name selected and its versions listed.
bool InstalledEcuPanel::select(const EcuNameAndVersion& pair) {
    int nameRow = -1;
    for (int r = 0; r < m_names->count() && nameRow < 0; ++r)
        if (m_names->items[static_cast<std::size_t>(r)] == pair.first) nameRow = r;
    if (nameRow < 0) return false;
    const vorn::ModelSelection name{vorn::ModelIndex(nameRow, -1)};
    m_namesGrid->setRootSelection(name);
    m_namesGrid->scrollToRootSelection(name);
    // Selecting the name above may already have filled the list through the selection signal.
    // Without a signal, for instance when the selection did not change, it is filled here.
    if (m_versionsName != pair.first) fillVersions(pair.first);
    for (int r = 0; r < m_versions->count(); ++r) {
        if (nameAndVersionKey(m_versions->items[static_cast<std::size_t>(r)].record.identity) != pair) continue;
        const vorn::ModelSelection version{vorn::ModelIndex(r, -1)};
        m_versionsGrid->setRootSelection(version);
        m_versionsGrid->scrollToRootSelection(version);
        return true;
    }
    return false;
}

// Takes name and version from the store's record, not from the identity passed in. An identity the
// store does not know leaves the selection as it is.
bool InstalledEcuPanel::select(const vorncom::EcuIdentity& identity) {
    EcuInstallation record;
    if (!m_store->findByIdentity(identity, &record)) return false;
    return select(nameAndVersionKey(record.identity));
}

// The pointer leads into m_versions and is valid only until the list is next filled or cleared.
// Callers that change the store copy the record first.
const EcuInstallation* InstalledEcuPanel::selectedEcu() const {
    const int row = currentVersionRow();
    return row < 0 ? nullptr : &m_versions->items[static_cast<std::size_t>(row)].record;
}

bool InstalledEcuPanel::hasSelection() const { return currentNameRow() >= 0 && currentVersionRow() >= 0; }

void InstalledEcuPanel::installSelectedIfNeeded() {
    const EcuInstallation* selected = selectedEcu();
    if (!selected) return;
    // A copy, because installing can signal a change and refresh() would then empty the list that
    // holds the selected record.
    const EcuInstallation record = *selected;
    try {
        EcuInstallation installed;
        // Being known to the store is not enough: a record whose file has disappeared is installed
        // again.
        if (m_store->findByIdentity(record.identity, &installed) && fileExists(m_store->absolutePath(installed)))
            return;
        // Prefers the record's own file and falls back to the path it originally came from when
        // that file is not there.
        m_store->installFile(fileExists(record.fileName) ? record.fileName : record.originalPath);
    } catch (...) {
        showError(this, vorn::tr("ECU Definition Installation Error\n\n") + vorn::exceptionText(std::current_exception()));
    }
}

void InstalledEcuPanel::onVersionActivated(const vorn::ModelIndex& index) {
    // A double click below the rows comes with a row past the end.
    if (m_doubleClickOffRows) {
        m_doubleClickOffRows = false;
        return;
    }
    // This index counts rows as displayed, so it is checked against the proxy and not against
    // m_versions.
    if (index.row() < 0 || index.row() >= m_versionsSort->rowCount(vorn::rootIndex())) return;
    // Translates the displayed row to the model's: the first row on screen may be the fourth
    // record in m_versions. The result is checked again before use.
    const vorn::ModelIndex root = m_versionsGrid->toRoot(index);
    if (root.row() < 0 || root.row() >= m_versions->count()) return;
    m_versionsGrid->setRootSelection(vorn::ModelSelection(vorn::ModelIndex(root.row(), -1)));
    // Passes a copy of the identity, as a handler that changes the store could make the record's
    // pointer stale while it is still in use.
    if (const EcuInstallation* record = selectedEcu()) activated(vorncom::EcuIdentity(record->identity));
}

void InstalledEcuPanel::onInstall() {
    VynOpenOptions options;
    options.parent = this;
    options.store = m_store;
    // Parent and store must be set by now, and the options are used only by the next call. The
    // lists then follow through the store's signal.
    installDefinitionWindows(options);
    chooseAndLoadDefinition(options);
}

void InstalledEcuPanel::onUninstall() {
    const EcuInstallation* selected = selectedEcu();
    if (!selected) return;
    // Copied because uninstalling signals a change, and the refresh that follows clears the row
    // the pointer leads to.
    const EcuInstallation record = *selected;
    const auto [name, version] = nameAndVersionKey(record.identity);
    // Asks the store where the definition with this name and version is installed, instead of
    // relying on the path held in the row.
    const String path = m_store->installedPathByNameAndVersion(name, version);
    try {
        // With no file left there is nothing to decide, so the record is removed without a
        // question.
        if (!fileExists(path)) {
            m_store->uninstall(record);
            return;
        }
        gw::TaskDialog question(this, uninstallQuestion(record, path, isReadOnly(path), m_store->isAutoInstallRunning()));
        // Any answer but the two handled below, such as closing the dialog, changes nothing.
        const int answer = question.ShowModal();
        if (answer == wxID_OK) {
            m_store->uninstall(record);
        } else if (answer == wxID_DELETE) {
            std::error_code ignored;
            fs::remove(toPath(path), ignored);
            m_store->uninstall(record);
        }
    } catch (...) {
        showError(this, vorn::exceptionText(std::current_exception()));
    }
}

String InstalledEcuPanel::currentInstalledPath() const {
    const int row = currentVersionRow();
    return row < 0 ? String() : m_versions->items[static_cast<std::size_t>(row)].installedPath;
}

// Empty without a selected version, which makes the context menu stay away altogether. The actions
// hold their own copy of the path, so they do not depend on the row still being there when they
// run.
std::vector<InstalledEcuPanel::MenuEntry> InstalledEcuPanel::versionsMenuEntries() {
    std::vector<MenuEntry> entries;
    if (currentVersionRow() < 0) return entries;
    const String path = currentInstalledPath();
    entries.push_back({vorn::tr("Open containing folder"), [path] { showInFileManager(path); }});
    if (hasVynEditor()) entries.push_back({vorn::tr("Edit"), [path] { openInVynEditor(path); }});
    return entries;
}

void InstalledEcuPanel::onVersionsContextMenu() {
    const std::vector<MenuEntry> entries = versionsMenuEntries();
    if (entries.empty()) return;
    gw::MenuPopup menu;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The icon belongs to "Open containing folder" and is given by position, so that entry has
        // to stay first.
        if (i == 0)
            menu.append(entries[i].label, gw::findThemedPng("search"), entries[i].action);
        else
            menu.append(entries[i].label, entries[i].action);
    }
    PopupMenu(&menu);
}

// ---- the scan -------------------------------------------------------------------

bool InstalledEcuPanel::getAllVynFiles(wxWindow* parent, vorncom::EcuInstallHandler& store,
                                       InstalledEcuMap& result) {
    // Turns null when the parent window is destroyed during the modal loop. The flag below tells
    // that case from a call made without a parent.
    wxWeakRef<wxWindow> owner(parent);
    const bool watchOwner = parent != nullptr;
    // Created on the heap as a child of the parent, which may destroy it early, so from here on it
    // is reached through a guarded pointer.
    auto* dialog = new gw::ProgressDialog(parent, gw::messageBoxTitle(String()), 0);
    dialog->addMessage(vorn::tr("Scanning ECU definition files..."), 0, false);
    dialog->setProgress(-1);
    vorn::GuardedPtr<gw::ProgressDialog> shown(dialog);

    auto progress = std::make_shared<vorn::Signal<double>>();
    auto done = std::make_shared<vorn::Signal<>>();
    // The handlers capture just the guarded dialog, so a report that arrives after the dialog has
    // gone does nothing.
    progress->connect([shown](double value) {
        if (gw::ProgressDialog* d = shown.get()) d->setProgress(value);
    });
    done->connect([shown] {
        // Accepts only while the dialog is still modal, because the user may have closed it before
        // the worker reported its end.
        if (gw::ProgressDialog* d = shown.get(); d && d->IsModal()) d->accept();
    });
    // Two separate flags: stopListing is raised whenever the dialog has ended, cancel only if it
    // did not end with OK. The worker shares ownership of both, as it does of the list.
    auto stopListing = std::make_shared<std::atomic<bool>>(false);
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    const String folder = store.definitionsFolder();
    // The list belongs to the worker until it is joined.
    auto listed = std::make_shared<std::vector<EcuInstallation>>();
    vorn::FunctionThread task(
        String("EcuScan Thread"),
        [folder, stopListing, cancel, listed, progressProxy = vorn::SignalProxy<double>(*progress),
         doneProxy = vorn::SignalProxy<>(*done)] {
            try {
                *listed = scanStoreDefinitions(folder, *stopListing, *cancel, [&](double share) {
                    // The worker does not touch the dialog itself; progress and completion are
                    // handed over as posted delegates.
                    vorn::postDelegate([progressProxy](double value) { progressProxy(value); }, share);
                });
            } catch (...) {
                // Nothing listed; the dialog still ends.
            }
            vorn::postDelegate([doneProxy] { doneProxy(); });
        });
    task.start();

    const int answer = dialog->ShowModal();
    *stopListing = true;
    // Both flags must be set before the join below, or a cancelled scan would keep the caller
    // waiting until it had gone through the folder.
    if (answer != wxID_OK) *cancel = true;
    std::vector<EcuInstallation> found;
    {
        wxBusyCursor busy;
        // Once joined, the worker can no longer write to the list, and it may be moved out without
        // a lock.
        task.join();
        found = std::move(*listed);
    }
    // The dialog went with its parent when that was destroyed meanwhile.
    if (gw::ProgressDialog* d = shown.get()) d->Destroy();
    // Reported as not complete when the parent has gone, so the caller does not take over the
    // records.
    if (watchOwner && !owner) return false;
    if (*cancel) return false;
    // Reached only by a scan that was not cancelled; on the false returns above the caller's map
    // is left as it was.
    result.clear();
    for (const EcuInstallation& record : found) addInstalledEcu(result, record);
    return true;
}

}  // namespace qvcore
