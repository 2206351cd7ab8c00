#pragma once
// Installing a package: the options dialog that unpacks each entry where the
// program looks for it (one result row per file), installs definitions,
// applies colours, rewires tab buttons to the layouts just installed and, for
// a firmware package, hands the programming request on; a backup package
// overwrites the user's folders instead. The conflict dialog asks about a
// file that already exists.

#include "app/base/install/PackageSupport.h"
#include "app/gui/layouts/QvPackage.h"
#include "framework/core/String.h"
#include "framework/gui/shell/Dialog.h"

#include <map>
#include <memory>
#include <vector>

class wxCheckBox;
class wxStaticText;

namespace vorn::gui::wx {
class AbstractFileBrowseEdit;
class Button;
class PageContainer;
class StandardItemGrid;
}  // namespace vorn::gui::wx

namespace vorn::layouts {

// Opens the package at path and shows the install dialog over the
// application's top window; "Couldn't open package: " and the path when it
// is no archive.
void openPackage(const String& path);

class FileConflictDialog : public gui::wx::Dialog {
public:
    FileConflictDialog(wxWindow* parent, const qvcore::FileConflict& conflict, int remaining);

    // Whether "Do for the remaining %0 conflict(s)" is ticked.
    bool forRemaining() const;
    wxCheckBox* forRemainingBox() const { return m_forAll; }
    gui::wx::Button* choiceButton(int code) const;

private:
    wxCheckBox* m_forAll = nullptr;
    std::map<int, gui::wx::Button*> m_buttons;
};

class QvPackageInstallDialog : public gui::wx::Dialog {
public:
    // Takes the package; target is the identity of the definition open in the
    // main frame (empty when none).
    QvPackageInstallDialog(wxWindow* parent, std::unique_ptr<QvPackage> package, const vorncom::EcuIdentity& target);
    ~QvPackageInstallDialog() override;

    void onInstall();
    bool install();
    bool restoreBackup();
    void addResultRow(int failure, const String& text);
    void finishInstall();
    void reject() override;

    // The folders the installation writes to; the standard ones unless set.
    void setFolders(const String& temporary, const String& definitions, const String& userData);
    // Answers conflicts instead of showing the dialog (tests): code, and
    // whether to do the same for the rest.
    void setConflictAnswerer(std::function<int(const qvcore::FileConflict&, int remaining, bool& forAll)> answer) {
        m_answer = std::move(answer);
    }

    // The option boxes; null when the package does not offer them.
    wxCheckBox* upgradeFirmwareBox() const { return m_upgradeFirmware; }
    wxCheckBox* installDefinitionsBox() const { return m_installDefinitions; }
    wxCheckBox* installConversionsBox() const { return m_installConversions; }
    wxCheckBox* installDefaultTabsBox() const { return m_installDefaultTabs; }
    wxCheckBox* installTabButtonsBox() const { return m_installTabButtons; }
    wxCheckBox* installColoursBox() const { return m_installColours; }
    wxCheckBox* convertTabsBox() const { return m_convertTabs; }
    wxCheckBox* promptOverwritesBox() const { return m_promptOverwrites; }
    gui::wx::AbstractFileBrowseEdit* tabFolderField() const { return m_tabFolder; }
    wxStaticText* informationLabel() const { return m_information; }
    gui::wx::Button* installButton() const { return m_install; }
    gui::wx::Button* cancelButton() const { return m_cancel; }
    gui::wx::PageContainer* pages() const { return m_pages; }
    wxWindow* detailsPage() const;

    struct ResultRow {
        int failure;
        String text;
    };
    const std::vector<ResultRow>& resultRows() const { return m_rows; }
    int lastFailure() const { return m_lastFailure; }

private:
    struct Pending {
        int entry;
        String relativeName;
        String destination;
    };

    bool checked(wxCheckBox* box) const;
    // Extracts the entry to target and adds its row; false once cancelled.
    bool extract(unsigned index, const String& target, const String& displayName, int* failure = nullptr);
    // Entries whose name matches folder\pattern, with the name below the folder.
    std::vector<std::pair<unsigned, String>> entriesIn(const String& folder, const String& pattern);
    // The place below folder the entry's name gives; empty (and a warning
    // row) when the name would leave it.
    String safeTarget(const String& folder, const String& relative);
    void extractOrKeep(unsigned index, const String& relative, const String& destination);
    bool resolveConflicts();
    void rewireTabButtons();

    std::unique_ptr<QvPackage> m_package;
    vorncom::EcuIdentity m_target;
    bool m_backup = false;
    bool m_cancelled = false;
    int m_lastFailure = 0;
    String m_temporaryFolder, m_definitionsFolder, m_userDataFolder;
    std::function<int(const qvcore::FileConflict&, int, bool&)> m_answer;
    std::vector<Pending> m_conflicts;
    std::map<String, String> m_layoutMappings;
    std::vector<String> m_installedTabButtons;
    bool m_tabsInstalled = false;
    std::vector<ResultRow> m_rows;

    gui::wx::PageContainer* m_pages = nullptr;
    wxWindow* m_optionsPage = nullptr;
    gui::wx::StandardItemGrid* m_details = nullptr;
    wxStaticText* m_information = nullptr;
    wxCheckBox* m_upgradeFirmware = nullptr;
    wxCheckBox* m_installDefinitions = nullptr;
    wxCheckBox* m_installConversions = nullptr;
    wxCheckBox* m_installDefaultTabs = nullptr;
    wxCheckBox* m_installTabButtons = nullptr;
    wxCheckBox* m_installColours = nullptr;
    wxCheckBox* m_convertTabs = nullptr;
    wxCheckBox* m_promptOverwrites = nullptr;
    gui::wx::AbstractFileBrowseEdit* m_tabFolder = nullptr;
    gui::wx::Button* m_install = nullptr;
    gui::wx::Button* m_cancel = nullptr;
    bool m_installed = false;
};

}  // namespace vorn::layouts
