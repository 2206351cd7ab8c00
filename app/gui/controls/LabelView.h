#pragma once
// A piece of text on a work page, drawn by the view itself: an optional
// icon, padding, alignment, a bold or sized font, word wrap and divider
// lines. Unit references "$[name]" in the text show the units of the named
// ECU object and follow unit changes; a value script may supply the text;
// with a drag target the label becomes a handle that adjusts the control
// of the view with that script ID. GUI thread only.

#include "app/base/controls/ValueScript.h"
#include "app/base/scripting/Scriptable.h"
#include "app/gui/instruments/TextImageViewProperties.h"
#include "app/gui/workspace/AppViewPanel.h"
#include "app/gui/workspace/ViewCreation.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"

#include <wx/gdicmn.h>

#include <memory>
#include <vector>

class wxDC;
class wxMouseEvent;
class wxPaintEvent;
class wxSizeEvent;

namespace vorn {

namespace gui::wx {
class DragValueController;
}

class LabelView : public AppViewPanel,
                  public IScriptable,
                  public IValueScript,
                  public ICreatedView,
                  public LabelPropertyAccess {
public:
    explicit LabelView(wxWindow* parent);
    ~LabelView() override;

    // ---- the text ----
    // The raw text; setting it refreshes what is shown and marks the layout
    // modified.
    const String& label() const { return m_settings.text; }
    void setLabel(const String& text);
    // The label with its unit references filled in.
    const String& displayText() const { return m_displayText; }
    // The display text as drawn: wrapped into lines while word wrap is on.
    const String& drawnText() const { return m_drawnText; }
    // Computes the display and drawn texts again, resizes and repaints.
    void refreshText();

    // ---- the look ----
    const LabelSettings& settings() const { return m_settings; }
    void setDragTarget(const String& scriptId);
    void setIcon(const gui::wx::Icon& icon);
    void setPaddingX(unsigned int pixels);
    void setPaddingY(unsigned int pixels);
    void setTextAlign(UserTextAlign align);
    void setTextVAlign(UserTextVAlign align);
    // Points; 0 or below: the default GUI font's size. Never below the
    // user's minimum font size.
    void setFontSize(double points);
    void setFontBold(bool bold);
    void setWordWrap(bool wrap);
    void setDividerLine(bool divider);
    // The client area less the padding, and less the icon when there is one.
    wxRect textArea() const;

    // ---- the drag handle ----
    // Exists while a drag target is set.
    gui::wx::DragValueController* dragController() const { return m_dragController.get(); }
    // Looks the target up on the view's work page again: each drag start
    // does, so a target added after the label is found.
    void resolveDragTarget();

    // ---- AppView ----
    void defineProperties(PropertyModel& model) override;
    void setSession(Session* session) override;
    // The common archive, then the element "label" with the script.
    void serialize(Archive& ar) override;
    // The common entries, then "Edit Label..." and "Edit Script...".
    void addContextMenuItems(gui::wx::MenuPopup& menu, MenuStyle style, wxContextMenuEvent* event) override;
    gui::wx::Icon icon() const override;
    ScriptClassTemplatePtr scriptTemplate(jscript::JScriptContext& context) override;
    void settingsChanged(gui::wx::SettingsChangedEvent& event) override;
    void setCaption(const String& caption) override { setLabel(caption); }
    // The prompt of "Edit Label...".
    void editLabelInteractively();

    // ---- IScriptable ----
    void setScript(const String& text) override;
    const String& script() const override;
    const String& defaultScript() const override { return defaultScriptText(); }
    String title() const override;
    jscript::Context* scriptContext() const override;
    static const String& defaultScriptText();
    ValueScript* valueScript() const { return m_valueScript.get(); }

    // ---- IValueScript ----
    jscript::ScriptValue valueForScript() const override;
    void takeScriptValue(const jscript::ScriptValue& value) override;
    void scriptLoaded() override {}
    void scriptUnloaded() override {}
    void scriptError(const jscript::JSError& error) override;

    // ---- LabelPropertyAccess: the properties show the text escaped ----
    const LabelSettings& labelSettings() const override;
    void setLabelSettings(const LabelSettings& settings) override;

    // Theme colour ids of the divider lines and of disabled text.
    static constexpr int kDividerColourId = 16;
    static constexpr int kDisabledTextColourId = 17;

private:
    void updateSizes();
    void applyFontSize();
    void connectUnitSignals();
    void onPaint(wxPaintEvent& event);
    void onSize(wxSizeEvent& event);
    void onLeftDown(wxMouseEvent& event);
    void paintTo(wxDC& dc);

    LabelSettings m_settings;
    mutable LabelSettings m_shown;
    String m_displayText;
    String m_drawnText;
    mutable String m_scriptText;
    std::unique_ptr<ValueScript> m_valueScript;
    std::unique_ptr<gui::wx::DragValueController> m_dragController;
    SignalConnection m_dragStarted;
    std::vector<SignalConnection> m_unitConnections;
    bool m_serializing = false;
};

}  // namespace vorn
