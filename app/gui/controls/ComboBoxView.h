#pragma once
// The drop-down list of a work page whose entries come from scripts: a
// script sets an array of objects, each with a string "text", and hears
// "change" (row, the object given for it) when the user picks one. While no
// entry is chosen the list shows the view's no-match text in orange. An
// optional button beside the list runs a user wizard. GUI thread only;
// the script calls run inside the engine's scope of the main isolate.

#include "app/base/instruments/ComboBoxViewModel.h"
#include "app/gui/instruments/ControlViewIconProperties.h"
#include "app/gui/workspace/AppViewPanel.h"
#include "framework/core/String.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Icon.h"
#include "framework/gui/controls/ModelComboBox.h"

#include <v8.h>
#include <wx/sizer.h>

#include <memory>
#include <string>

namespace vorn {

class ComboBoxView : public AppViewPanel, public ComboBoxPropertyAccess {
public:
    // The text colour of the no-match text.
    static const wxColour& noMatchColour();

    explicit ComboBoxView(wxWindow* parent);
    ~ComboBoxView() override;

    ComboBoxViewModel& model() const { return *m_model; }
    gui::wx::ModelComboBox* comboBox() const { return m_combo; }
    // Null until first shown.
    gui::wx::Button* customizeButton() const { return m_customize; }

    // Replaces the entries by the array's (ComboBoxViewModel::setItems);
    // throws vorn::Exception "Expected an Array" for another value. The
    // caller holds a handle scope.
    void setEntries(v8::Local<v8::Context> context, v8::Local<v8::Value> array);
    // -1 while no entry is chosen.
    int currentIndex() const;
    // Nothing for the current row; an invalid row chooses nothing.
    void setCurrentIndex(int row);
    // The row's object, undefined for a row the list lacks.
    v8::Local<v8::Value> entryValue(int row) const;

    const String& noMatchText() const { return m_settings.noMatchText; }
    void setNoMatchText(const String& text);
    bool showsCustomizeButton() const { return m_settings.showCustomizeButton; }
    void setShowCustomizeButton(bool show);
    void setCustomizeButtonIcon(const gui::wx::Icon& icon);
    void setCustomizeWizard(const std::string& id);
    // The icon property, else the wizard's icon, else "pencil.png".
    gui::wx::Icon customizeIcon() const;

    // ---- ComboBoxPropertyAccess ----
    const ComboBoxSettings& comboBoxSettings() const override { return m_settings; }
    void setComboBoxSettings(const ComboBoxSettings& settings) override;

    // ---- AppView ----
    void defineProperties(PropertyModel& model) override;
    ScriptClassTemplatePtr scriptTemplate(jscript::JScriptContext& context) override;
    gui::wx::Icon icon() const override;
    void setToolTip(const String& text) override;
    // The list paints itself anew; the view has nothing of its own to draw.
    void settingsChanged(gui::wx::SettingsChangedEvent& event) override;

private:
    void selectionChanged(const ModelIndex& index);
    void updateColour();
    void customizeClicked();
    void updateSizes();

    // Destroyed last, after the list that shows it.
    std::unique_ptr<ComboBoxViewModel> m_model;
    gui::wx::ModelComboBox* m_combo;
    gui::wx::Button* m_customize = nullptr;
    wxBoxSizer* m_sizer;
    ComboBoxSettings m_settings;
};

}  // namespace vorn
