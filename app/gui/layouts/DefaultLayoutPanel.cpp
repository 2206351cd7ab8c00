/*
 * Shows layout records in a sorted grid that is filled in two stages: refresh() clears the model
 * and collects paths on the GUI thread, then a reader thread loads their summaries and onResult()
 * fills the model. A request number ties the stages together, so the result of an earlier list is
 * dropped. Rows picked in the grid are mapped through the sort proxy to the model and announced by
 * layoutSelected and layoutActivated. A removal, an installation or a new identity leads back to
 * refresh().
 */
#include "app/gui/layouts/DefaultLayoutPanel.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/layouts/DefaultLayouts.h"
#include "app/base/layouts/FileNaming.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/layouts/BrowserSupport.h"
#include "app/gui/layouts/LayoutFileBrowser.h"
#include "app/gui/layouts/LayoutHooks.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Exception.h"
#include "framework/core/Files.h"
#include "framework/core/FolderScan.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/Paths.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/grids/GridColumnWidths.h"
#include "framework/gui/grids/HeaderView.h"
#include "framework/gui/grids/ModelTraitsRenderer.h"
#include "framework/gui/shell/HelpIds.h"
#include "framework/gui/shell/MessageBox.h"
#include "framework/gui/shell/Throbber.h"
#include "framework/services/parsers/VersionCode.h"

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <atomic>
#include <set>

namespace vorn::layouts {

using namespace gui::wx;

namespace {

// Counts reader objects from construction to destruction, so a reader that has done its work still
// counts until its completion deletes it.
std::atomic<int> g_liveReaders{0};

const char* kColumnsKey = "DefaultLayoutPanel/columns";

VersionCode tagOf(const String& text) { return VersionCode(toUtf8(text)); }

}  // namespace

// ---- the reader thread ------------------------------------------------------------------

DefaultLayoutEnumeratorThread::DefaultLayoutEnumeratorThread(std::vector<String> paths, int requestId)
    : Thread(String("Layouts Thread")), m_paths(std::move(paths)), m_requestId(requestId) {
    ++g_liveReaders;
}

DefaultLayoutEnumeratorThread::~DefaultLayoutEnumeratorThread() {
    // Joined here because run() uses m_paths and m_stop, which are gone by the time the base
    // destructor runs.
    stopAndJoin();
    --g_liveReaders;
}

int DefaultLayoutEnumeratorThread::liveCount() { return g_liveReaders.load(); }

void DefaultLayoutEnumeratorThread::run() {
    auto result = std::make_shared<EnumeratedLayouts>();
    result->requestId = m_requestId;
    for (const String& path : m_paths) result->layouts.emplace_back(path);
    // Reading ends early on requestStop() or when the thread is no longer marked as running. The
    // partial result is posted all the same, because the posted delegate is also what deletes the
    // thread.
    readLayoutSummaries(result->layouts, [this] { return m_stop || !isRunning(); });
    GuardedPtr<DefaultLayoutEnumeratorThread> self(this);
    EnumeratedLayoutsPtr done = result;
    postDelegate([self, done] {
        DefaultLayoutEnumeratorThread* thread = self.get();
        if (!thread) return;
        // Listeners are called while the thread object is still whole; the join and the delete
        // come after them, and nothing may use the pointer after that.
        thread->finished(done);
        // The completion: wait for the body to end, then go.
        wxBusyCursor busy;
        thread->join();
        delete thread;
    });
}

// ---- the model --------------------------------------------------------------------------

DefaultLayoutModelTraits::DefaultLayoutModelTraits() {
    Column& variant = addColumn(tr("Variant"));
    variant.showIcon = true;
    variant.displayTextFunction = [](const LayoutFileInfo& info) { return info.variant; };
    variant.roleData[IconRole] = [](const LayoutFileInfo& info) {
        static const Icon active = findThemedPng(String("active-layout.png"));
        // The same size, fully transparent, so that the texts line up.
        static const wxBitmap blank = [] {
            const wxSize size = active.bitmap(100).GetSize();
            // A width or height that is not positive falls back to 16, since an image needs a real
            // extent.
            wxImage image(size.x > 0 ? size.x : 16, size.y > 0 ? size.y : 16);
            // SetAlpha() needs an alpha channel, so it is created before the loop clears it.
            image.InitAlpha();
            for (int y = 0; y < image.GetHeight(); ++y)
                for (int x = 0; x < image.GetWidth(); ++x) image.SetAlpha(x, y, 0);
            return wxBitmap(image);
        }();
        return info.active ? Variant(active) : Variant(blank);
    };
    Column& version = addColumn(tr("Version"));
    version.displayTextFunction = &DefaultLayoutModelTraits::versionText;
    Column& date = addColumn(tr("Date"));
    date.displayTextFunction = [](const LayoutFileInfo& info) { return info.date; };
    // Sorting by the number keeps the rows in time order whatever form the displayed date has.
    date.roleData[SortRole] = [](const LayoutFileInfo& info) { return Variant(static_cast<int64_t>(info.timestamp)); };
    Column& type = addColumn(tr("Install Type"));
    type.displayTextFunction = [](const LayoutFileInfo& info) { return info.installType; };
}

String DefaultLayoutModelTraits::versionText(const LayoutFileInfo& info) {
    const String text = info.ecuText();
    return text.empty() ? String(tr("Any")) : text;
}

String DefaultLayoutModelTraits::getDisplayText(const LayoutFileInfo& info, int column) const {
    // The numbers follow the order of the addColumn() calls in the constructor, so a column moved
    // there must be moved here too.
    switch (column) {
    case 0: return info.variant;
    case 1: return versionText(info);
    // Zero padding makes text order equal to number order: unpadded, 9 would come after 10, but
    // ...09 comes before ...10. Twenty digits are enough for the largest unsigned 64-bit number.
    case 2: return String::Format("%020llu", static_cast<unsigned long long>(info.timestamp));
    case 3: return info.installType;
    default: return String();
    }
}

// ---- the panel --------------------------------------------------------------------------

DefaultLayoutPanel::DefaultLayoutPanel(wxWindow* parent) : Panel(parent, wxString("DefaultLayoutPanel"), wxTAB_TRAVERSAL) {
    // Taken once at construction; onResult() marks the record whose path equals it as active.
    m_activePath = activeLayoutPath();
    const int gap = defaultSpacing();
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* radios = new wxBoxSizer(wxHORIZONTAL);
    // wxRB_GROUP starts a group that the next two buttons join, so the three exclude each other.
    m_installed = new wxRadioButton(this, wxID_ANY, tr("Installed Layouts"), wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_allWorking = new wxRadioButton(this, wxID_ANY, tr("All Working Layouts"));
    m_ecuWorking = new wxRadioButton(this, wxID_ANY, tr("Working Layouts"));
    m_installed->SetValue(true);
    for (wxRadioButton* radio : {m_installed, m_allWorking, m_ecuWorking}) radios->Add(radio, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    radios->AddStretchSpacer();
    m_throbber = new Throbber(this);
    m_throbber->Hide();
    radios->Add(m_throbber, 0, wxALIGN_CENTER_VERTICAL);
    sizer->Add(radios, 0, wxEXPAND | wxBOTTOM, gap);

    m_sort.setSourceModel(&m_model);
    m_list = new ModelGrid(this, wxVSCROLL | wxHSCROLL | wxBORDER_THEME);
    // The grid shows the sorted view, so a row number from the grid must be mapped back before it
    // indexes m_model.items.
    m_list->setModel(&m_sort);
    m_list->setDefaultRenderer(createTraitsRenderer(&m_model).get(), true);
    m_list->setSelectionUnit(1);
    if (HeaderViewGridAdapter* adapter = m_list->createHeaderView()) {
        if (HeaderView* header = adapter->setSortProxy(&m_sort)) {
            header->setSortable(1);
            header->setSortIndicator(1, SortAscending);
        }
    }
    // Column 1 is the version; the indicator set on the header above names the same column and
    // direction.
    m_sort.setSort(1, SortAscending);
    const int widths[] = {200, 140, 140};
    // Only the first three of the four columns get a width here; "Install Type" keeps the grid's
    // own.
    for (int c = 0; c < 3; ++c) m_list->setColWidth(c, static_cast<float>(scaleInt(this, widths[c])));
    sizer->Add(m_list, 1, wxEXPAND);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_install = new Button(this, findThemedPng(String("folder-open.png")), tr("Install..."));
    m_remove = new Button(this, findThemedPng(String("delete.png")), tr("Remove"));
    m_showAll = new wxCheckBox(this, wxID_ANY, tr("Show All Installations"));
    buttons->Add(m_install, 0, wxRIGHT, gap);
    buttons->Add(m_remove, 0, wxRIGHT, gap);
    buttons->AddStretchSpacer();
    buttons->Add(m_showAll, 0, wxALIGN_CENTER_VERTICAL);
    sizer->Add(buttons, 0, wxEXPAND | wxTOP, gap);
    SetSizer(sizer);

    detail::assignHelpTopic("DefaultLayoutPanel/factoryTabs", m_installed);
    detail::assignHelpTopic("DefaultLayoutPanel/workingLayoutAll", m_allWorking);
    detail::assignHelpTopic("DefaultLayoutPanel/workingLayoutCurrentEcu", m_ecuWorking);
    detail::assignHelpTopic("DefaultLayoutPanel/installButton", m_install);
    detail::assignHelpTopic("DefaultLayoutPanel/removeButton", m_remove);
    detail::assignHelpTopic("DefaultLayoutPanel/showAllInstallations", m_showAll);
    detail::assignHelpTopic("DefaultLayoutPanel/list", m_list);

    // wxWidgets sends this event for a user's click, not for SetValue(), so code that switches a
    // button itself has to call refresh() as well.
    for (wxRadioButton* radio : {m_installed, m_allWorking, m_ecuWorking})
        radio->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { refresh(); });
    m_showAll->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { refresh(); });
    m_list->selectionChanged.connect([this](ModelSelection&) { onSelectionChanged(); }, this);
    m_list->activated.connect([this](ModelIndex index) { onActivated(index); }, this);
    m_list->doubleClicked.connect([this](ModelIndex index) { onActivated(index); }, this);
    m_remove->clicked.connect([this] { removeSelected(); }, this);
    m_install->clicked.connect([this] { install(); }, this);

    // Stays hidden until setIdentity() supplies an ECU name for its label.
    m_ecuWorking->Hide();
    m_remove->Enable(false);
    refresh();
    try {
        // Loaded after the default widths are set, so that stored columns override them.
        GridColumnsSetting(*m_list, String(kColumnsKey))->load(::appSettings().user);
    } catch (const std::exception&) {
        // A column layout that cannot be read leaves the defaults.
    }
}

DefaultLayoutPanel::~DefaultLayoutPanel() {
    try {
        GridColumnsSetting(*m_list, String(kColumnsKey))->save(::appSettings().user);
    } catch (const std::exception&) {
        // Nowhere to keep it.
    }
    // Once disconnected, a result still on its way cannot reach the dying panel. The reader is not
    // waited for: it stops after its current file and deletes itself on the GUI thread.
    m_threadConnection.disconnect();
    if (DefaultLayoutEnumeratorThread* thread = m_thread.get()) thread->requestStop();
    // The grid is a child window and outlives m_sort and m_model, which are destroyed before the
    // base class removes the children. It must let go of them here, after the columns were saved.
    m_list->detachModel();
}

bool DefaultLayoutPanel::installedMode() const { return m_installed->GetValue(); }

std::vector<String> DefaultLayoutPanel::listPaths() const {
    // The "Show All Installations" box matters only in this mode; both working modes scan the
    // templates folder instead.
    if (installedMode()) return m_showAll->GetValue() ? allInstalledLayouts(m_identity) : defaultLayoutPaths(m_identity);
    const String folder = joinPath(appFolder(1, true), String("templates"));
    String patterns = String("*") + kLayoutExtension;
    if (m_ecuWorking->GetValue()) {
        const String name = identityEcuName(m_identity);
        // Two sets of masks are joined by a semicolon, one built with "*" and one with an empty
        // text in the same place, and a file may match both.
        patterns = ecuFileMasks(name, String("*"), String(kLayoutExtension), false) + String(";") +
                   ecuFileMasks(name, String(), String(kLayoutExtension), false);
    }
    StringList files;
    scanFolder(files, folder, patterns);
    std::vector<String> paths(files.begin(), files.end());
    // unique() removes only neighbouring duplicates, so the sort has to come first. A path found
    // twice is then read and listed once.
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    return paths;
}

void DefaultLayoutPanel::refresh() {
    wxBusyCursor busy;
    if (DefaultLayoutEnumeratorThread* thread = m_thread.get()) {
        // The old reader is left to end by itself. Its result no longer arrives here and it
        // deletes itself afterwards, so clearing m_thread below leaks nothing.
        m_threadConnection.disconnect();
        thread->requestStop();
    }
    m_thread = nullptr;
    m_model.clear();
    const std::vector<String> paths = listPaths();
    // An ECU without working layouts falls back to the installed ones. Setting that button clears
    // m_ecuWorking, so the nested call cannot come through here again.
    if (paths.empty() && m_ecuWorking->GetValue()) {
        m_installed->SetValue(true);
        refresh();
        return;
    }
    if (!paths.empty()) {
        // Raised before the reader is created, so the reader carries the number that onResult()
        // compares with.
        ++m_requestId;
        m_throbber->Show();
        m_throbber->setRunning(true);
        Layout();
        auto* thread = new DefaultLayoutEnumeratorThread(paths, m_requestId);
        m_thread = thread;
        m_threadConnection = thread->finished.connect([this](EnumeratedLayoutsPtr result) { onResult(result); }, this);
        thread->start();
    } else {
        m_throbber->setRunning(false);
        m_throbber->Hide();
    }
    selectPreferredRow();
}

void DefaultLayoutPanel::onResult(const EnumeratedLayoutsPtr& result) {
    // A second check beside the disconnecting: while request 5 is being read, a result numbered 4
    // is dropped and the throbber keeps turning for 5.
    if (!result || result->requestId != m_requestId) return;
    // The reader deletes itself after this signal; clearing the pointer now makes isReading()
    // false at once.
    m_thread = nullptr;
    m_throbber->setRunning(false);
    m_throbber->Hide();
    m_model.clear();
    // Copied because the shared result is const and the active mark is set on each record.
    for (LayoutFileInfo info : result->layouts) {
        info.active = !m_activePath.empty() && info.path == m_activePath;
        m_model.items.push_back(std::move(info));
    }
    // The records go straight into items, so their insertion is announced by hand. The range
    // includes its last row: three records give 0 to 2, while an empty list would give 0 to -1.
    if (!m_model.items.empty()) m_model.rowsInserted(invalidIndex(), 0, m_model.count() - 1);
    m_model.notifyAllChanged();
    selectPreferredRow();
}

// Only the first selected index counts. The range check turns an index that cannot be mapped into
// -1, which lets callers index items directly with any other result.
int DefaultLayoutPanel::selectedRow() const {
    const ModelSelection& selection = m_list->selection();
    if (selection.isEmpty()) return -1;
    const ModelIndex mapped = m_sort.mapToModel(selection.front(), &m_model);
    return mapped.row() >= 0 && mapped.row() < m_model.count() ? mapped.row() : -1;
}

// Keeps an existing selection, so a caller that wants a fresh choice clears it first. Among the
// rows of the current ECU name, installed mode prefers the exact version, then the nearest lower
// one, then the nearest higher one; the working modes take the latest time stamp.
void DefaultLayoutPanel::selectPreferredRow() {
    if (!m_list->selection().isEmpty() || m_model.count() == 0) return;
    const String name = identityEcuName(m_identity);
    const String versionText = identityVersion(m_identity);
    const VersionCode version = tagOf(versionText);
    int chosen = -1;
    if (installedMode()) {
        int below = -1, above = -1;
        for (int row = 0; row < m_model.count(); ++row) {
            const LayoutFileInfo& info = m_model.items[static_cast<std::size_t>(row)];
            if (info.ecuName.trimmed() != name) continue;
            if (info.version == versionText) {
                chosen = row;
                break;
            }
            const VersionCode tag = tagOf(info.version);
            // Below climbs to the highest version under the wanted one, and above sinks to the
            // lowest over it. With 20 wanted and 10, 15 and 30 listed, below goes from 10 to 15,
            // above is 30, and 15 is chosen.
            if (tag < version) {
                if (below < 0 || tagOf(m_model.items[static_cast<std::size_t>(below)].version) < tag) below = row;
            } else if (version < tag) {
                if (above < 0 || tag < tagOf(m_model.items[static_cast<std::size_t>(above)].version)) above = row;
            }
        }
        if (chosen < 0) chosen = below >= 0 ? below : above;
    } else {
        for (int row = 0; row < m_model.count(); ++row) {
            const LayoutFileInfo& info = m_model.items[static_cast<std::size_t>(row)];
            if (info.ecuName.trimmed() != name) continue;
            // Only a strictly later time stamp replaces the choice, so of two equal ones the
            // earlier model row stays.
            if (chosen < 0 || m_model.items[static_cast<std::size_t>(chosen)].timestamp < info.timestamp) chosen = row;
        }
    }
    if (chosen < 0) return;
    // The choice is a model row; the grid needs its position in the sorted view.
    const ModelIndex shown = m_sort.mapFromModel(&m_model, m_model.index(chosen, 0, invalidIndex()));
    if (shown.row() < 0) return;
    m_list->setSelection(ModelSelection(ModelIndex(shown.row(), INT_MAX)));
    m_list->scrollToIndex(shown);
}

LayoutFileInfo DefaultLayoutPanel::selectedInfo() const {
    const int row = selectedRow();
    // No selection gives a default record, so callers need no row check of their own.
    return row < 0 ? LayoutFileInfo() : m_model.items[static_cast<std::size_t>(row)];
}

bool DefaultLayoutPanel::canRemove() const {
    const int row = selectedRow();
    if (row < 0) return false;
    const String& path = m_model.items[static_cast<std::size_t>(row)].path;
    if (path.empty()) return false;
    const String factory = appFolder(3, false);
    // The closing slash limits the match to whole folder names: with /a/b as the folder, /a/b/x is
    // inside and cannot be removed, while /a/b2/x is not held back.
    return !path.StartsWith(endsWith(factory, String("/")) ? factory : factory + String("/"));
}

void DefaultLayoutPanel::onSelectionChanged() {
    const LayoutFileInfo info = selectedInfo();
    m_selectedPath = info.path;
    // A listener may destroy the panel, so the button is touched only if the guard still holds.
    // The path is stored before the signal, so that listeners asking selectedPath() get the new
    // one.
    GuardedPtr<DefaultLayoutPanel> self(this);
    layoutSelected(info);
    if (self.get()) m_remove->Enable(canRemove());
}

void DefaultLayoutPanel::onActivated(const ModelIndex& index) {
    // The row comes from the index the grid reports, not from the selection, and is mapped because
    // that index belongs to the sorted view.
    const ModelIndex mapped = m_sort.mapToModel(index, &m_model);
    if (mapped.row() < 0 || mapped.row() >= m_model.count()) return;
    m_selectedPath = m_model.items[static_cast<std::size_t>(mapped.row())].path;
    layoutActivated(m_selectedPath);
}

void DefaultLayoutPanel::removeSelected() {
    if (!canRemove()) return;
    // Copied before the question opens, because events go on during the modal box and a reader's
    // result may refill the model meanwhile.
    const String path = selectedInfo().path;
    if (!fileExists(path)) return;
    const int answer = appBox(String(tr("Remove Layout\n\nAre you sure you want to delete\n%0")).arg(fileName(path)).str(),
                              wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, this);
    if (answer != wxID_YES) return;
    deleteFile(path);
    // Without this, selectPreferredRow() could find the old selection and make no new choice after
    // the reload.
    m_list->clearSelection();
    refresh();
}

void DefaultLayoutPanel::install() {
    auto* browser = new LayoutFileBrowser(this, tr("Install Layout"), false, String());
    vorncom::EcuIdentity withoutVersion;
    // Only the name is handed on, so the browser is not tied to the version of the current ECU.
    withoutVersion.set("Name", identityEcuName(m_identity));
    browser->setIdentity(withoutVersion);
    browser->showBrowsePage();
    browser->hideInstalledPage();
    browser->hideReplaceTabs();
    if (browser->ShowModal() == wxID_OK) {
        try {
            // The path is read while the dialog still exists. If the installation throws a
            // framework exception, the message is shown and refresh() is skipped, so the list
            // stays as it was.
            installLayout(browser->selectedPath());
            refresh();
        } catch (const Exception& e) {
            appErrorBox(e.message(), wxOK, this);
        }
    }
    browser->Destroy();
}

void DefaultLayoutPanel::setIdentity(const vorncom::EcuIdentity& identity) {
    m_identity = identity;
    if (identity.empty()) {
        const bool wasSelected = m_ecuWorking->GetValue();
        m_ecuWorking->Hide();
        // Hiding a radio button does not deselect it. Without the switch, listPaths() would go on
        // building masks from an empty ECU name.
        if (wasSelected) m_installed->SetValue(true);
    } else {
        m_ecuWorking->SetLabel(String(tr("%0 Working Layouts")).arg(identityEcuName(identity)).str());
        m_ecuWorking->Show();
        // A new ECU always brings its working layouts to the front; refresh() goes back to the
        // installed ones when there are none.
        m_ecuWorking->SetValue(true);
    }
    Layout();
    // Cleared so that a row chosen for the previous ECU does not block the preferred row of the
    // new one.
    m_list->clearSelection();
    refresh();
    selectPreferredRow();
}

}  // namespace vorn::layouts
