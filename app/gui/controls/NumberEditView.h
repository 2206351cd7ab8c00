#pragma once
// A number field of a work page whose value belongs to scripts: its value
// script says what the value is (onGetValue) and what a confirmed entry
// does (onSetValue); other scripts read and set the value and hear
// "change". It has no ECU binding of its own. GUI thread only.

#include "app/base/controls/ValueScript.h"
#include "app/base/scripting/Scriptable.h"
#include "app/gui/workspace/AppViewPanel.h"
#include "framework/core/String.h"

class ObjectModelSession;

namespace vorn {

namespace gui::wx {
class DoubleEdit;
}

class NumberEditView : public AppViewPanel, public IScriptable, public ValueScriptHolder {
public:
    explicit NumberEditView(wxWindow* parent);
    ~NumberEditView() override;

    static const String& defaultScriptText();

    double value() const;
    // Shows the value and fires "change" with it; onSetValue is not
    // called. The same value again does nothing.
    void setValue(double value);
    gui::wx::DoubleEdit* editor() const { return m_editor; }

    // The session the script works in.
    void setObjectSession(ObjectModelSession* session) { setScriptSession(session); }

    // ---- IScriptable ----
    void setScript(const String& text) override;
    const String& script() const override;
    const String& defaultScript() const override { return defaultScriptText(); }
    String title() const override;
    jscript::Context* scriptContext() const override;

    // ---- IValueScript ----
    jscript::ScriptValue valueForScript() const override;
    void takeScriptValue(const jscript::ScriptValue& value) override;
    bool takesNumbers() const override { return true; }

    // ---- AppView ----
    void defineProperties(PropertyModel& model) override;
    void setSession(Session* session) override;
    // The common archive, then the element "edit" with the script.
    void serialize(Archive& ar) override;
    void addContextMenuItems(gui::wx::MenuPopup& menu, MenuStyle style, wxContextMenuEvent* event) override;
    void setToolTip(const String& text) override;
    gui::wx::Icon icon() const override;
    ScriptClassTemplatePtr scriptTemplate(jscript::JScriptContext& context) override;

private:
    void userEntry(double value);
    void updateSizes();

    gui::wx::DoubleEdit* m_editor;
    bool m_serialising = false;
    mutable String m_scriptText;
};

}  // namespace vorn
