/*
 * Builds the in-place editor window for one object at one site and carries the user's input back
 * to it. CreateComTypeEditor asks chooseEditorKind for the kind of window, and the makers wire the
 * control's signals so that a finished choice is reported through finishLater, after any write
 * made here. Knob fields read and write through KnobEditorTarget, while key steps in them are
 * handled here and grouped by a process-wide undo span. Handlers hold the object guarded, since an
 * editor may outlive it. Writes must come before the report, because the receiver destroys the
 * editor.
 */
#include "app/gui/tables/ComTypeEditor.h"

#include "app/gui/tables/ComcodeSelector.h"
#include "app/gui/tables/MetaModelView.h"
#include "app/gui/tables/ObjectSelectorControl.h"
#include "app/gui/tables/PinSelector.h"
#include "app/gui/tables/ProgramModifierMap.h"

#include "app/base/settings/AppSettings.h"
#include "app/base/tables/EcuObjectDAQ.h"
#include "app/base/tables/EcuObjectWatch.h"
#include "app/base/tables/UndoGroup.h"
#include "app/gui/workspace/GridViewModel.h"
#include "ecu/definition/ComType.h"
#include "ecu/definition/ICalibration.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/gui/TEnumerationCombo.h"
#include "ecu/session/Ecu.h"
#include "framework/core/CanId.h"
#include "framework/core/FromString.h"
#include "framework/gui/controls/CanIdEdit.h"
#include "framework/gui/controls/ComboBox.h"
#include "framework/gui/controls/ComboBoxNative.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/popup/BalloonTip.h"

#include <wx/weakref.h>
#include <wx/window.h>

#include <cmath>
#include <list>
#include <memory>
#include <tuple>
#include <utility>

using vorncom::ComType;
using vorncom::SiteIndex;
using vorncom::Var;
using vorn::String;

namespace {

// The undo group a knob editor's key press opens, closed on the next key
// release in any knob editor (the flag is process-wide). The calibration is
// held guarded so that a group whose calibration has gone is only forgotten.
bool g_knobUndoOpen = false;
// Built on first use and reset by close(), so it names a calibration only while a group is open.
vorn::GuardedPtr<vorncom::Ecu>& knobUndoCalibration() {
    static vorn::GuardedPtr<vorncom::Ecu> calibration;
    return calibration;
}

// The handlers of one knob field share a span; when the field goes, the last copy is destroyed and
// closes the group. A key still held down at that moment therefore leaves no macro open.
class KnobUndoSpan {
public:
    explicit KnobUndoSpan(vorncom::Ecu* calibration) : m_calibration(calibration) {}
    ~KnobUndoSpan() { close(); }
    KnobUndoSpan(const KnobUndoSpan&) = delete;
    KnobUndoSpan& operator=(const KnobUndoSpan&) = delete;

    void open() {
        // A held key sends repeated key-down events without a release between them. Returning here
        // keeps all those steps in the macro the first one began.
        if (g_knobUndoOpen) return;
        vorncom::Ecu* calibration = m_calibration.get();
        vorn::UndoHandler* handler = calibration ? calibration->undoHandler() : nullptr;
        // Without an undo handler the flag stays false, so close() will not try to end a macro
        // that was never begun.
        if (!handler) return;
        handler->beginUndoMacro(String());
        knobUndoCalibration() = calibration;
        g_knobUndoOpen = true;
    }
    // Static because the group belongs to no single editor: a key pressed in one field may be
    // released in another after the focus has moved.
    static void close() {
        if (!g_knobUndoOpen) return;
        // The flag and the stored calibration are cleared before the macro ends, so a nested call
        // of close() from endUndoMacro returns at once and the macro is ended only once.
        g_knobUndoOpen = false;
        vorncom::Ecu* calibration = knobUndoCalibration().get();
        knobUndoCalibration() = vorn::GuardedPtr<vorncom::Ecu>();
        if (vorn::UndoHandler* handler = calibration ? calibration->undoHandler() : nullptr) handler->endUndoMacro();
    }

private:
    vorn::GuardedPtr<vorncom::Ecu> m_calibration;
};

// Reads a step count from the object's attributes. Only positive whole numbers count: a missing
// attribute, unreadable text, "0" or "-4" all give the fallback, so the key handler can put the
// direction's sign on the result itself.
int attributeInt(const ComType& object, const wchar_t* key, int fallback) {
    const String name(key);
    if (!object.hasAttribute(name)) return fallback;
    bool ok = false;
    const vorn::NumberTextSource numbers = vorncom::definitionNumbers(object.vyn());
    const int value = vorn::fromString<int>(object.getAttribute(name), &ok);
    return ok && value > 0 ? value : fallback;
}

const wchar_t* const kKnobTipTitle = L"Clear the text or selection to enter negative values.";
const wchar_t* const kKnobTipText =
    L"Hold SHIFT for larger increments.\nHold CTRL to adjust at the finest possible precision.\nUse ESC to cancel "
    L"edits.\nThese tips can be turned off in the preferences.";

// The knob field's tip: none shown yet, one showing, or switched off in
// the preferences when it was first due.
class KnobTips {
public:
    // The guarded pointer becomes null when the tip window is destroyed, so a later sign key may
    // show the tip again.
    bool showing() const { return m_shown.get() != nullptr; }
    bool switchedOff() const { return m_switchedOff; }
    void show(wxWindow* field) {
        if (m_switchedOff || showing()) return;
        // The preference is read only when a tip is due. Once found off it is not asked again by
        // this object, even if the user turns tips on meanwhile.
        if (!appSettings().user.balloonTipsEnabled) {
            m_switchedOff = true;
            return;
        }
        m_shown = vorn::gui::wx::BalloonTip::show(field, String(kKnobTipText), String(kKnobTipTitle), 0, 0);
    }

private:
    vorn::GuardedPtr<vorn::gui::wx::BalloonTip> m_shown;
    bool m_switchedOff = false;
};

// Tells the caller once, after the current event, while the editor lives:
// the caller destroys the editor in editFinished.
void finishLater(wxWindow* editor, IEditorChangeNotify* notify, bool cancelled) {
    // A null notify is allowed and means nobody waits for the end of the edit, as with the editors
    // made by installGridViewComTypeEditor.
    if (!editor || !notify) return;
    // The weak reference covers an editor destroyed before the deferred call runs. notify is a
    // plain pointer without such a check, so it has to live at least as long as the editor.
    wxWeakRef<wxWindow> alive(editor);
    editor->CallAfter([alive, notify, cancelled] {
        if (alive) notify->editFinished(cancelled);
    });
}

// Escape in any editor window cancels.
void bindEscape(wxWindow* window, IEditorChangeNotify* notify) {
    // The char hook event starts at the focused window and travels up through its parents, so
    // Escape is caught here even when an inner field has the focus. It is not skipped, which keeps
    // the key from being handled again as ordinary input.
    window->Bind(wxEVT_CHAR_HOOK, [window, notify](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE) {
            finishLater(window, notify, true);
            return;
        }
        event.Skip();
    });
}

// A pin picked, or Enter in its field, ends the edit; a typed key starts
// the field's text.
wxWindow* wirePinSelector(PinSelector* selector, IEditorChangeNotify* notify, const String& initialText) {
    selector->currentChanged.connect([selector, notify](const vorn::ModelIndex&) { finishLater(selector, notify, false); });
    selector->returnPressed.connect([selector, notify](const String&) { finishLater(selector, notify, false); });
    bindEscape(selector, notify);
    if (!initialText.IsEmpty()) {
        if (vorn::gui::wx::TextEdit* field = selector->textEdit()) {
            field->ChangeValue(initialText);
            field->SetInsertionPointEnd();
        }
    }
    return selector;
}

// Choosing an object or entering a text ends the edit; a typed key starts
// the field's text and offers the objects it matches.
wxWindow* makeComcodeSelector(ComType* type, wxWindow* parent, IEditorChangeNotify* notify, const String& initialText,
                              long style) {
    // A null result reaches the caller of CreateComTypeEditor, which must be ready to get no
    // editor.
    if (!ComcodeSelector::isAvailable()) return nullptr;
    auto* selector = new ComcodeSelector(parent, type->vyn(), style);
    selector->bind(type);
    selector->finished.connect([selector, notify] { finishLater(selector, notify, false); }, selector);
    bindEscape(selector, notify);
    vorn::gui::wx::TextEdit* field = selector->textField();
    if (!initialText.empty()) {
        if (field) {
            field->ChangeValue(initialText);
            field->SetInsertionPointEnd();
        }
        // Matches are offered only after the current event, when the selector may already be gone,
        // hence the guarded pointer. The field's text is read at that later time, so keys typed in
        // between count too.
        vorn::GuardedPtr<ComcodeSelector> alive(selector);
        postDeferred([alive] {
            ComcodeSelector* s = alive.get();
            if (s && s->selector() && s->textField()) s->selector()->showMatches(String(s->textField()->GetValue()));
        });
    } else if (field) {
        field->SelectAll();
    }
    return selector;
}

// The handler here only ends the edit and writes nothing itself, unlike the one in
// makeTwoStateCombo. An initial text is not taken.
template <class Combo>
wxWindow* makeEnumerationCombo(ComType* type, wxWindow* parent, const SiteIndex& site, IEditorChangeNotify* notify,
                               long style) {
    auto* combo = new vorncom::TEnumerationCombo<Combo>(parent, type, site, style | wxCB_READONLY);
    combo->indexChanged.connect([combo, notify](int) { finishLater(combo, notify, false); });
    bindEscape(combo, notify);
    return combo;
}

// A combo-box editor shows the stored text again when the value changes
// elsewhere. Showing it is no choice of the user's: while following is set
// the combo's own selection handler neither writes nor ends the edit.
template <class Combo>
void followValueChanges(Combo* combo, ComType* type, const SiteIndex& site, const std::shared_ptr<bool>& following) {
    vorncom::ICalibration* calibration = type->calibration();
    if (!calibration) return;
    vorn::GuardedPtr<ComType> object(type);
    auto show = [combo, object, site, following](const vorncom::ICalibration::Changes& changes) {
        ComType* o = object.get();
        // Most change signals concern other data; only those overlapping this object's own data
        // lead to a read of the text.
        if (!o || !vorncom::dataRefOverlapsAny(*o, changes)) return;
        String text;
        o->getText(text, site, nullptr, nullptr);
        if (text == String(combo->GetValue())) return;
        *following = true;
        combo->selectString(text);
        *following = false;
    };
    // One of the two signals is chosen when the editor is made, by where the value at this site
    // lives. The handler uses the plain combo pointer, so the combo is passed along as the
    // connection's context.
    if (hasLiveDataAt(*type, site))
        calibration->volatileDataChanged.connect(show, combo);
    else
        calibration->calibrationDataChanged.connect(show, combo);
}

template <class Combo>
wxWindow* makeTwoStateCombo(ComType* type, wxWindow* parent, const SiteIndex& site, IEditorChangeNotify* notify,
                            const String& initialText, long style) {
    String off, on, current;
    type->rawToText(off, Var(uint32_t(0)), site, -1, nullptr);
    // The raw value for "on" is the whole mask when there is one: a mask of 4 gives the text of
    // raw 4, and a mask of 0 gives the text of raw 1.
    type->rawToText(on, Var(uint32_t(type->mask() != 0 ? type->mask() : 1)), site, -1, nullptr);
    type->getText(current, site, nullptr, nullptr);
    auto* combo = new Combo(parent, current, std::list<String>{off, on}, style | wxCB_READONLY | wxWANTS_CHARS);
    vorn::GuardedPtr<ComType> object(type);
    // Shared ownership is needed because both handlers use the flag long after this function has
    // returned.
    auto following = std::make_shared<bool>(false);
    combo->indexChanged.connect([combo, object, site, notify, following](int) {
        if (*following) return;
        // If the object has gone, nothing is written but the edit still ends, so the caller is not
        // left waiting.
        if (ComType* o = object.get()) writeTextIfChanged(*o, site, String(combo->GetValue()));
        finishLater(combo, notify, false);
    });
    // The selection handler is already connected and following is still false, so a selection
    // signalled here counts as the user's own: it is written and ends the edit.
    if (!initialText.empty()) combo->selectString(initialText);
    followValueChanges(combo, type, site, following);
    bindEscape(combo, notify);
    return combo;
}

}  // namespace

// ---- the knob's target -----------------------------------------------------------------------------------------

namespace {

// The knob's span: the object's own limits, else its default ones at the site.
std::pair<double, double> knobLimits(const ComType* object, const SiteIndex& site) {
    // Without an object the span is 0 to 0, for which normalized() answers 0.
    if (!object) return {0.0, 0.0};
    Var lower, upper;
    object->limits(&lower, &upper, nullptr);
    // Equal limits describe no span, so they are treated like missing ones. A limit that is still
    // undefined after the second query becomes 0.
    if (!lower.isDefined() || !upper.isDefined() || lower.toDouble() == upper.toDouble())
        object->realLimits(&lower, &upper, site, 0, nullptr);
    return {lower.isDefined() ? lower.toDouble() : 0.0, upper.isDefined() ? upper.toDouble() : 0.0};
}

}  // namespace

KnobEditorTarget::KnobEditorTarget(ComType* object, const SiteIndex& site)
    : m_object(object), m_site(site), m_minimum(0.0), m_maximum(0.0) {
    std::tie(m_minimum, m_maximum) = knobLimits(object, site);
}

// Takes the caller's limits as they are, without asking the object for its own, for an editor
// whose span is already known.
KnobEditorTarget::KnobEditorTarget(ComType* object, const SiteIndex& site, const Var& minimum, const Var& maximum)
    : m_object(object), m_site(site), m_minimum(minimum.toDouble()), m_maximum(maximum.toDouble()) {}

void KnobEditorTarget::setText(const String& text) {
    if (ComType* o = m_object.get()) writeTextIfChanged(*o, m_site, text);
}

// With limits of -100 and 300, a fraction of 0.25 gives -100 + 0.25 * 400 = 0. The fraction is not
// clamped here.
void KnobEditorTarget::setNormalized(double fraction) { setValue(m_minimum + fraction * (m_maximum - m_minimum)); }

void KnobEditorTarget::setValue(double value) {
    ComType* o = m_object.get();
    // Infinity and NaN are dropped before the conversion, so they cannot be turned into a raw
    // value and written.
    if (!o || !std::isfinite(value)) return;
    writeRawIfChanged(*o, m_site, o->realToRaw(Var(value), m_site));
}

String KnobEditorTarget::text() {
    String out;
    if (ComType* o = m_object.get()) o->getText(out, m_site, nullptr, nullptr);
    return out;
}

double KnobEditorTarget::value() {
    ComType* o = m_object.get();
    return o ? o->rawToReal(o->getRaw(m_site, nullptr, nullptr), m_site).toDouble() : 0.0;
}

double KnobEditorTarget::normalized() {
    // Avoids a division by zero when the span is empty. Otherwise, with limits of 0 and 200, a
    // value of 50 gives 0.25.
    if (m_maximum == m_minimum) return 0.0;
    return (value() - m_minimum) / (m_maximum - m_minimum);
}

void KnobEditorTarget::step(int n) {
    ComType* o = m_object.get();
    if (!o || n == 0) return;
    // The knob's own steps are sixteen times coarser in coarse mode.
    if (MetaModelView::coarseStep()) n *= 16;
    // The step starts from the stored raw value at the site, not from a text being typed. In
    // coarse mode a call with n = 3 moves 48 raw steps.
    const Var raw = o->getRaw(m_site, nullptr, nullptr);
    writeRawIfChanged(*o, m_site, o->stepRaw(raw, n, m_site, nullptr));
}

vorn::gui::wx::Buddyable::Range KnobEditorTarget::range() {
    vorn::gui::wx::Buddyable::Range r;
    r.minimum = m_minimum;
    r.maximum = m_maximum;
    // Used only when the object is gone or its resolution is zero, negative or not finite.
    r.step = 0.1;
    if (ComType* o = m_object.get()) {
        // At either end of the raw range one side has no step; the
        // resolution is taken from the side that has one.
        const double resolution = o->realResolution(o->getRaw(m_site, nullptr, nullptr), m_site, nullptr).toDouble();
        if (std::isfinite(resolution) && resolution > 0) r.step = resolution;
    }
    return r;
}

// ---- the factory -----------------------------------------------------------------------------------------------

wxWindow* CreateKnobValueEditor(ComType* type, wxWindow* parent, const SiteIndex& site, IEditorChangeNotify* notify,
                                uint32_t flags, const String& initialText, long style) {
    // Builds the knob or spin editor and wires its field. type and parent are used without a
    // check, so callers must pass neither as null; CreateComTypeEditor tests both first.
    vorn::gui::wx::AbstractKnobEdit* edit = (flags & kEditorKnob) ? new vorn::gui::wx::KnobEdit(parent, style)
                                                                   : new vorn::gui::wx::SpinKnobEdit(parent, style);
    edit->setEditValue(vorn::gui::wx::EditValuePtr(new KnobEditorTarget(type, site)));
    // Only the knob is hidden. The target and the key handlers stay, so a text-only field can
    // still be stepped from the keyboard.
    if (flags & kEditorTextOnly) {
        edit->knob()->Hide();
        edit->Layout();
    }
    edit->SetFont(parent->GetFont());
    vorn::gui::wx::TextEdit* field = edit->edit();
    vorn::GuardedPtr<ComType> object(type);
    // Enter commits what is typed; Escape cancels.
    field->enterPressed.connect([edit, object, site, notify](const String& text) {
        if (ComType* o = object.get()) writeTextIfChanged(*o, site, text);
        finishLater(edit, notify, false);
    });
    field->escapePressed.connect([edit, notify] { finishLater(edit, notify, true); });
    // The edit tip shows while a sign key steps and none is up; tips found
    // switched off stay off for the editor's life.
    auto tip = std::make_shared<KnobTips>();
    // One undo step spans everything from a key press to its release, also
    // the steps of a held key; the group is shared by all knob editors.
    auto undo = std::make_shared<KnobUndoSpan>(dynamic_cast<vorncom::Ecu*>(type->calibration()));
    field->Bind(wxEVT_KEY_UP, [undo](wxKeyEvent& event) {
        undo->close();
        event.Skip();
    });
    field->Bind(wxEVT_KEY_DOWN, [field, edit, object, site, tip, undo](wxKeyEvent& event) {
        long from = 0, to = 0;
        field->GetSelection(&from, &to);
        // With "12.5" in the field, a selection from 0 to 4 is the whole text. An empty field is
        // not "whole", but its caret is at the start, so the two cases stay apart for
        // knobKeyAction.
        const bool whole = from == 0 && to == field->GetLastPosition() && to > 0;
        const bool atStart = field->GetInsertionPoint() == 0 && from == to;
        const KnobKeyAction action = knobKeyAction(event.GetKeyCode(), atStart, whole);
        // These keys are passed on so that the field can raise enterPressed or escapePressed, and
        // they open no undo group.
        if (action == KnobKeyAction::Commit || action == KnobKeyAction::Cancel) {
            event.Skip();
            return;
        }
        // Opened before the step is written, so the write falls inside the macro. Plain typing
        // keys open it as well, and the release of the key closes it.
        undo->open();
        if (action != KnobKeyAction::StepUp && action != KnobKeyAction::StepDown) {
            event.Skip();
            return;
        }
        ComType* o = object.get();
        // From here on the event is not skipped: a key that steps must not also put its character
        // into the field.
        if (!o) return;
        const int count = knobStepSize(event.ControlDown(), event.ShiftDown(), MetaModelView::coarseStep(),
                                       attributeInt(*o, L"small_inc", 1), attributeInt(*o, L"large_inc", 16));
        const int n = action == KnobKeyAction::StepUp ? count : -count;
        const Var raw = o->getRaw(site, nullptr, nullptr);
        // Steps count from the stored value, so text typed but not yet entered plays no part and
        // is replaced below when the value changes.
        const bool changed = writeRawIfChanged(*o, site, o->stepRaw(raw, n, site, nullptr));
        if (isKnobSignKey(event.GetKeyCode())) tip->show(field);
        if (changed) {
            String shown;
            o->getText(shown, site, nullptr, nullptr);
            field->setText(shown);
            // With everything selected again, the next key press meets the "whole text" case
            // above.
            field->SelectAll();
            // The focus is not pulled back while the tip is showing.
            if (!tip->showing()) field->SetFocus();
        }
        (void)edit;
    });
    // Changes made elsewhere show in the editor unless the user is typing.
    if (vorncom::ICalibration* calibration = type->calibration()) {
        calibration->calibrationDataChanged.connect(
            [edit, field](const vorncom::ICalibration::Changes&) {
                // Stored values can be refreshed wholesale, but never over text the user has begun
                // to type, which would be lost.
                if (!field->isModifiedByUser()) edit->refresh();
            },
            edit);
        // Live values change while the user may have placed the caret or
        // selected part of the text: both are kept.
        calibration->volatileDataChanged.connect(
            [edit, field, object](const vorncom::ICalibration::Changes& changes) {
                ComType* o = object.get();
                if (!o || field->isModifiedByUser() || !vorncom::dataRefOverlapsAny(*o, changes)) return;
                long from = 0, to = 0;
                field->GetSelection(&from, &to);
                const long caret = field->GetInsertionPoint();
                const String before = field->text();
                edit->refresh();
                // Live data may arrive often; when the shown text comes out the same, caret and
                // selection are left untouched.
                if (field->text() == before) return;
                // The caret goes first because moving it drops the selection, which is then set
                // again if there was one.
                field->SetInsertionPoint(caret);
                if (from != to) field->SetSelection(from, to);
            },
            edit);
    }
    if (!initialText.empty()) {
        field->setText(initialText);
        field->SetInsertionPointEnd();
        // Set after the text, so that the typed key counts as user input and the change handlers
        // above do not overwrite it with the stored value.
        field->setModifiedByUser(true);
    } else {
        field->SelectAll();
    }
    return edit;
}

wxWindow* CreateComTypeEditor(ComType* type, wxWindow* parent, const SiteIndex& site, IEditorChangeNotify* notify,
                              uint32_t flags, const String& initialText, long style) {
    // The one entry point for all editor kinds. A null result means no editor was made: for a
    // missing type or parent, for kind None, or when no comm code selector is available.
    if (!type || !parent) return nullptr;
    const bool native = (flags & kEditorNativeCombo) != 0;
    switch (chooseEditorKind(*type, flags)) {
    case ComTypeEditorKind::None: return nullptr;
    case ComTypeEditorKind::Enumeration:
        return native ? makeEnumerationCombo<vorn::gui::wx::ComboBoxNative>(type, parent, site, notify, style)
                      : makeEnumerationCombo<vorn::gui::wx::ComboBox>(type, parent, site, notify, style);
    case ComTypeEditorKind::TwoState:
        return native ? makeTwoStateCombo<vorn::gui::wx::ComboBoxNative>(type, parent, site, notify, initialText,
                                                                          style)
                      : makeTwoStateCombo<vorn::gui::wx::ComboBox>(type, parent, site, notify, initialText, style);
    case ComTypeEditorKind::CanId: {
        // The identifier's flag bits are not part of the number shown.
        const Var raw = type->getRaw(site, nullptr, nullptr);
        const Var real = type->rawToReal(raw, site);
        // Going through a 64-bit integer keeps all 32 bits of values above 0x7FFFFFFF. The mask
        // then leaves the low 29 bits: 0x98FF0010 is shown as 0x18FF0010.
        const uint32_t number = uint32_t(int64_t(std::trunc(real.toDouble())));
        uint8_t displayFlags = 0;
        vorn::gui::wx::CanIdEdit::flagsFromSettings(displayFlags);
        auto* edit = new vorn::gui::wx::CanIdEdit(parent, vorn::CanId(number & 0x1FFFFFFFu), displayFlags, style);
        vorn::GuardedPtr<ComType> object(type);
        edit->idEntered.connect([edit, object, site, notify](vorn::CanId id) {
            if (ComType* o = object.get()) writeRawIfChanged(*o, site, Var(uint32_t(id.value())));
            finishLater(edit, notify, false);
        });
        bindEscape(edit, notify);
        return edit;
    }
    case ComTypeEditorKind::ProgrammingKnob:
        // The programming editor needs a Parameter; an object of another type falls through to the
        // plain knob editor.
        if (vorncom::Parameter* parameter = type->asParameter())
            return new ProgrammingKnobEditor(parameter, parent, site, notify, flags, initialText, style);
        return CreateKnobValueEditor(type, parent, site, notify, flags, initialText, style);
    case ComTypeEditorKind::Knob:
        return CreateKnobValueEditor(type, parent, site, notify, flags, initialText, style);
    case ComTypeEditorKind::SwitchPin: return wirePinSelector(new SwitchSelector(parent, nullptr, type, style), notify, initialText);
    case ComTypeEditorKind::PwmPin: return wirePinSelector(new PwmPinSelector(parent, nullptr, type, style), notify, initialText);
    case ComTypeEditorKind::AnalogPin: return wirePinSelector(new A2DPinSelector(parent, nullptr, type, style), notify, initialText);
    case ComTypeEditorKind::OutputPin: return wirePinSelector(new OutPinSelector(parent, nullptr, type, style), notify, initialText);
    case ComTypeEditorKind::CommCode: return makeComcodeSelector(type, parent, notify, initialText, style);
    }
    return nullptr;
}

void installGridViewComTypeEditor() {
    // Editors made this way get no notify, so their handlers still write values but report no end.
    // They address the empty site, and with flags of 0 a knob kind gets the spin version.
    vorn::setComTypeEditorFactory([](wxWindow* parent, vorncom::MetaObject& object) -> wxWindow* {
        vorncom::ComType* type = object.asComType();
        return type ? CreateComTypeEditor(type, parent, vorncom::SiteIndex::empty(), nullptr, 0, vorn::String(),
                                          wxBORDER_NONE)
                    : nullptr;
    });
}
