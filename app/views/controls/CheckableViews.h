#pragma once
// The check box, radio button and toggle button views as work pages make
// them by class name: each saves its state and its value script in its
// element "control" and shows its kind's icon. GUI thread only.

#include "app/views/controls/CheckableControlView.h"
#include "framework/core/Archive.h"
#include "framework/gui/controls/IconResources.h"

namespace vorn {

template <class Control>
class CheckableViewOf : public CheckableControlViewT<Control> {
public:
    CheckableViewOf(wxWindow* parent, const char* className, const char* iconName)
        : CheckableControlViewT<Control>(parent, className), m_iconName(iconName) {
        this->setLabel(tr("Label"));
    }

    gui::wx::Icon icon() const override { return gui::wx::findThemedPng(m_iconName); }

    void serialize(Archive& ar) override {
        CheckableControlViewT<Control>::serialize(ar);
        String text = this->script();
        const bool hadScript = this->scriptPart().hasValueScript();
        this->serializeControl(ar, text);
        // A saved empty script is stored as one, an unset one stays unset.
        if (ar.isLoading() && (hadScript || !text.isEmpty())) this->setScript(text);
    }

private:
    const char* m_iconName;
};

class CheckBoxView : public CheckableViewOf<gui::wx::CheckBox> {
public:
    explicit CheckBoxView(wxWindow* parent) : CheckableViewOf(parent, "CheckBoxView", "checkbox.png") {}
};

class RadioButtonView : public CheckableViewOf<gui::wx::RadioButton> {
public:
    explicit RadioButtonView(wxWindow* parent) : CheckableViewOf(parent, "RadioButtonView", "radio-checked.png") {}
};

class ToggleButtonView : public CheckableViewOf<gui::wx::ToggleButton> {
public:
    explicit ToggleButtonView(wxWindow* parent) : CheckableViewOf(parent, "ToggleButtonView", "toggle-button.png") {}
};

}  // namespace vorn
