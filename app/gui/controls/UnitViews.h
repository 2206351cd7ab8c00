#pragma once
// Two small views of a work page that choose display units. The unit
// selector holds a unit of the session's unit system; scripts read it and
// listen for "change". The unit preference view controls the user's
// preference for one user scalar named in the layout: a unit the user
// picks there is recorded, applied and saved. Units travel as the text
// form of a unit id ("quantity:unit"). GUI thread only.

#include "app/base/instruments/ViewPropertySets.h"
#include "app/gui/workspace/AppViewPanel.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"

#include <vector>

namespace yev {
class UnitSelector;
}

namespace vorncom {
class UserScalar;
}

namespace vorn {

class UnitPreferences;
class UserScalarSelector;

// The classes of the two views in that script context, made once each:
// "UnitSelector" with the member "unit", "UnitPreferenceView" with "unit"
// and "unitPreference".
ScriptClassTemplatePtr unitSelectorClassTemplate(jscript::JScriptContext& context);
ScriptClassTemplatePtr unitPreferenceClassTemplate(jscript::JScriptContext& context);

class UnitSelectorView : public AppViewPanel, public UnitViewPropertyAccess {
public:
    explicit UnitSelectorView(wxWindow* parent);

    yev::UnitSelector* selector() const { return m_selector; }
    String units() const;
    // The same unit again changes nothing and fires nothing.
    void setUnits(const String& text);

    void defineProperties(PropertyModel& model) override;
    void setSession(Session* session) override;
    void setToolTip(const String& text) override;
    // The selector draws itself.
    void settingsChanged(gui::wx::SettingsChangedEvent& event) override;
    ScriptClassTemplatePtr scriptTemplate(jscript::JScriptContext& context) override {
        return unitSelectorClassTemplate(context);
    }
    gui::wx::Icon icon() const override;

    const UnitViewSettings& unitViewSettings() const override;
    void setUnitViewSettings(const UnitViewSettings& settings) override;

private:
    void unitChanged();
    void updateSizes();

    yev::UnitSelector* m_selector;
    mutable UnitViewSettings m_shown;
};

class UnitPreferenceView : public AppViewPanel, public UnitViewPropertyAccess {
public:
    explicit UnitPreferenceView(wxWindow* parent);
    ~UnitPreferenceView() override;

    UserScalarSelector* selector() const { return m_selector; }
    UnitPreferences* unitPreferences() const { return m_preferences; }
    // The user scalar the preference found in the session's definition; null.
    vorncom::UserScalar* userScalar() const;

    // The preference's key, its object as last looked up (null once that is
    // gone) and whether it was looked up.
    TMetaObjectID<vorncom::UserScalar> unitPreference() const;
    // The same key again changes nothing unless it now names another user
    // scalar; any other is kept and looked up at once.
    void setUnitPreference(const TMetaObjectID<vorncom::UserScalar>& id);
    const String& unitPreferenceName() const { return m_preference.key().name; }
    // Another name is looked up at once; one that the definition lacks is
    // kept and looked up again with each new definition.
    void setUnitPreferenceName(const String& name);
    String units() const;
    // Shows the unit and records it as the preference of the user scalar.
    void setUnits(const String& text);
    // Looks the name up in the session's definition.
    void resolve();

    void defineProperties(PropertyModel& model) override;
    void setSession(Session* session) override;
    void serialize(Archive& ar) override;
    void setToolTip(const String& text) override;
    void settingsChanged(gui::wx::SettingsChangedEvent& event) override;
    ScriptClassTemplatePtr scriptTemplate(jscript::JScriptContext& context) override {
        return unitPreferenceClassTemplate(context);
    }
    gui::wx::Icon icon() const override;

    const UnitViewSettings& unitViewSettings() const override;
    void setUnitViewSettings(const UnitViewSettings& settings) override;

private:
    void unitsChosen();
    void unitsChangedOutside();
    void updateSizes();
    static UnitPreferences* preferencesOf(Session* session);
    static MetaObjectIDPolicyData* userScalarData(Session* session);

    UnitPreferences* m_preferences = nullptr;
    UserScalarSelector* m_selector;
    TMetaObjectID<vorncom::UserScalar> m_preference;
    // The live side of the preference's object.
    GuardedPtr<GuardedObject> m_scalar;
    // Whether the properties offer "unit_preference".
    bool m_offersPreference = false;
    std::vector<SignalConnection> m_connections;
    mutable UnitViewSettings m_shown;
};

}  // namespace vorn
