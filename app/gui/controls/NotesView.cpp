/*
 * Shows free text in a rich text editor and keeps it either with the layout or with the open
 * calibration. Signals from the ECU and the calibration lead to bind and loadNotes, which fill the
 * editor; the editor's change signal and script writes lead to textChanged, which writes the text
 * back. The shared m_updating flag separates the two directions, so that text put in by a load is
 * not taken for a user's edit. The base class applies the font size and offers the text to
 * scripts.
 */
#include "app/gui/controls/NotesView.h"

#include "app/base/core/ClassRegistries.h"
#include "app/base/scripting/JScriptContext.h"
#include "app/base/scripting/ScriptBinding.h"
#include "app/base/scripting/ScriptContext.h"
#include "app/base/session/Session.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/mediator/EcuMediator.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Archive.h"
#include "framework/core/PropertyModel.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconResources.h"

#include <wx/settings.h>
#include <wx/sizer.h>

#include <algorithm>

namespace vorn {

namespace {

// A template because the getter and the setter below get different callback info types. Null when
// the script object holds no guarded pointer or one to another class, so both callers have to test
// it.
template <class Info>
NotesViewBase* notesOf(const Info& info) {
    auto* guarded = jscript::JSPrivateCast<GuardedObject>(info.GetIsolate(), info.This());
    return guarded ? dynamic_cast<NotesViewBase*>(guarded) : nullptr;
}

void readNotesText(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info) {
    if (NotesViewBase* view = notesOf(info))
        info.GetReturnValue().Set(jscript::toV8String(info.GetIsolate(), view->text()));
    else
        info.GetReturnValue().SetNull();
}

void writeNotesText(v8::Local<v8::Name>, v8::Local<v8::Value> value, const v8::PropertyCallbackInfo<void>& info) {
    NotesViewBase* view = notesOf(info);
    if (!view) return;
    // The pointer inside Utf8Value is null when the value cannot be turned into a string, for
    // instance when its toString throws. Empty text is written then. setText is virtual, so on a
    // bound NotesView the write also reaches the calibration.
    v8::String::Utf8Value text(info.GetIsolate(), value);
    view->setText(String(wxString::FromUTF8(*text ? *text : "", *text ? text.length() : 0)));
}

// The user's minimum point size; 0 without one or when it cannot be read.
double minimumPointSize() {
    try {
        return ::appSettings().user.minFontPointSize();
    } catch (...) {
        // 0 is neutral for appliedFontSize: its std::max then keeps the chosen size.
        return 0.0;
    }
}

// Restores the flag when the scope ends, also by an exception.
class FlagScope {
public:
    // m_previous takes the old value before the body sets the flag, so scopes can nest: an inner
    // scope that starts with true puts true back, and only the outermost one returns to false.
    explicit FlagScope(bool& flag) : m_flag(flag), m_previous(flag) { m_flag = true; }
    ~FlagScope() { m_flag = m_previous; }
    // A copy would restore the same flag a second time, at the end of another scope.
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
    bool m_previous;
};

}  // namespace

// ---- the base ----

NotesViewBase::NotesViewBase(wxWindow* parent, const wxString& name)
    : AppViewPanel(parent, name),
      m_editor(new gui::wx::RichTextEdit(this, wxString(), wxTE_MULTILINE | wxWANTS_CHARS | wxBORDER_NONE, "text")) {
    SetBackgroundColour(gui::wx::themeColour(5));
    const wxSize minimum = gui::wx::scaleSize(this, 100, 16);
    SetMinSize(minimum);
    m_editor->SetMinSize(minimum);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_editor, 1, wxEXPAND | wxALL, 1);
    SetSizer(sizer);
    setBestSize(gui::wx::scaleSize(this, 200, 200));
    applyFontSize();
}

gui::wx::Icon NotesViewBase::icon() const { return gui::wx::findThemedPng(kNotesViewIcon); }

void NotesViewBase::setText(const String& text) {
    m_editor->SetValue(text);
    m_editor->SetInsertionPoint(0);
}

// With a font size of 9 and a user minimum of 12 the result is 12; with 0, a GUI font of 10 and a
// minimum of 8 it is 10.
double NotesViewBase::appliedFontSize() const {
    double size = m_settings.fontSize;
    if (size <= 0.0) size = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetFractionalPointSize();
    return std::max(size, minimumPointSize());
}

void NotesViewBase::applyFontSize() {
    wxFont font = m_editor->GetFont().IsOk() ? m_editor->GetFont() : wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    const double size = appliedFontSize();
    // Makes the call cheap when nothing changed, as refresh and settingsChanged call it without
    // comparing sizes first.
    if (font.GetFractionalPointSize() == size) return;
    font.SetFractionalPointSize(size);
    m_editor->SetFont(font);
    // The rich text keeps its own default style for the text it holds.
    wxRichTextAttr style = m_editor->GetDefaultStyleEx();
    style.SetFont(font);
    m_editor->SetDefaultStyle(style);
    // The default style covers only text entered from now on; the text already there needs the
    // style over its whole range.
    m_editor->SetStyle(0, m_editor->GetLastPosition(), style);
    Refresh();
}

// 30 becomes 24, 5 becomes 8 and -3 becomes 0. The user's minimum is not mixed in here: with a
// minimum of 12, a size of 9 is stored as 9 and shown as 12, so a later change of the minimum
// still works from the stored size.
void NotesViewBase::setFontSize(double points) {
    // Outside the property's range only 0, the default size, has a meaning.
    if (points > 0.0) points = std::clamp(points, 8.0, 24.0);
    if (points < 0.0) points = 0.0;
    if (points == m_settings.fontSize) return;
    m_settings.fontSize = points;
    applyFontSize();
    markLayoutModified();
}

void NotesViewBase::setNotesSettings(const NotesSettings& settings) {
    if (settings.fontSize != m_settings.fontSize) setFontSize(settings.fontSize);
}

void NotesViewBase::defineProperties(PropertyModel& model) {
    AppViewPanel::defineProperties(model);
    defineNotesBaseProperties(model, *this, static_cast<GuardedObject*>(static_cast<gui::wx::Panel*>(this)));
}

ScriptClassTemplatePtr NotesViewBase::scriptTemplate(jscript::JScriptContext& context) {
    const char* name = "Notes";
    // Has to be asked before cachedClassTemplate, which may add the name. Only a new template gets
    // the accessor; a cached one already went through the code below.
    const bool fresh = !context.hasClassTemplate(name);
    ScriptClassTemplatePtr made = cachedClassTemplate(context, name, 2, {"text"});
    if (!fresh || !made) return made;
    v8::Isolate* isolate = context.isolate();
    v8::Isolate::Scope isolateScope(isolate);
    v8::HandleScope scope(isolate);
    v8::Local<v8::ObjectTemplate> instance = context.instanceTemplate(*made);
    if (!instance.IsEmpty()) instance->SetAccessor(jscript::toV8String(isolate, "text"), readNotesText, writeNotesText);
    return made;
}

void NotesViewBase::setToolTip(const String& text) {
    AppViewPanel::setToolTip(text);
    // The editor covers nearly the whole panel, so the panel's own tip would hardly show.
    m_editor->SetToolTip(text);
}

void NotesViewBase::selectAll() { m_editor->SetSelection(0, m_editor->GetLastPosition()); }

// A selection that starts and ends at the insertion point is empty, and the cursor stays where it
// was.
void NotesViewBase::selectNone() {
    const long at = m_editor->GetInsertionPoint();
    m_editor->SetSelection(at, at);
}

void NotesViewBase::cut() { m_editor->Cut(); }
void NotesViewBase::copy() { m_editor->Copy(); }
void NotesViewBase::paste() { m_editor->Paste(); }

// Reports true also when nothing was selected.
bool NotesViewBase::deleteSelection() {
    if (m_editor->HasSelection()) m_editor->DeleteSelection();
    return true;
}

void NotesViewBase::refresh() {
    applyFontSize();
    Refresh();
}

void NotesViewBase::settingsChanged(gui::wx::SettingsChangedEvent& event) {
    // Lets the event go on to other handlers.
    event.Skip();
    // The user's minimum size may have changed.
    applyFontSize();
}

// ---- the view ----

NotesView::NotesView(wxWindow* parent) : NotesViewBase(parent, "NotesView") {
    // The text passed by the signal is not used; textChanged reads the editor itself.
    m_editor->textChanged.connect([this](const String&) { textChanged(); },
                                  static_cast<const GuardedObject*>(static_cast<gui::wx::Panel*>(this)));
}

NotesView::~NotesView() { unbind(); }

void NotesView::setNotesSettings(const NotesSettings& settings) {
    NotesViewBase::setNotesSettings(settings);
    if (settings.editCalibrationNotes != m_settings.editCalibrationNotes)
        setEditCalibrationNotes(settings.editCalibrationNotes);
}

void NotesView::defineProperties(PropertyModel& model) {
    NotesViewBase::defineProperties(model);
    defineNotesProperties(model, *this, static_cast<GuardedObject*>(static_cast<gui::wx::Panel*>(this)));
}

// The flag is set before bind, because loadNotes returns at once while it is off.
void NotesView::setEditCalibrationNotes(bool on) {
    if (on == m_settings.editCalibrationNotes) return;
    m_settings.editCalibrationNotes = on;
    if (on) {
        bind();
    } else {
        // The calibration is let go before the editor is emptied, and the base setText is called
        // directly, so the empty text never reaches the calibration's notes.
        unbind();
        FlagScope updating(m_updating);
        NotesViewBase::setText(String());
    }
    markLayoutModified();
}

void NotesView::setSession(Session* session) {
    NotesViewBase::setSession(session);
    if (m_settings.editCalibrationNotes) bind();
}

void NotesView::unbind() {
    m_connections.clear();
    m_calibration = nullptr;
}

// Can run at any time and again: it follows session, ECU and calibration, each of which may be
// null, and replaces the earlier connections.
void NotesView::bind() {
    Session* context = session();
    vorncom::Ecu* ecu = context ? context->ecu() : nullptr;
    vorncom::ICalibration* calibration = ecu ? ecu->currentCalibration().get() : nullptr;
    // The same calibration keeps its connections and only the text is read again. Null against
    // null goes on, since the ECU may be a new one whose signals tell of a calibration opened
    // later.
    if (calibration == m_calibration.get() && calibration) {
        loadNotes();
        return;
    }
    unbind();
    m_calibration = calibration;
    const auto* receiver = static_cast<const GuardedObject*>(static_cast<gui::wx::Panel*>(this));
    if (ecu) {
        // A calibration opened, replaced or closed in the session.
        m_connections.emplace_back(ecu->calibrationReset.connect([this] { bind(); }, receiver));
        m_connections.emplace_back(ecu->replaced.connect([this] { bind(); }, receiver));
    }
    if (!calibration) {
        FlagScope updating(m_updating);
        NotesViewBase::setText(String());
        return;
    }
    m_connections.emplace_back(
        calibration->settingsChanged.connect([this](vorncom::ICalibration*) { loadNotes(); }, receiver));
    loadNotes();
}

void NotesView::loadNotes() {
    if (!m_settings.editCalibrationNotes) return;
    vorncom::ICalibration* calibration = m_calibration.get();
    FlagScope updating(m_updating);
    const String notes = calibration ? calibration->notes() : String();
    // Setting the text moves the insertion point to the start. While the user types, each edit
    // comes back here with equal text, and this test keeps the cursor in place.
    if (notes != text()) NotesViewBase::setText(notes);
}

// A second run of textChanged, should the editor signal the change too, ends at its comparison
// with the calibration's notes.
void NotesView::setText(const String& text) {
    NotesViewBase::setText(text);
    textChanged();
}

void NotesView::textChanged() {
    // m_updating is set while bind, loadNotes, serialize or the switch-off fills the editor;
    // without this test a load would count as an edit and mark the calibration modified.
    if (m_updating || !m_settings.editCalibrationNotes) return;
    vorncom::ICalibration* calibration = m_calibration.get();
    if (!calibration) return;
    const String edited = text();
    if (edited == calibration->notes()) return;
    if (Session* context = session())
        if (EcuMediator* mediator = context->mediator()) mediator->setModified(true);
    // Our own change comes back through the notes signal: already shown.
    calibration->setNotes(edited);
}

void NotesView::serialize(Archive& ar) {
    NotesViewBase::serialize(ar);
    // Written when saving. When loading, a missing "text" element leaves it as it is, and the
    // editor gets its present text again.
    String stored = text();
    {
        ArchiveElement element(ar, L"text");
        if (element) archiveStringAttribute(ar, L"value", stored);
    }
    if (!ar.isLoading()) return;
    // Bound, the calibration's notes are the text, not the layout's.
    if (m_settings.editCalibrationNotes) {
        bind();
        return;
    }
    FlagScope updating(m_updating);
    NotesViewBase::setText(stored);
}

}  // namespace vorn

CALVIX_REGISTER(vorn::registerView(typeid(vorn::NotesView), "NotesView",
                                   [](wxWindow* parent) -> wxWindow* { return new vorn::NotesView(parent); }))
