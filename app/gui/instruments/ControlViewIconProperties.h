#pragma once
// The property sets of the button and combo box views, which carry icons:
// each view's settings as a record with their defaults, and the
// definitions that publish them over a small accessor the view implements
// (ControlViewProperties.h has the pot and notes views').
//
// GUI thread only.

#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"
#include "framework/gui/controls/Icon.h"

#include <string>

class wxWindow;

namespace vorn {
class IScriptable;
class PropertyModel;
}

inline constexpr const char* kButtonViewIcon = "button.png";
inline constexpr const char* kComboBoxViewIcon = "drop-down.png";

struct ButtonSettings {
    vorn::String label;
    bool showLabel = true;
    vorn::gui::wx::Icon icon;
    bool stretch = true;
    vorn::String script;
    std::string action;
};

// The label the button shows: its own, else its action's.
vorn::String buttonShownLabel(const ButtonSettings& settings);

class ButtonPropertyAccess {
public:
    virtual ~ButtonPropertyAccess() = default;
    virtual const ButtonSettings& buttonSettings() const = 0;
    virtual void setButtonSettings(const ButtonSettings& settings) = 0;
    // The script editor's owner; may be null.
    virtual vorn::IScriptable* buttonScriptOwner() = 0;
};

struct ComboBoxSettings {
    vorn::String noMatchText;
    bool showCustomizeButton = false;
    vorn::gui::wx::Icon customizeButtonIcon;
    std::string customizeWizard;
};

class ComboBoxPropertyAccess {
public:
    virtual ~ComboBoxPropertyAccess() = default;
    virtual const ComboBoxSettings& comboBoxSettings() const = 0;
    virtual void setComboBoxSettings(const ComboBoxSettings& settings) = 0;
};

// The customize button's picture: the icon property, else the icon of the
// user wizard it names, else "pencil.png".
vorn::gui::wx::Icon customizeButtonIcon(const ComboBoxSettings& settings);
// A click of the customize button: the wizard runs once the click's event
// is over, while the window still lives; nothing without a wizard id or for
// one the catalogue lacks.
void runCustomizeWizardLater(wxWindow* window, const std::string& wizardId);

// Before the view base's definitions: the "Button" category ("button1").
// owner guards the accessor.
void defineButtonProperties(vorn::PropertyModel& model, ButtonPropertyAccess& access, vorn::GuardedObject* owner);
// Before the view base's definitions, at the top level of the model.
void defineComboBoxProperties(vorn::PropertyModel& model, ComboBoxPropertyAccess& access,
                              vorn::GuardedObject* owner);
