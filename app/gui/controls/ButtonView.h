#pragma once
// The push button of a work page. A click runs either an action (a command
// id, or "wizard/" and a user wizard's id) or the button's own script, never
// both: setting one clears the other. Every click then fires "click" to the
// view's script listeners, whether or not the action was found. The button
// shows its own label, else its action's, else the view's title, and its
// own icon, else its action's. GUI thread only.

#include "app/gui/controls/ScriptButton.h"
#include "app/gui/instruments/ControlViewIconProperties.h"
#include "app/gui/workspace/AppViewPanel.h"
#include "app/gui/workspace/ViewCreation.h"
#include "framework/core/Archive.h"
#include "framework/core/String.h"
#include "framework/gui/controls/Icon.h"

#include <string>

namespace vorn {

class ButtonView : public AppViewPanel, public ButtonPropertyAccess, public ICreatedView {
public:
    explicit ButtonView(wxWindow* parent);
    ~ButtonView() override;

    ScriptButton* button() const { return m_button; }

    const String& label() const { return m_settings.label; }
    void setLabel(const String& text);
    bool showsLabel() const { return m_settings.showLabel; }
    void setShowLabel(bool show);
    const gui::wx::Icon& buttonIcon() const { return m_settings.icon; }
    void setIcon(const gui::wx::Icon& icon);
    bool isStretched() const { return m_settings.stretch; }
    void setStretch(bool stretch);
    const std::string& action() const { return m_settings.action; }
    // A non-empty action clears the button's script.
    void setAction(const std::string& id);
    // A non-empty script clears the action.
    void setScript(const String& text) { m_button->setScript(text); }
    String script() const { return m_button->script(); }

    // The label the button shows: its own, else its action's, else the
    // view's title.
    String shownLabel();
    void clearIcon() { setIcon(gui::wx::Icon()); }
    // The icon dialog on the view; OK on a picture makes it the icon.
    void pickIcon();

    // ---- ButtonPropertyAccess ----
    const ButtonSettings& buttonSettings() const override;
    void setButtonSettings(const ButtonSettings& settings) override;
    IScriptable* buttonScriptOwner() override { return m_button; }

    // ---- ICreatedView ----
    // The label given when the view is made (a prompt's, the side bar's).
    void setCaption(const String& caption) override {
        if (!caption.isEmpty()) setLabel(caption);
    }
    void setCommandName(const String& name) override { setAction(std::string(name.utf8_str())); }

    // ---- AppView ----
    void defineProperties(PropertyModel& model) override;
    // The class "ButtonView": "text" reads the shown label and sets the label.
    ScriptClassTemplatePtr scriptTemplate(jscript::JScriptContext& context) override;
    gui::wx::Icon icon() const override;
    void setSession(Session* session) override;
    // The common archive, then the element "button1" with the script and
    // the icon.
    void serialize(Archive& ar) override;
    // The common entries, then "Clear Icon", "Pick Icon..." and "Edit Script...".
    void addContextMenuItems(gui::wx::MenuPopup& menu, MenuStyle style, wxContextMenuEvent* event) override;
    void setToolTip(const String& text) override;
    void dockedWindowChanged(DockedWindow* dockedWindow, DockedWindowInfo* info) override;
    // The button paints itself anew; the view has nothing of its own to draw.
    void settingsChanged(gui::wx::SettingsChangedEvent& event) override;

private:
    void clicked();
    void buttonScriptChanged();
    void refreshAll();
    void updateLabel();
    void updateIcon();
    void updateTooltip();
    void updateSizes();
    void layoutButton();
    void onSize(wxSizeEvent& event);

    // First member destroyed last: the button goes before the settings.
    mutable ButtonSettings m_settings;
    ScriptButton* m_button;
};

}  // namespace vorn
