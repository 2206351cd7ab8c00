/*
 * Shows one user wizard inside a work page, or an icon with a message when there is no wizard to
 * show. Construction and a change of ID both end in one routine that empties the panel and fills
 * it again from the wizard library, so old and new content do not mix. The ID is also offered as
 * an editable property whose setter takes the same route.
 */
#include "app/gui/wizards/WizardView.h"

#include "app/base/core/ClassRegistries.h"
#include "app/gui/instruments/ActionProperties.h"
#include "app/gui/wizards/UserWizardUI.h"
#include "app/gui/wizards/model/UserWizardModel.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/IconLabel.h"
#include "framework/gui/controls/IconResources.h"

#include <wx/sizer.h>

namespace vorn {

WizardView::WizardView(wxWindow* parent) : AppViewPanel(parent, "qvpanel") { rebuild(); }

// The controller goes before the windows it placed in the view.
WizardView::~WizardView() { m_wizardUi.reset(); }

gui::wx::Icon WizardView::icon() const { return gui::wx::findThemedPng(String("wizard.png")); }

void WizardView::setWizardId(const std::string& id) {
    m_wizardId = id;
    rebuild();
}

void WizardView::rebuild() {
    // The view is no top-level window: dropping the controller closes
    // nothing, its windows go with the view's children.
    m_wizardUi.reset();
    // The label is a child window that DestroyChildren() deletes below, so the pointer is cleared
    // here and stays null while a wizard runs.
    m_messageLabel = nullptr;
    SetSizer(nullptr);
    DestroyChildren();
    UserWizardModel* library = UserWizardModel::instance();
    UserWizardPtr wizard = library ? library->findWizard(m_wizardId) : nullptr;
    if (wizard) {
        m_wizardUi = std::make_unique<UserWizardUI>();
        m_wizardUi->create(this, wizard, UserWizardMode::View);
        setTitle(wizard->title);
        Layout();
        return;
    }
    setTitle(tr("Wizard"));
    // An empty ID gives the info icon and "No wizard selected"; an unknown ID "abc" gives the
    // warning icon and "abc" in quotes as not found.
    const bool named = !m_wizardId.empty();
    const String text =
        named ? String(tr("\"%0\" not found in layout file").arg(m_wizardId)) : tr("No wizard selected");
    m_messageLabel =
        new gui::wx::IconLabel(this, gui::wx::findThemedPng(String(named ? "warning.png" : "info.png")), text);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->AddStretchSpacer();
    sizer->Add(m_messageLabel, 0, wxALIGN_CENTER_HORIZONTAL);
    sizer->AddStretchSpacer();
    SetSizer(sizer);
    Layout();
}

void WizardView::defineProperties(PropertyModel& model) {
    // The two functions may be called after the view is gone: reading then gives an empty ID and
    // writing does nothing.
    GuardedPtr<gui::wx::Panel> alive(this);
    model.addProperty(makeUserWizardIdProperty(
        "wizard_id", tr("Wizard ID"), tr("The ID of the wizard to display"),
        [this, alive] { return alive ? m_wizardId : std::string(); },
        [this, alive](const std::string& id) {
            if (alive) setWizardId(id);
        }));
    AppViewPanel::defineProperties(model);
}

void WizardView::addContextMenuItems(gui::wx::MenuPopup& menu, MenuStyle style, wxContextMenuEvent* event) {
    // A running wizard's page adds nothing of its own outside its editor.
    AppViewPanel::addContextMenuItems(menu, style, event);
}

}  // namespace vorn

CALVIX_REGISTER(vorn::registerView(typeid(vorn::WizardView), "WizardView",
                                   [](wxWindow* parent) -> wxWindow* { return new vorn::WizardView(parent); }))
