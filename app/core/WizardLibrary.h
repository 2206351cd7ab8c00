#pragma once
// The program's user wizards: the main frame's one wizard tree, offered to
// the layers below through the narrow interfaces they declare (the wizard
// catalogue of the views' action pickers and wizard lists, the buttons
// sidebar's wizards) and to scripts (RunWizard, IncludeWizardScript),
// installed while it lives; the main frame hands it to the view creators as
// their wizard tree. GUI thread.

#include "app/gui/instruments/ViewCatalogues.h"
#include "app/gui/wizards/UserWizardManagerDialog.h"
#include "app/gui/wizards/model/UserWizardModel.h"
#include "app/gui/workspace/ViewCreation.h"
#include "app/gui/workspace/ZolButtonSidebar.h"

#include <functional>
#include <string>
#include <vector>

class wxWindow;

class WizardLibrary : public UserWizardCatalogue, public vorn::IWizardTree, public vorn::ISidebarWizards {
public:
    // Wizard windows open on the window parent gives.
    explicit WizardLibrary(std::function<wxWindow*()> parent);
    ~WizardLibrary() override;
    WizardLibrary(const WizardLibrary&) = delete;
    WizardLibrary& operator=(const WizardLibrary&) = delete;

    vorn::UserWizardModel& wizards() { return m_model; }

    // Reads the layout's "wizards" (an absent element empties the tree);
    // the wizards' scripts then ask for that file's trust.
    void readLayout(vorn::Archive& archive, const vorn::String& file);
    void writeLayout(vorn::Archive& archive);
    // Tells the sidebar and the views that the tree changed.
    void notifyChanged();
    // Forces every open wizard window closed (before the workspace goes).
    static void closeAllWizards();
    // Opens the Wizard Manager on parent, modeless; an open one is shown,
    // raised and flashed instead.
    void manage(wxWindow* parent);
    vorn::UserWizardManagerDialog* manager() const { return m_manager.get(); }

    // ---- UserWizardCatalogue ----
    vorn::Model* model() override { return &m_model; }
    // Every wizard with an ID, in tree order.
    std::vector<std::string> topLevelIds() const override;
    bool findWizard(const std::string& id, CatalogueEntry& out) const override;
    vorn::ModelIndex indexOf(const std::string& id) const override;
    std::string idAt(const vorn::ModelIndex& index) const override;
    bool runWizard(const std::string& id) override;

    // ---- IWizardTree ----
    vorn::String pickWizard(wxWindow* parent) override;
    vorn::String wizardTitle(const vorn::String& path) const override;

    // ---- ISidebarWizards ----
    std::vector<vorn::String> sidebarWizardIds() const override;

private:
    vorn::UserWizardModel m_model;
    vorn::GuardedPtr<vorn::UserWizardManagerDialog> m_manager;
};
