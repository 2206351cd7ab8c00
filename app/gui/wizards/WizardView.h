#pragma once
// A user wizard running inside a work page, as one of its views. The view
// names its wizard by script ID ("wizard_id") and finds it in the layout's
// wizard library; the wizard runs there in view mode, where Finish, Cancel
// and a script's close report the exit code to the wizard's "close" event
// but leave the view in place. Without a wizard the view says why: "No
// wizard selected", or that the ID is not in the layout file. GUI thread.

#include "app/gui/workspace/AppViewPanel.h"
#include "app/gui/workspace/ViewCreation.h"
#include "framework/core/String.h"

#include <memory>
#include <string>

namespace vorn {

namespace gui::wx {
class IconLabel;
}

class UserWizardUI;

class WizardView : public AppViewPanel, public ICreatedView {
public:
    explicit WizardView(wxWindow* parent);
    ~WizardView() override;

    const std::string& wizardId() const { return m_wizardId; }
    // Shows the wizard with that ID afresh (or the message of its absence).
    void setWizardId(const std::string& id);
    // Drops what the view shows and looks its wizard up again.
    void rebuild();

    UserWizardUI* wizardUi() const { return m_wizardUi.get(); }
    gui::wx::IconLabel* messageLabel() const { return m_messageLabel; }

    // ---- ICreatedView ----
    // The wizard chosen when the view is added.
    void setWizardPath(const String& path) override { setWizardId(std::string(path.utf8_str().data())); }

    // ---- AppView ----
    // "wizard_id" before the properties of every view.
    void defineProperties(PropertyModel& model) override;
    gui::wx::Icon icon() const override;
    void addContextMenuItems(gui::wx::MenuPopup& menu, MenuStyle style, wxContextMenuEvent* event) override;

private:
    std::string m_wizardId;
    std::unique_ptr<UserWizardUI> m_wizardUi;
    gui::wx::IconLabel* m_messageLabel = nullptr;
};

}  // namespace vorn
