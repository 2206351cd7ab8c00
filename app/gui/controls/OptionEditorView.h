#pragma once
// The option editor view of a work page: one ECU object of the open
// calibration (an option or a parameter) edited with the editor that suits
// it (a drop-down or a check box for options, a number editor with an
// optional dial and spin buttons for scalars, or "{ Read Only }" when it
// cannot be edited), its units beside it. It follows the object's value and
// enabled state, keeps the object's live memory read from a connected ECU,
// and fires the script event "change" with each new value. Its script
// class "OptionEditor" has the member "value".
//
// GUI thread only.

#include "app/base/instruments/ViewPropertySets.h"
#include "app/base/scripting/ViewScriptClass.h"
#include "app/base/tables/EcuObjectDAQ.h"
#include "app/gui/workspace/AppViewPanel.h"
#include "app/gui/workspace/ViewCreation.h"
#include "ecu/definition/Var.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"

#include <vector>

class wxBoxSizer;

namespace vorncom {
struct ChangeDetail;
class MetaObject;
class Parameter;
}  // namespace vorncom

namespace vorn {

namespace gui::wx {
class Buddyable;
class Label;
}  // namespace gui::wx

class OptionEditorView : public AppViewPanel, public OptionEditorPropertyAccess, public ICreatedView {
public:
    static constexpr const char* kClassName = "OptionEditorView";
    static constexpr const char* kScriptClassName = "OptionEditor";

    explicit OptionEditorView(wxWindow* parent);
    ~OptionEditorView() override;

    // ---- the view ----
    void defineProperties(PropertyModel& model) override;
    ScriptClassTemplatePtr scriptTemplate(jscript::JScriptContext& context) override;
    // The object lists offered, the units and calibration notices and the
    // live acquisition follow the session.
    void setSession(Session* session) override;
    // The properties, then one rebuild of the editor.
    void serialize(Archive& ar) override;
    gui::wx::Icon icon() const override;
    vorncom::MetaObject* currentObject() override { return object(); }
    void collectBoundItems(std::vector<vorncom::MetaObject*>& items) override;
    void collectBoundChannels(std::vector<vorncom::Parameter*>& channels) override;
    // The object picker over the view's lists, run once the view is created.
    void selectObject() override;

    // ---- its settings ----
    const OptionEditorSettings& optionEditorSettings() const override { return m_settings; }
    void setOptionEditorSettings(const OptionEditorSettings& settings) override;
    std::vector<AbstractMetaObjectListModel*> optionEditorObjectModels() const override;

    // Binds the object (nothing when unchanged) and rebuilds the editor.
    void setObject(const ModelIdMetaObject& object);
    // What the picker's OK does with its choice: binds it under its list's
    // id and names the view "edit_" and the object's name as an identifier.
    // Nothing for null or an object none of the view's lists holds.
    void takePickedObject(vorncom::MetaObject* picked);
    vorncom::MetaObject* object() const { return m_object.get(); }

    // The bound object's real value in display units; empty without one.
    vorncom::Var value() const;
    // Written with write mode 2 on the session's calibration; false without
    // an object or when the object refuses it.
    bool setValue(const vorncom::Var& value);

    // ---- the window's parts (null when there is none) ----
    wxWindow* editor() const { return m_editor; }
    gui::wx::Label* unitsLabel() const { return m_unitsLabel; }
    // The first control among the view's children whose number can be
    // driven from outside (a label's drag), depth first.
    wxWindow* buddyWindow() const;
    const EcuObjectDAQ& acquisition() const { return m_acquisition; }
    // How often the editor was built.
    int rebuildCount() const { return m_rebuilds; }

private:
    void rebuild();
    void updateSizes();
    void calibrationChanged(const std::vector<vorncom::ChangeDetail>& changes);
    void unitsCheck();
    // Finds the bound object again among the current lists (after the
    // session or its definition changed).
    void resolveAgain();
    void watchSession(Session* session);
    void applyFont(double points);

    wxBoxSizer* m_sizer;
    wxWindow* m_editor = nullptr;
    gui::wx::Label* m_unitsLabel = nullptr;
    OptionEditorSettings m_settings;
    GuardedPtr<vorncom::MetaObject> m_object;
    std::vector<GuardedPtr<AbstractMetaObjectListModel>> m_models;
    bool m_serialising = false;
    bool m_propertiesDefined = false;
    int m_rebuilds = 0;
    EcuObjectDAQ m_acquisition;
    std::vector<SignalConnection> m_sessionConnections;
};

}  // namespace vorn
