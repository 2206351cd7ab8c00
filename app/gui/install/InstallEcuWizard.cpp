/*
 * Finds a definition file for an ECU identity through a two-page wizard and turns the chosen
 * result into an installed, loaded definition. The results page asks the flow for the settings
 * page when it is shown, starts a search object from those settings and fills its list from the
 * search's signals, while a timer polls progress and the current file. The two functions that run
 * the wizard create it on the heap, run it modally, install the path of the selected row and only
 * then destroy it. One process-wide slot names the wizard constructed last, and the automatic
 * entry checks it before it builds another.
 */
#include "app/gui/install/InstallEcuWizard.h"

#include "app/base/install/InstallRequests.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/install/DefinitionPrompts.h"
#include "ecu/definition/Vyn.h"
#include "framework/core/FsPath.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/DirBrowseEdit.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconLabel.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/grids/AnimTimer.h"
#include "framework/gui/grids/GridColumnWidths.h"
#include "framework/gui/grids/HeaderView.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/MessageBox.h"
#include "framework/gui/shell/ProgressDialog.h"

#include <wx/sizer.h>

#include <filesystem>

namespace qvcore {

namespace fs = std::filesystem;
namespace gw = vorn::gui::wx;
using vorn::String;
using vorncom::EcuIdentity;

namespace {

// The guarded pointer reads as null once the wizard is gone, so the destructor has no need to
// clear the slot. A second wizard simply takes the slot over.
vorn::GuardedPtr<InstallEcuSearchFlow>& currentFlowSlot() {
    static vorn::GuardedPtr<InstallEcuSearchFlow> current;
    return current;
}

// The error_code overload keeps is_directory from throwing, so a path that cannot be read counts
// as no folder.
bool isFolder(const String& path) {
    std::error_code error;
    return !path.empty() && fs::is_directory(vorn::toFsPath(path), error);
}

// Strips repeated separators but keeps at least one character: "/defs//" becomes "/defs", while
// "/" stays "/".
String withoutTrailingSeparator(String path) {
    while (path.length() > 1 && (path.Last() == '/' || path.Last() == '\\')) path.RemoveLast();
    return path;
}

constexpr const wchar_t* kColumnsKey = L"InstallEcuSearch/cols";

}  // namespace

std::vector<String> defaultSearchPaths(vorncom::EcuInstallHandler& store) {
    std::vector<String> paths;
    auto add = [&](const String& path) {
        if (path.empty()) return;
        // The first spelling wins: with "D:\Defs" from the store and "d:\defs" from the settings,
        // only "D:\Defs" is searched, so the same files are not listed twice.
        for (const String& p : paths)
            if (p.CmpNoCase(path) == 0) return;
        paths.push_back(path);
    };
    add(store.definitionsFolder());
    add(::appSettings().user.getLastFolder(String("vyn")));
    return paths;
}

InstallEcuSearchFlow* currentInstallFlow() { return currentFlowSlot().get(); }

// ---- settings page --------------------------------------------------------------

InstallEcuPageSearchSettings::InstallEcuPageSearchSettings(InstallEcuSearchFlow* flow)
    : gw::WizardPage(flow), m_flow(flow) {
    const int gap = gw::defaultSpacing();
    auto* header = new gw::IconLabel(this, gw::findThemedPng(String("search.48x48.png")),
                                     vorn::tr("Search for ECU definition file"));
    m_useDefaultPaths = new gw::CheckBox(this, vorn::tr("Use default search paths"));
    m_useDefaultPaths->SetValue(true);
    m_folderPicker = new gw::DirBrowseEdit(this, "...");
    m_folderPicker->textField()->ChangeValue(::appSettings().user.getLastFolder(String("vyn")));
    // Starts disabled to agree with the ticked box above; from then on the toggled handler keeps
    // the two opposite.
    m_folderPicker->Enable(false);
    m_searchSubFolders = new gw::CheckBox(this, vorn::tr("Search sub-folders"));
    m_searchSubFolders->SetValue(true);

    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(header, 0, wxEXPAND | wxALL, gap);
    box->Add(new gw::LabelDivider(this, String()), 0, wxEXPAND | wxLEFT | wxRIGHT, gap);
    box->Add(m_useDefaultPaths, 0, wxALL, gap);
    // Indented under its check box: 10 pixels at 96 DPI.
    auto* indented = new wxBoxSizer(wxHORIZONTAL);
    // A scale of 150 percent gives 15 pixels.
    indented->AddSpacer(gw::dpiScalePercent(this) / 10);
    indented->Add(m_folderPicker, 1, wxEXPAND);
    box->Add(indented, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);
    box->Add(m_searchSubFolders, 0, wxALL, gap);
    SetSizer(box);

    m_useDefaultPaths->toggled.connect(
        [this](bool on) {
            m_folderPicker->Enable(!on);
            if (wizard()) wizard()->updateButtons();
        },
        this);
    // Only a committed folder is remembered in the settings. Plain typing, handled next, just
    // rechecks whether the wizard may go on.
    m_folderPicker->textField()->committed.connect([this](String) { onFolderPicked(); }, this);
    m_folderPicker->textField()->textChanged.connect(
        [this](String) {
            if (wizard()) wizard()->updateButtons();
        },
        this);
}

bool InstallEcuPageSearchSettings::useDefaultPaths() const { return m_useDefaultPaths->GetValue(); }
bool InstallEcuPageSearchSettings::searchSubFolders() const { return m_searchSubFolders->GetValue(); }

// With default paths this names the store's folder alone. The search itself then takes the list
// from defaultSearchPaths(), which can hold the last used folder as well.
String InstallEcuPageSearchSettings::searchFolder() const {
    return useDefaultPaths() ? m_flow->store().definitionsFolder()
                             : withoutTrailingSeparator(m_folderPicker->textField()->GetValue());
}

// The typed folder is looked up on disk at each call, so the button follows the text as it
// changes. Default paths are accepted without such a check.
bool InstallEcuPageSearchSettings::canGoNext() { return useDefaultPaths() || isFolder(searchFolder()); }

void InstallEcuPageSearchSettings::onFolderPicked() {
    const String folder = withoutTrailingSeparator(m_folderPicker->textField()->GetValue());
    UserSettings& settings = ::appSettings().user;
    // Saves only when an existing folder differs from the stored one by more than case. The same
    // "vyn" entry fills the picker next time and is the second default search path.
    if (isFolder(folder) && folder.CmpNoCase(settings.getLastFolder(String("vyn"))) != 0) {
        settings.setLastFolder(String("vyn"), folder);
        settings.save();
    }
    if (wizard()) wizard()->updateButtons();
}

// ---- results page ---------------------------------------------------------------

InstallEcuPageSearch::InstallEcuPageSearch(InstallEcuSearchFlow* flow)
    : gw::WizardPage(flow),
      m_flow(flow),
      m_results(std::make_unique<VynSearchResultsModel>()),
      m_sort(std::make_unique<vorn::ModelProxySort>()) {
    const int gap = 5;
    // The results model is both the data behind the proxy and the policy that orders it. The grid
    // sees only the proxy, so its row numbers may differ from those of m_results.
    m_sort->setSourceModel(m_results.get());
    m_sort->setSortPolicy(m_results.get());
    m_list = new gw::ModelGridAuto(this, wxVSCROLL | wxHSCROLL | wxBORDER_THEME);
    m_list->setSelectionUnit(1);
    m_list->setSelectionMode(1);
    m_list->setModel(m_sort.get());
    m_list->createHeaderView()->setSortProxy(m_sort.get());
    if (vorn::Settings* settings = gw::appSettingsObject())
        gw::GridColumnsSetting(*m_list, String(kColumnsKey))->load(*settings);
    m_status = new gw::Label(this, String());
    m_file = new gw::Label(this, String());
    m_progress = new gw::ProgressBar(this, wxID_ANY, 100);
    m_refresh = new gw::Button(this, vorn::tr("&Refresh"));

    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(new gw::Label(this, vorn::tr("Search Results.")), 0, wxEXPAND | wxALL, gap);
    box->Add(m_list, 1, wxEXPAND | wxLEFT | wxRIGHT, gap);
    box->Add(m_status, 0, wxEXPAND | wxALL, gap);
    box->Add(m_file, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_progress, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    row->Add(m_refresh, 0);
    box->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);
    SetSizer(box);

    // Clearing the list's model can change the selection while the wizard is being destroyed; the
    // flag set by detach() keeps that from reaching the wizard.
    m_list->selectionChanged.connect(
        [this](vorn::ModelSelection&) {
            if (!m_detached && wizard()) wizard()->updateButtons();
        },
        this);
    m_refresh->clicked.connect([this] { startSearch(); }, this);
}

// The order matters: the search ends first so that it adds no more rows, then the flag silences
// the selection handler, and only then does the list lose its model.
void InstallEcuPageSearch::detach() {
    stopSearch();
    m_detached = true;
    m_list->setModel(nullptr);
}

InstallEcuPageSearch::~InstallEcuPageSearch() {
    stopSearch();
    // Saving may throw, and an exception must not leave a destructor, so it is caught here.
    if (vorn::Settings* settings = gw::appSettingsObject()) {
        try {
            gw::GridColumnsSetting(*m_list, String(kColumnsKey))->save(*settings);
        } catch (const vorn::Exception&) {
            // No store left to keep it in.
        }
    }
    // The list is a child window and is destroyed by the base class, after the members m_sort and
    // m_results are gone. It must let go of the model before that.
    m_list->setModel(nullptr);
}

// The row indexes m_results, not the sorted view. The check against the count turns a row that no
// longer exists into -1, which canGoNext() and selectedPath() treat as no selection.
int InstallEcuPageSearch::selectedRow() const {
    const int row = m_list->rootSelection().front().row();
    return row >= 0 && row < m_results->count() ? row : -1;
}

bool InstallEcuPageSearch::canGoNext() { return selectedRow() >= 0; }

String InstallEcuPageSearch::selectedPath() const {
    const int row = selectedRow();
    return row < 0 ? String() : m_results->items[std::size_t(row)].installed.originalPath;
}

// Each entry to the page searches afresh, so changes made on the settings page take effect.
void InstallEcuPageSearch::onShown(gw::WizardPage*) { startSearch(); }
void InstallEcuPageSearch::onLeave(gw::WizardPage*) { stopSearch(); }

void InstallEcuPageSearch::dropPoll() {
    m_poll.disconnect();
    m_timer.reset();
}

// Also clears up after a search that has ended, since onFinished() leaves m_search set. Rows,
// errors and the finished flags stay as they are; startSearch() resets those.
void InstallEcuPageSearch::stopSearch() {
    dropPoll();
    if (!m_search) return;
    m_search->stop();
    m_progress->SetValue(0);
    m_search.reset();
}

void InstallEcuPageSearch::startSearch() {
    // The old search must be gone before the list is emptied, or its matches could land among
    // those of the new run.
    stopSearch();
    m_list->clearSelection();
    m_results->clear();
    m_errors.clear();
    m_finishedOk = false;
    m_finished = false;
    m_progress->SetValue(0);
    m_search = m_factory ? m_factory() : std::make_unique<InstallEcuSearch>();
    InstallEcuSearch* search = m_search.get();
    // All signals are connected before start(), so a match or an error reported early is not lost.
    search->finished.connect([this](bool ok) { onFinished(ok); }, this);
    search->error.connect([this](String text) { m_errors += text + String("\n"); }, this);
    search->status.connect([this](String text) { m_status->SetLabel(text); }, this);
    search->matchFound.connect([this](String path) { m_results->append(VynSearchResult(path)); }, this);
    m_timer = gw::AnimTimer::instance();
    if (gw::AnimTimer* timer = m_timer.get()) m_poll = timer->tick.connect([this] { poll(); }, this);

    InstallEcuPageSearchSettings* settings = m_flow->settingsPage();
    const bool recursive = settings->searchSubFolders();
    // Default paths go in as a list of up to two folders, a picked folder as a single path.
    if (settings->useDefaultPaths())
        search->start(defaultSearchPaths(m_flow->store()), settings->identity, recursive);
    else
        search->start(settings->searchFolder(), settings->identity, recursive);
}

void InstallEcuPageSearch::poll() {
    if (!m_search) return;
    const double progress = m_search->progress();
    // A negative value means the amount of work is not known yet. Otherwise it is a fraction of
    // the range: 0.5 of 100 sets the bar to 50.
    if (progress < 0)
        m_progress->Pulse();
    else
        m_progress->SetValue(int(progress * m_progress->GetRange()));
    m_file->SetLabel(m_search->currentFile());
}

// The flags are set before anything else because updateButtons(), accept() and reject() below may
// lead to code that asks isSearching(). The search object itself is kept until the next
// stopSearch().
void InstallEcuPageSearch::onFinished(bool ok) {
    m_finished = true;
    m_finishedOk = ok;
    m_file->SetLabel(String());
    m_progress->SetValue(m_progress->GetRange());
    dropPoll();
    // The first row as the list shows it.
    if (m_results->count() > 0 && selectedRow() < 0) m_list->setSelection(vorn::ModelSelection(vorn::ModelIndex(0, -1)));
    if (wizard()) wizard()->updateButtons();
    if (m_detached) return;
    if (m_flow->isAutomatic()) {
        // An automatic run without matches ends as cancelled, whatever ok says, and returns before
        // the error box below.
        if (m_results->count() == 0) {
            m_flow->reject();
            return;
        }
        bool oneFile = true;
        // Compares contents by digest, not by path. Two copies of one file in both default folders
        // are accepted unasked, and it does not matter which row is selected; two different
        // digests leave the wizard open for the user to choose.
        for (const VynSearchResult& r : m_results->items) oneFile = oneFile && r.digest == m_results->items[0].digest;
        if (oneFile) {
            m_flow->accept();
            return;
        }
    }
    if (!m_errors.empty())
        gw::AppDetailedMessageBox(vorn::tr("Some errors occurred during the search:"), m_errors, wxICON_ERROR,
                                  gw::messageBoxButtons(wxOK));
}

// ---- the wizard -----------------------------------------------------------------

InstallEcuSearchFlow::InstallEcuSearchFlow(wxWindow* parent, vorncom::EcuInstallHandler* store)
    : gw::Wizard(parent, vorn::tr("Install ECU"), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER),
      m_store(store ? store : &vorncom::EcuInstallHandler::instance()) {
    // Taken in the constructor, so the wizard counts as current even before it is shown.
    currentFlowSlot() = vorn::GuardedPtr<InstallEcuSearchFlow>(this);
    m_settingsPage = new InstallEcuPageSearchSettings(this);
    m_resultsPage = new InstallEcuPageSearch(this);
    addPage(m_settingsPage);
    addPage(m_resultsPage);
    m_settingsPage->chain(m_resultsPage);
    createLayout();
    SetSize(gw::scaleSize(this, 520, 420));
    CentreOnParent(wxBOTH);
    // The wizard's owner destroys it once it has read the choice.
    setDestroyOnClose(false);
}

InstallEcuSearchFlow::~InstallEcuSearchFlow() {
    // The search posts to the page and the list tells the wizard of its
    // selection: both end while the wizard is still whole.
    m_resultsPage->detach();
}

void InstallEcuSearchFlow::setIdentity(const EcuIdentity& identity) {
    // The identity is kept twice: the settings page's copy is the one the search is started with,
    // so both must be set together.
    m_identity = identity;
    m_settingsPage->identity = identity;
    SetTitle(String(vorn::tr("Install ECU: %0").arg(identity.displayNameOrUnknown())));
}

int InstallEcuSearchFlow::runAutomatic(const EcuIdentity& identity) {
    // Must be set before runModal(), as startPage() picks the first page by it and onFinished()
    // decides by it whether to close the wizard unasked.
    m_automatic = true;
    setIdentity(identity);
    return runModal();
}

gw::WizardPage* InstallEcuSearchFlow::startPage() const {
    return m_automatic ? static_cast<gw::WizardPage*>(m_resultsPage) : m_settingsPage;
}

String InstallEcuSearchFlow::finishLabel() const { return vorn::tr("&Install"); }

LoadedVyn InstallEcuSearchFlow::install(const VynOpenOptions& options) {
    // Works on a copy, so the caller's options keep their store and their obtainDefinition.
    VynOpenOptions quiet = options;
    if (!quiet.store) quiet.store = m_store;
    vorncom::EcuInstallation record;
    if (!installEcuWithProgress(quiet, selectedPath(), &record, InstallEcuAccept::Silent)) return {};
    // With this callback cleared, a load that fails cannot ask for the definition again and open
    // another search. The identity loaded is that of the installed record, which need not be the
    // one searched for.
    quiet.obtainDefinition = nullptr;
    return loadVynForIdentity(quiet, record.identity);
}

// ---- the flows the prompt uses ---------------------------------------------------

LoadedVyn searchAndInstallDefinition(const VynOpenOptions& options, const EcuIdentity& identity) {
    // Checked before the wizard is built, because its constructor would make itself the current
    // one.
    if (currentInstallFlow()) throw vorncom::EcuInstallationInProgress();
    vorncom::EcuInstallHandler* store = options.store ? options.store : &vorncom::EcuInstallHandler::instance();
    auto* flow = new InstallEcuSearchFlow(options.parent, store);
    // The modal loop may outlast the wizard if its parent is destroyed, so it is reached through
    // this guard afterwards.
    vorn::GuardedPtr<InstallEcuSearchFlow> alive(flow);
    LoadedVyn result;
    if (flow->runAutomatic(identity) == wxID_OK && alive.get()) {
        VynOpenOptions quiet = options;
        quiet.store = store;
        vorncom::EcuInstallation record;
        // Unlike install(), this asks the store for the wanted identity after installing and loads
        // nothing if the installed file did not supply it.
        if (installEcuWithProgress(quiet, flow->selectedPath(), &record, InstallEcuAccept::Silent) &&
            store->findByIdentity(identity)) {
            quiet.obtainDefinition = nullptr;
            result = loadVynForIdentity(quiet, identity);
        }
    }
    if (InstallEcuSearchFlow* f = alive.get()) f->Destroy();
    return result;
}

LoadedVyn searchForDefinition(const VynOpenOptions& options, const EcuIdentity& identity) {
    auto* flow = new InstallEcuSearchFlow(options.parent, options.store);
    vorn::GuardedPtr<InstallEcuSearchFlow> alive(flow);
    // The store may still be null in the options; the wizard falls back to the program's and
    // install() passes that one on.
    flow->setIdentity(identity);
    LoadedVyn result;
    if (flow->runModal() == wxID_OK && alive.get()) result = flow->install(options);
    if (InstallEcuSearchFlow* f = alive.get()) f->Destroy();
    return result;
}

void registerInstallEcuWizard() {
    setDefinitionSearchFlow(&searchForDefinition);
    setAutomaticDefinitionSearch(&searchAndInstallDefinition);
}

}  // namespace qvcore
