#pragma once
// Free text on a work page. NotesViewBase is the editor with its font size
// and edit commands; NotesView keeps its text with the layout, or, while
// "edit_calibration_notes" is on, shows the open calibration's notes,
// follows changes made to them elsewhere (another notes view among them)
// and writes the user's edits back, marking the calibration modified. The
// font never goes below the user's "font/min_pt_size". GUI thread only.

#include "app/base/instruments/ControlViewProperties.h"
#include "app/gui/workspace/AppViewPanel.h"
#include "ecu/definition/ICalibration.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/controls/Label.h"

#include <vector>

namespace vorn {

class NotesViewBase : public AppViewPanel, public NotesPropertyAccess {
public:
    NotesViewBase(wxWindow* parent, const wxString& name);

    gui::wx::RichTextEdit* editor() const { return m_editor; }
    String text() const { return String(m_editor->GetValue()); }
    // Replaces the editor's text, the insertion point at its start.
    virtual void setText(const String& text);

    // 0: the default GUI font's size.
    double fontSize() const { return m_settings.fontSize; }
    void setFontSize(double points);
    // The size the editor's font gets: the font size or the GUI font's, and
    // never below the user's minimum.
    double appliedFontSize() const;

    // ---- NotesPropertyAccess ----
    const NotesSettings& notesSettings() const override { return m_settings; }
    void setNotesSettings(const NotesSettings& settings) override;

    // ---- AppView ----
    void defineProperties(PropertyModel& model) override;
    ScriptClassTemplatePtr scriptTemplate(jscript::JScriptContext& context) override;
    gui::wx::Icon icon() const override;
    void setToolTip(const String& text) override;
    void selectAll() override;
    void selectNone() override;
    void cut() override;
    void copy() override;
    void paste() override;
    bool deleteSelection() override;
    void refresh() override;
    void settingsChanged(gui::wx::SettingsChangedEvent& event) override;

protected:
    void applyFontSize();

    NotesSettings m_settings;
    gui::wx::RichTextEdit* m_editor;
};

class NotesView : public NotesViewBase {
public:
    explicit NotesView(wxWindow* parent);
    ~NotesView() override;

    bool editsCalibrationNotes() const { return m_settings.editCalibrationNotes; }
    void setEditCalibrationNotes(bool on);
    // The calibration whose notes the view shows; null when none.
    vorncom::ICalibration* boundCalibration() const { return m_calibration.get(); }
    // Bound, a script's text is written into the calibration as an edit is.
    void setText(const String& text) override;

    void setNotesSettings(const NotesSettings& settings) override;
    void defineProperties(PropertyModel& model) override;
    void setSession(Session* session) override;
    // The common archive, then the text under "text".
    void serialize(Archive& ar) override;

private:
    void bind();
    void unbind();
    void loadNotes();
    void textChanged();

    GuardedPtr<vorncom::ICalibration> m_calibration;
    std::vector<SignalConnection> m_connections;
    bool m_updating = false;
};

}  // namespace vorn
