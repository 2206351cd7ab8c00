#pragma once
// The check box, radio button and toggle button views of a work page: one
// template over a two-state control. A view may belong to a named group;
// checking one member unchecks every other member of that group on the same
// work page (nested dock areas included), never on another page. Each kind
// has its own script class, built once per script engine instance. GUI
// thread only.

#include "app/base/scripting/ViewScriptClass.h"
#include "app/gui/controls/ScriptCheckableControl.h"
#include "app/gui/workspace/AppViewPanel.h"
#include "app/gui/workspace/ViewCreation.h"
#include "app/gui/workspace/WorkPage.h"
#include "framework/core/Archive.h"
#include "framework/core/String.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/controls/NativeRestyle.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/controls/StyleSheet.h"
#include "framework/gui/controls/ToggleButton.h"
#include "framework/gui/shell/AppSettings.h"

#include <wx/sizer.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vorn {

class DockComponent;

// ---- script classes ----

// The three kinds and their script class names.
enum class CheckableKind : int { CheckBox = 0, RadioButton = 1, ToggleButton = 2 };
const char* checkableScriptClassName(CheckableKind kind);

// The kind's class in that script context: made on first use with two
// internal fields and the members "text", "checked" and "value", then
// reused.
ScriptClassTemplatePtr checkableClassTemplate(jscript::JScriptContext& context, CheckableKind kind);

// ---- the common base ----

class CheckableControlView : public AppViewPanel, public IScriptable, public ICreatedView {
public:
    CheckableControlView(wxWindow* parent, const wxString& name) : AppViewPanel(parent, name) {}

    virtual CheckableKind kind() const = 0;
    virtual String label() const = 0;
    virtual void setLabel(const String& text) = 0;
    virtual bool isChecked() const = 0;
    virtual void setChecked(bool checked) = 0;
    // The name of the view's exclusion group; empty: none.
    virtual String exclusionGroup() const { return m_exclusionGroup; }
    // A checked view that joins a group unchecks the group's other members.
    virtual void setExclusionGroup(const String& group);

    // The label the user gave when adding the view.
    void setCaption(const String& caption) override { setLabel(caption); }

    // The control's value script.
    virtual ScriptCheckable& scriptPart() const = 0;
    void setSession(Session* session) override;

    // ---- IScriptable: what the script editor edits ----
    void setScript(const String& text) override;
    const String& script() const override {
        m_scriptText = scriptPart().script();
        return m_scriptText;
    }
    String title() const override;
    // What the editor offers for a view without a script.
    const String& defaultScript() const override { return ScriptCheckable::defaultScript(); }

    // The font's point size (fractional).
    virtual double fontSize() const = 0;
    virtual void setFontSize(double points) = 0;

    // The rows of every checkable view: its own category (key, label),
    // "checkable", the common view rows, then "exclusion_group", "script",
    // "label" and "font_size", and last its own "label" row.
    void defineCheckableProperties(PropertyModel& model, const char* categoryKey, const char* categoryLabel,
                                   const char* labelHelp);

    // The view's entries, then "Edit Script...".
    void addContextMenuItems(gui::wx::MenuPopup& menu, MenuStyle style, wxContextMenuEvent* event) override;

    // The element that holds the view's own data.
    static constexpr const wchar_t* kArchiveElement = L"control";
    // The element "control" with the attributes "checked" and "script".
    void serializeControl(Archive& ar, String& script);

    ScriptClassTemplatePtr scriptClassTemplate(jscript::JScriptContext& context) const {
        return checkableClassTemplate(context, kind());
    }
    ScriptClassTemplatePtr scriptTemplate(jscript::JScriptContext& context) override {
        return scriptClassTemplate(context);
    }

    // Makes view the only checked member of its group on its work page.
    static void uncheckGroupPeers(CheckableControlView& view);
    // The walk behind it: the docked windows of component, then its
    // children in order.
    static void uncheckGroupPeersUnder(DockComponent* component, CheckableControlView& view);

protected:
    // The change of the control's value, by the user or by a setter.
    void controlChanged();
    // A click of the user on the control.
    void controlClicked();

private:
    // What script() hands out, read from the control at each call.
    mutable String m_scriptText;
    String m_exclusionGroup;
};

// ---- the template ----

// How the view makes each control class and reaches its value and its
// change and click notices.
template <class Control>
struct CheckableControlTraits;

template <>
struct CheckableControlTraits<gui::wx::CheckBox> {
    static constexpr CheckableKind kind = CheckableKind::CheckBox;
    static ScriptCheckBox* make(wxWindow* parent, GuardedObject* owner) {
        return new ScriptCheckBox(parent, wxString(), owner);
    }
    static void setValue(gui::wx::CheckBox& c, bool value) { c.SetValue(value); }
    template <class F, class G>
    static void connect(gui::wx::CheckBox& c, F changed, G clicked, const GuardedObject* receiver) {
        c.toggled.connect([changed, clicked](bool) { changed(), clicked(); }, receiver);
        c.changed.connect([changed](bool) { changed(); }, receiver);
    }
};

template <>
struct CheckableControlTraits<gui::wx::RadioButton> {
    static constexpr CheckableKind kind = CheckableKind::RadioButton;
    // Each view is a toolkit group of its own: the page's groups decide.
    // GTK cannot clear a radio button, only check another of its group, so
    // the group has a hidden first member that takes the check.
    static ScriptRadioButton* make(wxWindow* parent, GuardedObject* owner) {
        auto* hidden = new wxRadioButton(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
        hidden->Hide();
        return new ScriptRadioButton(parent, wxString(), owner);
    }
    static void setValue(gui::wx::RadioButton& c, bool value) {
        if (value || !c.GetValue()) {
            c.SetValue(value);
            return;
        }
        if (auto* hidden = dynamic_cast<wxRadioButton*>(c.GetPrevSibling())) hidden->SetValue(true);
        if (!c.GetValue()) c.changed(false);
    }
    template <class F, class G>
    static void connect(gui::wx::RadioButton& c, F changed, G clicked, const GuardedObject* receiver) {
        c.toggled.connect([changed, clicked](bool) { changed(), clicked(); }, receiver);
        c.changed.connect([changed](bool) { changed(); }, receiver);
    }
};

template <>
struct CheckableControlTraits<gui::wx::ToggleButton> {
    static constexpr CheckableKind kind = CheckableKind::ToggleButton;
    static ScriptToggleButton* make(wxWindow* parent, GuardedObject* owner) {
        return new ScriptToggleButton(parent, wxString(), owner);
    }
    static void setValue(gui::wx::ToggleButton& c, bool value) { c.SetValue(value); }
    template <class F, class G>
    static void connect(gui::wx::ToggleButton& c, F changed, G clicked, const GuardedObject* receiver) {
        c.valueChanged.connect([changed](bool) { changed(); }, receiver);
        c.clicked.connect([clicked](bool) { clicked(); }, receiver);
    }
};

template <class Control>
class CheckableControlViewT : public CheckableControlView {
public:
    using Traits = CheckableControlTraits<Control>;

    CheckableControlViewT(wxWindow* parent, const wxString& name)
        : CheckableControlView(parent, name),
          m_control(Traits::make(this, static_cast<GuardedObject*>(static_cast<gui::wx::Panel*>(this)))) {
        m_control->setScriptErrorOwner(this);
        this->setBestSize(gui::wx::scaleSize(this, 100, 70));
        // The control fills the view inside a margin of the default spacing.
        auto* inner = new wxBoxSizer(wxVERTICAL);
        inner->Add(m_control, 1, wxEXPAND);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(inner, 1, wxEXPAND | wxALL, gui::wx::defaultSpacing());
        SetSizer(sizer);
        Traits::connect(
            *m_control, [this] { controlChanged(); }, [this] { controlClicked(); },
            static_cast<const GuardedObject*>(static_cast<gui::wx::Panel*>(this)));
        // GTK measures a native control's new font only once it has styled
        // the control with it, at a time of its own; the control goes with
        // the view.
        gui::wx::whenRestyled(m_control, [this, alive = m_alive] {
            if (*alive) updateLayoutHints();
        });
        updateLayoutHints();
    }

    ~CheckableControlViewT() override { *m_alive = false; }

    CheckableKind kind() const override { return Traits::kind; }
    String label() const override { return String(m_control->GetLabel()); }
    void setLabel(const String& text) override {
        m_control->SetLabel(text);
        m_control->setScriptTitle(tr("%0 : Script").arg(text));
        updateLayoutHints();
        this->markLayoutModified();
    }
    bool isChecked() const override { return m_control->GetValue(); }
    void setChecked(bool checked) override { Traits::setValue(*m_control, checked); }

    ScriptCheckable& scriptPart() const override { return *m_control; }

    double fontSize() const override { return m_control->GetFont().GetFractionalPointSize(); }
    void setFontSize(double points) override {
        wxFont font = m_control->GetFont();
        font.SetFractionalPointSize(points);
        m_control->SetFont(font);
        // Measured again once GTK has styled the control with the font.
        updateLayoutHints();
        this->Layout();
        this->Refresh();
        this->markLayoutModified();
    }

    ScriptCheckableControl<Control>* control() const { return m_control; }

    // The view's tip, and the control's, which covers the view.
    void setToolTip(const String& text) override {
        CheckableControlView::setToolTip(text);
        m_control->SetToolTip(text);
    }
    // A control paints itself anew; the view has nothing of its own to draw.
    void settingsChanged(gui::wx::SettingsChangedEvent& event) override { event.Skip(); }

    // The docking's size hints from the control: it keeps its height, at its
    // best and minimum sizes.
    void updateLayoutHints() {
        gui::wx::StyleSheet* styles = this->defaultStyleSheet();
        styles->set("layout_shrink_y", std::string("0"));
        styles->set("layout_grow_y", std::string("0"));
        m_control->InvalidateBestSize();
        const wxSize best = m_control->GetBestSize();
        const wxSize minimum = m_control->GetMinSize();
        const auto length = [styles](const char* name, int pixels) {
            if (pixels >= 0)
                styles->setLength(name, pixels);
            else
                styles->setOrRemove(name, std::string());
        };
        length("best_height", best.y);
        length("best_width", best.x);
        length("min_height", minimum.y);
        length("min_width", minimum.x);
    }

private:
    ScriptCheckableControl<Control>* m_control;
    // Cleared first as the view goes: GTK may style the control again
    // while the rest of the view is taken down.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace vorn
