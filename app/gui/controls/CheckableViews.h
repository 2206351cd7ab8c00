#pragma once
// The check box, radio button and toggle button views as work pages make
// them by class name: each saves its state and its value script in its
// element "control" and shows its kind's icon. GUI thread only.

#include "app/gui/controls/CheckableControlView.h"
#include "framework/core/Archive.h"
#include "framework/core/PropertyModel.h"
#include "framework/gui/controls/IconResources.h"

namespace vorn {

template <class Control>
class CheckableViewOf : public CheckableControlViewT<Control> {
public:
    struct Kind {
        const char* className;
        const char* iconName;
        const char* categoryKey;
        const char* categoryLabel;
        const char* labelHelp;
    };

    CheckableViewOf(wxWindow* parent, const Kind& kind)
        : CheckableControlViewT<Control>(parent, kind.className), m_iconName(kind.iconName), m_kind(kind) {
        this->setLabel(tr("Label"));
    }

    void defineProperties(PropertyModel& model) override {
        this->defineCheckableProperties(model, m_kind.categoryKey, m_kind.categoryLabel, m_kind.labelHelp);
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
    Kind m_kind;
};

class CheckBoxView : public CheckableViewOf<gui::wx::CheckBox> {
public:
    explicit CheckBoxView(wxWindow* parent)
        : CheckableViewOf(parent, {"CheckBoxView", "checkbox.png", "checkbox1", "CheckBox", "Sets the check box label."}) {}
};

class RadioButtonView : public CheckableViewOf<gui::wx::RadioButton> {
public:
    explicit RadioButtonView(wxWindow* parent)
        : CheckableViewOf(parent,
                          {"RadioButtonView", "radio-checked.png", "button", "Radio Button", "Sets the radio button label."}) {}
};

// The toggle button fills the view unless "stretch" is cleared, then it
// sits at its best size near the top left. It shows one picture while up
// and another while pressed, and has ten colours of its own.
class ToggleButtonView : public CheckableViewOf<gui::wx::ToggleButton> {
public:
    explicit ToggleButtonView(wxWindow* parent);

    // The picture of the normal state; one without a source shows none.
    void setIcon(const gui::wx::Icon& icon);
    const gui::wx::Icon& normalIcon() const { return m_icon; }
    // The picture of the pressed state; the normal one is given again.
    void setToggledIcon(const gui::wx::Icon& icon);
    const gui::wx::Icon& toggledIcon() const { return m_toggledIcon; }
    // Removes the normal picture only.
    void clearIcon();
    // The icon dialog on the view; OK on a picture makes it the normal one.
    void pickIcon();

    bool isStretched() const { return m_stretch; }
    void setStretch(bool stretch);

    void defineProperties(PropertyModel& model) override;
    void addContextMenuItems(gui::wx::MenuPopup& menu, MenuStyle style, wxContextMenuEvent* event) override;
    // The checkable archive, then the elements "icon" and "icon_toggled".
    void serialize(Archive& ar) override;

private:
    void placeButton();
    void onSize(wxSizeEvent& event);
    wxBitmap bitmapOf(const gui::wx::Icon& icon);

    bool m_stretch = true;
    gui::wx::Icon m_icon;
    gui::wx::Icon m_toggledIcon;
};

}  // namespace vorn
