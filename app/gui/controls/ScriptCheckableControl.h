#pragma once
// A framework two-state control (check box, radio button, toggle button)
// with a value script of its own. The script may define "onClick(checked)"
// (after each user click), "onSetValue(checked)" (after each change of the
// state, by the user or by a setter) and "onGetValue(checked)" (its result's
// truthiness becomes the state; run again when ECU data it read changes).
// The script is compiled and run by ValueScript once the control has a
// session; a control whose script was never set, or is empty, calls
// nothing. GUI thread only.

#include "app/base/controls/ValueScript.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/controls/ToggleButton.h"

#include <memory>

class ObjectModelSession;

namespace vorn {

// The script part, the same for every control class.
class ScriptCheckable : public ValueScriptHolder {
public:
    explicit ScriptCheckable(GuardedObject* ownerView) : ValueScriptHolder(ownerView) {}

    // The text offered when the user opens an empty script; never stored.
    static const String& defaultScript();

    // The first call makes the value script; later ones replace its text.
    void setScript(const String& text);
    // Empty while no script was set.
    String script() const { return scriptText(); }
    // The script editor's caption.
    const String& scriptTitle() const { return m_title; }
    void setScriptTitle(const String& title) { m_title = title; }

    Signal<> scriptChanged;

    // ---- IValueScript ----
    jscript::ScriptValue valueForScript() const override { return jscript::ScriptValue::of(scriptState()); }
    void takeScriptValue(const jscript::ScriptValue& value) override { setScriptState(value.toBoolean()); }

protected:
    virtual bool scriptState() const = 0;
    virtual void setScriptState(bool checked) = 0;
    // The state changed (click or setter): onSetValue with the new state.
    void stateChanged();
    // The user clicked: onClick with the state after the click.
    void userClicked();

private:
    String m_title;
};

// How each control class tells of changes and clicks: a user click gives
// the change first, then the click.
template <class Control>
struct ScriptCheckableSignals;

template <>
struct ScriptCheckableSignals<gui::wx::CheckBox> {
    template <class F, class G>
    static void connect(gui::wx::CheckBox& c, F changed, G clicked, const GuardedObject* receiver) {
        c.toggled.connect([changed, clicked](bool) { changed(), clicked(); }, receiver);
        c.changed.connect([changed](bool) { changed(); }, receiver);
    }
};

template <>
struct ScriptCheckableSignals<gui::wx::RadioButton> {
    template <class F, class G>
    static void connect(gui::wx::RadioButton& c, F changed, G clicked, const GuardedObject* receiver) {
        c.toggled.connect([changed, clicked](bool) { changed(), clicked(); }, receiver);
        c.changed.connect([changed](bool) { changed(); }, receiver);
    }
};

template <>
struct ScriptCheckableSignals<gui::wx::ToggleButton> {
    template <class F, class G>
    static void connect(gui::wx::ToggleButton& c, F changed, G clicked, const GuardedObject* receiver) {
        c.valueChanged.connect([changed](bool) { changed(); }, receiver);
        c.clicked.connect([clicked](bool) { clicked(); }, receiver);
    }
};

template <class Control>
class ScriptCheckableControl : public Control, public ScriptCheckable {
public:
    // ownerView: the view that made the control, the script's "view".
    ScriptCheckableControl(wxWindow* parent, const wxString& label, GuardedObject* ownerView)
        : Control(parent, label), ScriptCheckable(ownerView) {
        // Connected first, so the script runs before the view's own events.
        ScriptCheckableSignals<Control>::connect(
            *this, [this] { stateChanged(); }, [this] { userClicked(); }, static_cast<const GuardedObject*>(this));
    }

protected:
    bool scriptState() const override { return Control::GetValue(); }
    void setScriptState(bool checked) override { Control::SetValue(checked); }
};

using ScriptCheckBox = ScriptCheckableControl<gui::wx::CheckBox>;
using ScriptRadioButton = ScriptCheckableControl<gui::wx::RadioButton>;
using ScriptToggleButton = ScriptCheckableControl<gui::wx::ToggleButton>;

}  // namespace vorn
