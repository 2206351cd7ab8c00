#include "app/core/WizardLibrary.h"

#include "app/base/scripting/JScriptContext.h"
#include "app/gui/controls/WizardListView.h"
#include "app/gui/wizards/UserWizardUI.h"
#include "framework/gui/grids/TreeGrid.h"

#include <wx/evtloop.h>

#include <unordered_set>
#include <utility>

using vorn::String;

namespace {

String utf8Text(const std::string& text) { return String(wxString::FromUTF8(text.c_str())); }
std::string utf8Of(const String& text) { return std::string(text.utf8_str()); }

template <class Visit>
void eachWizard(const vorn::UserWizardModel& model, Visit visit) {
    for (vorn::RCPtr<vorn::UserWizardNode> node =
             model.root->children.empty() ? vorn::RCPtr<vorn::UserWizardNode>() : model.root->children.front();
         node; node = model.nextNode(node.get()))
        if (node->value.wizard) visit(node->value.wizard);
}

WizardLibrary* g_installed = nullptr;

}  // namespace

WizardLibrary::WizardLibrary(std::function<wxWindow*()> parent) {
    g_installed = this;
    vorn::installUserWizardWindows(std::move(parent));
    setUserWizardCatalogue(this);
    vorn::ButtonSidebarHooks sidebar;
    sidebar.wizards = []() -> vorn::ISidebarWizards* { return g_installed; };
    vorn::setButtonSidebarHooks(std::move(sidebar));
    // The layout tree lists the wizards being edited.
    vorn::LayoutModelHooks layout;
    layout.openWizards = [] {
        std::vector<vorn::ILayoutWizard*> out;
        for (vorn::UserWizardUI* ui : vorn::UserWizardUI::openEditors()) out.push_back(&ui->layoutEntry());
        return out;
    };
    vorn::setLayoutModelHooks(std::move(layout));
    jscript::ScriptHost host = jscript::scriptHost();
    host.wizardsAvailable = [] { return g_installed != nullptr; };
    host.wizardScript = [](const String& id, String& source) {
        if (!g_installed) return false;
        vorn::UserWizardPtr wizard = g_installed->m_model.findWizard(utf8Of(id));
        if (!wizard) return false;
        // A wizard from a file the user has not trusted includes as empty.
        if (wizard->scriptsMayRun()) wizard->readScript(source);
        return true;
    };
    host.runWizard = [](const String& id) {
        if (g_installed) g_installed->runWizard(utf8Of(id));
    };
    jscript::setScriptHost(std::move(host));
}

WizardLibrary::~WizardLibrary() {
    // The manager's commands would reach a model that is going.
    if (vorn::UserWizardManagerDialog* manager = m_manager.get()) {
        manager->grid()->setModel(nullptr);
        manager->Destroy();
    }
    if (g_installed != this) return;
    g_installed = nullptr;
    vorn::UserWizardUI::closeAllWizards();
    vorn::setUserWizardWindowMaker(nullptr);
    vorn::setLayoutModelHooks(vorn::LayoutModelHooks());
    if (userWizardCatalogue() == this) setUserWizardCatalogue(nullptr);
}

void WizardLibrary::closeAllWizards() { vorn::UserWizardUI::closeAllWizards(); }

void WizardLibrary::manage(wxWindow* parent) {
    if (vorn::UserWizardManagerDialog* open = m_manager.get()) {
        open->Show();
        open->Raise();
        // The attention request needs a mapped window and a running loop on GTK.
        if (open->IsShownOnScreen() && wxEventLoopBase::GetActive()) open->RequestUserAttention(wxUSER_ATTENTION_INFO);
        return;
    }
    auto* dialog = new vorn::UserWizardManagerDialog(parent, &m_model);
    dialog->setDestroyOnClose(true);
    m_manager = vorn::GuardedPtr<vorn::UserWizardManagerDialog>(dialog);
    dialog->Show();
}

void WizardLibrary::readLayout(vorn::Archive& archive, const String& file) {
    m_model.serialize(archive);
    eachWizard(m_model, [&file](const vorn::UserWizardPtr& wizard) {
        if (wizard->importedFrom.empty()) wizard->importedFrom = file;
    });
    notifyChanged();
}

void WizardLibrary::writeLayout(vorn::Archive& archive) { m_model.serialize(archive); }

void WizardLibrary::notifyChanged() { changed(); }

std::vector<std::string> WizardLibrary::topLevelIds() const {
    std::vector<std::string> ids;
    std::unordered_set<std::string> seen;
    eachWizard(m_model, [&](const vorn::UserWizardPtr& wizard) {
        if (!wizard->scriptId.empty() && seen.insert(wizard->scriptId).second) ids.push_back(wizard->scriptId);
    });
    return ids;
}

bool WizardLibrary::findWizard(const std::string& id, CatalogueEntry& out) const {
    vorn::UserWizardPtr wizard = m_model.findWizard(id);
    if (!wizard) return false;
    out.label = wizard->title;
    out.accelerator.clear();
    out.help = wizard->description;
    out.icon = wizard->icon;
    return true;
}

vorn::ModelIndex WizardLibrary::indexOf(const std::string& id) const {
    return m_model.indexOfWizard(m_model.findWizard(id));
}

std::string WizardLibrary::idAt(const vorn::ModelIndex& index) const {
    const vorn::UserWizardNode* node = m_model.itemNode(index);
    return node && node->value.wizard ? node->value.wizard->scriptId : std::string();
}

bool WizardLibrary::runWizard(const std::string& id) { return m_model.runWizard(id); }

String WizardLibrary::pickWizard(wxWindow* parent) {
    vorn::WizardSelectorDialog dialog(parent);
    std::string chosen;
    dialog.wizardsChosen.connect([&chosen](const std::vector<std::string>& ids) {
        if (!ids.empty()) chosen = ids.front();
    });
    dialog.ShowModal();
    return utf8Text(chosen);
}

String WizardLibrary::wizardTitle(const String& path) const {
    vorn::UserWizardPtr wizard = m_model.findWizard(utf8Of(path));
    return wizard ? wizard->title : String();
}

std::vector<String> WizardLibrary::sidebarWizardIds() const {
    std::vector<String> ids;
    eachWizard(m_model, [&ids](const vorn::UserWizardPtr& wizard) {
        if (wizard->showOnZolSidebar && !wizard->scriptId.empty()) ids.push_back(utf8Text(wizard->scriptId));
    });
    return ids;
}
