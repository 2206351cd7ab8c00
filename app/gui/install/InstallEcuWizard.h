#pragma once
// The "Install ECU" wizard: search folders for a definition file that fits
// an ECU identity, pick one of the files found and install it. The first
// page sets where to search, the second runs the search and lists what it
// finds. In automatic mode the wizard opens on the results page with the
// default search paths, cancels itself when nothing is found and accepts
// by itself when every file found is the same file.
//
// While a wizard lives it is the process's current one, and an automatic
// search for a definition is refused. GUI thread only; the search runs on
// its own worker and reaches the page through posted signals.

#include "app/base/install/DefinitionLoading.h"
#include "app/base/install/DefinitionSearch.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/ModelProxySort.h"
#include "framework/core/Signal.h"
#include "framework/gui/shell/Wizard.h"

#include <functional>
#include <memory>
#include <vector>

namespace vorn::gui::wx {
class AnimTimer;
class Button;
class CheckBox;
class DirBrowseEdit;
class Label;
class ModelGridAuto;
class ProgressBar;
}  // namespace vorn::gui::wx

namespace qvcore {

class InstallEcuSearchFlow;

// The store's folder, then the last "vyn" folder; each once (any case) and
// only when not empty.
std::vector<vorn::String> defaultSearchPaths(vorncom::EcuInstallHandler& store);

class InstallEcuPageSearchSettings : public vorn::gui::wx::WizardPage {
public:
    explicit InstallEcuPageSearchSettings(InstallEcuSearchFlow* flow);

    // May go on: default paths, or a folder that exists.
    bool canGoNext() override;
    // The store's folder with default paths, else the picker's folder.
    vorn::String searchFolder() const;
    bool useDefaultPaths() const;
    bool searchSubFolders() const;

    vorn::gui::wx::CheckBox* useDefaultPathsBox() const { return m_useDefaultPaths; }
    vorn::gui::wx::DirBrowseEdit* folderPicker() const { return m_folderPicker; }
    vorn::gui::wx::CheckBox* searchSubFoldersBox() const { return m_searchSubFolders; }

    vorncom::EcuIdentity identity;

private:
    void onFolderPicked();

    InstallEcuSearchFlow* m_flow;
    vorn::gui::wx::CheckBox* m_useDefaultPaths = nullptr;
    vorn::gui::wx::DirBrowseEdit* m_folderPicker = nullptr;
    vorn::gui::wx::CheckBox* m_searchSubFolders = nullptr;
};

class InstallEcuPageSearch : public vorn::gui::wx::WizardPage {
public:
    explicit InstallEcuPageSearch(InstallEcuSearchFlow* flow);
    ~InstallEcuPageSearch() override;

    // May finish: a row is selected.
    bool canGoNext() override;
    void onShown(vorn::gui::wx::WizardPage* previous) override;
    void onLeave(vorn::gui::wx::WizardPage* next) override;

    // Stops a running search first.
    void startSearch();
    void stopSearch();
    // Stops the search and lets go of the list's model: the wizard is going.
    void detach();
    // The original path of the first selected row; empty without one.
    vorn::String selectedPath() const;

    bool isSearching() const { return m_search != nullptr && !m_finished; }
    bool finishedOk() const { return m_finishedOk; }
    const vorn::String& errors() const { return m_errors; }
    const VynSearchResultsModel& results() const { return *m_results; }
    vorn::gui::wx::ModelGridAuto* list() const { return m_list; }
    vorn::gui::wx::Label* statusLabel() const { return m_status; }
    vorn::gui::wx::Button* refreshButton() const { return m_refresh; }
    // Makes the search object of each run (a plain InstallEcuSearch when
    // unset); tests hand in one they can hold at a file.
    void setSearchFactory(std::function<std::unique_ptr<InstallEcuSearch>()> factory) {
        m_factory = std::move(factory);
    }

private:
    void onFinished(bool ok);
    void poll();
    void dropPoll();
    int selectedRow() const;

    InstallEcuSearchFlow* m_flow;
    std::unique_ptr<VynSearchResultsModel> m_results;
    std::unique_ptr<vorn::ModelProxySort> m_sort;
    vorn::gui::wx::ModelGridAuto* m_list = nullptr;
    vorn::gui::wx::Label* m_status = nullptr;
    vorn::gui::wx::Label* m_file = nullptr;
    vorn::gui::wx::ProgressBar* m_progress = nullptr;
    vorn::gui::wx::Button* m_refresh = nullptr;
    std::function<std::unique_ptr<InstallEcuSearch>()> m_factory;
    std::unique_ptr<InstallEcuSearch> m_search;
    bool m_finished = false;
    bool m_detached = false;
    bool m_finishedOk = false;
    vorn::String m_errors;
    vorn::SignalConnection m_poll;
    vorn::RefCountedGuardedPtr<vorn::gui::wx::AnimTimer> m_timer;

};

class InstallEcuSearchFlow : public vorn::gui::wx::Wizard {
public:
    // store: null for the program's.
    explicit InstallEcuSearchFlow(wxWindow* parent, vorncom::EcuInstallHandler* store = nullptr);
    ~InstallEcuSearchFlow() override;

    // Also titles the wizard "Install ECU: <name>".
    void setIdentity(const vorncom::EcuIdentity& identity);
    // From the results page with the default paths; the id it ended with.
    int runAutomatic(const vorncom::EcuIdentity& identity);
    vorn::String selectedPath() const { return m_resultsPage->selectedPath(); }
    // Installs the selected file with progress, without the announcement;
    // then the installed record's definition, or empty.
    LoadedVyn install(const VynOpenOptions& options);

    vorn::gui::wx::WizardPage* startPage() const override;
    vorn::String finishLabel() const override;

    bool isAutomatic() const { return m_automatic; }
    const vorncom::EcuIdentity& identity() const { return m_identity; }
    vorncom::EcuInstallHandler& store() const { return *m_store; }
    InstallEcuPageSearchSettings* settingsPage() const { return m_settingsPage; }
    InstallEcuPageSearch* resultsPage() const { return m_resultsPage; }

private:
    vorncom::EcuInstallHandler* m_store;
    InstallEcuPageSearchSettings* m_settingsPage = nullptr;
    InstallEcuPageSearch* m_resultsPage = nullptr;
    vorncom::EcuIdentity m_identity;
    bool m_automatic = false;
};

// The wizard constructed last while it lives; null otherwise.
InstallEcuSearchFlow* currentInstallFlow();

// The automatic search for a missing definition: refused with
// vorncom::EcuInstallationInProgress while a wizard lives; the wizard in
// automatic mode, then the installation of the file it accepted. Empty
// when nothing fitting was found or installed.
LoadedVyn searchAndInstallDefinition(const VynOpenOptions& options, const vorncom::EcuIdentity& identity);
// The search the prompt offers: the wizard from its first page.
LoadedVyn searchForDefinition(const VynOpenOptions& options, const vorncom::EcuIdentity& identity);
// Makes the prompt offer the search and run the automatic search before it.
void registerInstallEcuWizard();

}  // namespace qvcore
