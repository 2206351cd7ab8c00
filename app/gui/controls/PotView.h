#pragma once
// The dial of a work page: a rotary knob that shows and sets one real
// value, bound to an ECU object chosen in the selector under it, or driven
// by a value script that supplies the value, its limits and what a turn
// does, or both. Turning the dial writes the bound object at once; a
// change of the object's value moves the dial unless the script is
// enabled. For a modifier channel a program button (and a double-click on
// the dial) programs the current modifier into the channel's map. GUI
// thread only.

#include "app/base/controls/PotLimits.h"
#include "app/base/controls/ValueScript.h"
#include "app/base/instruments/ObjectProperty.h"
#include "app/base/scripting/Scriptable.h"
#include "app/base/tables/EcuObjectWatch.h"
#include "app/gui/workspace/AppViewPanel.h"
#include "framework/core/String.h"

#include <wx/sizer.h>

#include <optional>
#include <utility>

class MetaObjectSelector;
class ObjectModelSession;

namespace vorncom {
class MetaObject;
class Parameter;
}  // namespace vorncom

namespace vorn {

namespace gui::wx {
class Button;
class Knob;
class Label;
}  // namespace gui::wx

namespace gui::gfx {
class EncoderKnobRenderer;
}

class PotView : public AppViewPanel, public IScriptable, public ValueScriptHolder {
public:
    explicit PotView(wxWindow* parent);
    ~PotView() override;

    // The text "Edit Script..." gives a pot without a script.
    static const String& defaultScriptText();

    // ---- the value ----
    double value() const;
    // Moves the dial; a value outside the range is stored as the nearest
    // limit. A change runs what a turn by the user runs.
    void setValue(double value);
    double minimum() const;
    double maximum() const;
    // The marked band in values; (0, 0) when none is shown.
    std::pair<double, double> band() const;

    // ---- the binding ----
    // The session the selector, the value listener and the script follow.
    void setObjectSession(ObjectModelSession* session);
    vorncom::MetaObject* object() const;
    // As a choice in the selector.
    void setObject(vorncom::MetaObject* object);
    ModelIdMetaObject objectValue() const;
    void setObjectValue(const ModelIdMetaObject& value);

    // ---- properties ----
    bool showLabel() const { return m_showLabel; }
    void setShowLabel(bool on);
    bool showValue() const { return m_showValue; }
    void setShowValue(bool on);
    bool showSelector() const { return m_showSelector; }
    void setShowSelector(bool on);
    bool showProgramButton() const { return m_showProgramButton; }
    void setShowProgramButton(bool on);
    const String& userLabel() const { return m_userLabel; }
    void setUserLabel(const String& label);
    const PotLimitSettings& limitSettings() const { return m_limits; }
    bool useExtendedLimits() const { return m_limits.useExtendedLimits; }
    bool showExtendedLimits() const { return m_limits.showExtendedLimits; }
    bool useCustomLimits() const { return m_limits.useCustomLimits; }
    void setUseExtendedLimits(bool on);
    void setShowExtendedLimits(bool on);
    void setUseCustomLimits(bool on);
    void setCustomMinimum(double value);
    void setCustomMaximum(double value);
    bool isScriptEnabled() const { return m_enableScript; }
    void enableScript(bool on);

    // ---- what a user does ----
    // A double-click on the dial or a press of the program button.
    void program();

    // ---- the parts ----
    gui::wx::Knob* dial() const { return m_dial; }
    gui::wx::Button* programButton() const { return m_programButton; }
    gui::wx::Label* label() const { return m_label; }
    gui::wx::Label* valueLabel() const { return m_valueLabel; }
    MetaObjectSelector* selector() const { return m_selector; }
    bool isSerialising() const { return m_serialising; }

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
    // The common archive, then the element "pot" with the script.
    void serialize(Archive& ar) override;
    void collectBoundItems(std::vector<vorncom::MetaObject*>& items) override;
    void collectBoundChannels(std::vector<vorncom::Parameter*>& channels) override;
    void addContextMenuItems(gui::wx::MenuPopup& menu, MenuStyle style, wxContextMenuEvent* event) override;
    void setToolTip(const String& text) override;
    gui::wx::Icon icon() const override;
    ScriptClassTemplatePtr scriptTemplate(jscript::JScriptContext& context) override;
    bool Show(bool show = true) override;

private:
    class Sizer;

    void dialChanged(double value);
    void listenerChanged();
    void postListenerChanged();
    void objectChanged();
    void updateLimitsFromObject();
    void updateLimitsFromScript();
    void applyRange(const PotRange& range);
    void updateProgramButton();
    void updateLabel();
    void updateListenerActivity();
    void showValueText(const String& text);
    void relayout();
    vorncom::Parameter* modifierChannel() const;

    gui::gfx::EncoderKnobRenderer* m_renderer;
    gui::wx::Knob* m_dial;
    gui::wx::Button* m_programButton;
    gui::wx::Label* m_label;
    gui::wx::Label* m_valueLabel;
    MetaObjectSelector* m_selector;
    String m_userLabel;
    bool m_showLabel = true;
    bool m_showValue = true;
    bool m_showSelector = true;
    bool m_showProgramButton = true;
    bool m_enableScript = false;
    PotLimitSettings m_limits;
    MetaObjectListener m_listener;
    bool m_serialising = false;
    bool m_listenerPending = false;
    bool m_writing = false;
    // While the dial shows the object's own value: nothing to write back.
    bool m_showingObject = false;
    // A "value" read with the properties waits until the limits it
    // belongs to are read too.
    bool m_readingProperties = false;
    std::optional<double> m_readValue;
    // The value last set and the position it gave.
    std::optional<std::pair<double, double>> m_setValue;
    std::optional<std::pair<double, double>> m_band;
    ObjectModelSession* m_objectSession = nullptr;
    mutable String m_scriptText;
};

}  // namespace vorn
