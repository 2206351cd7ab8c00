/*
 * Shows one number in an edit box and lets an optional value script decide what it is. A typed
 * number goes through userEntry, which hands it to the script and then asks the script for the
 * value to show; a value from code, the property or the script goes through setValue, which does
 * not call the script's setter. Both paths tell other scripts by a "change" event. Handlers may
 * destroy the view or replace its script, so guarded pointers are tested after they have run.
 */
#include "app/gui/controls/NumberEditView.h"

#include "app/base/core/ClassRegistries.h"
#include "app/base/instruments/ScriptProperty.h"
#include "app/base/session/Session.h"
#include "framework/core/Archive.h"
#include "framework/core/FunctionProperty.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/controls/NumberEdit.h"
#include "framework/gui/controls/StyleSheet.h"

#include <wx/sizer.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace vorn {

// Works as it stands: onSetValue keeps the number in a script variable and onGetValue returns it,
// so a field with this script holds what was typed. The string is built at the first call and
// shared by all views.
const String& NumberEditView::defaultScriptText() {
    static const String text(
        L"// e.g.\n"
        L"// var opt = vyn.options.find(\"Test\");\n"
        L"var value = 0;\n"
        L"function onGetValue() {\n"
        L"    // e.g.\n"
        L"    // return opt.getReal();\n"
        L"    return value;\n"
        L"}\n"
        L"function onSetValue(v) {\n"
        L"    // e.g.\n"
        L"    // opt.setReal(v);\n"
        L"    value = v;\n"
        L"}\n");
    return text;
}

NumberEditView::NumberEditView(wxWindow* parent)
    : AppViewPanel(parent, "NumberEditView"),
      ValueScriptHolder(static_cast<GuardedObject*>(static_cast<gui::wx::Panel*>(this))) {
    setScriptErrorOwner(this);
    setBestSize(wxSize(120, 30));
    m_editor = new gui::wx::DoubleEdit(this, wxTE_RIGHT, 0.0);
    m_editor->SetMinSize(wxSize(20, m_editor->heightForFont()));
    m_editor->SetToolTip(tr("The value; Enter confirms it"));
    m_editor->numberChanged.connect([this](double v) { userEntry(v); },
                                    static_cast<const GuardedObject*>(static_cast<gui::wx::Panel*>(this)));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_editor, 0, wxEXPAND | wxALL, gui::wx::defaultSpacing());
    SetSizer(sizer);
    updateSizes();
}

// The ValueScriptHolder base is destroyed only after this body. Dropping the script here does it
// while the view is still complete.
NumberEditView::~NumberEditView() { dropScript(); }

double NumberEditView::value() const { return m_editor->value(); }

void NumberEditView::userEntry(double value) {
    GuardedPtr<gui::wx::Panel> alive(this);
    const double typed = m_editor->value();
    if (ValueScript* script = valueScript()) {
        // Guarded apart from the view, because the handler can replace or drop the script while
        // the view lives on.
        GuardedPtr<ValueScript> running(script);
        script->setValue(jscript::ScriptValue::of(typed));
        // Whatever the handler did (wrote, clamped, threw, wrote nothing),
        // the view shows what the data holds now, and has told that change.
        if (alive && running) running->getValue();
    }
    if (!alive) return;
    // A different number means that the script's answer went through setValue, which has already
    // sent "change". If 12 is typed and the script limits it to 10, setValue sends 10 and this
    // returns; if 12 is accepted, setValue finds no difference and the event is sent below.
    if (m_editor->value() != typed) return;
    emitScriptEvent("change", {Variant(value)});
}

// NaN and infinity are ignored. The test for an equal value also ends the loop when a "change"
// handler sets the number it was just told.
void NumberEditView::setValue(double value) {
    if (!std::isfinite(value) || value == m_editor->value()) return;
    m_editor->setDoubleValue(value);
    markLayoutModified();
    emitScriptEvent("change", {Variant(m_editor->value())});
}

void NumberEditView::updateSizes() {
    gui::wx::StyleSheet* styles = defaultStyleSheet();
    styles->set("layout_shrink_y", std::string("0"));
    styles->set("layout_grow_y", std::string("0"));
    m_editor->InvalidateBestSize();
    const wxSize best = m_editor->GetBestSize();
    const wxSize minimum = m_editor->GetMinSize();
    // The view is never lower than the box at the height its font needs,
    // with the spacing around it: lower, the box cuts its digits off at the
    // bottom (a larger font scale makes the font taller, not the view).
    const int fitted = GetSizer() ? GetSizer()->CalcMin().y : minimum.y;
    // A negative size, as wxWidgets uses for "not set", removes the entry instead of storing it.
    const auto length = [styles](const char* name, int pixels) {
        if (pixels >= 0)
            styles->setLength(name, pixels);
        else
            styles->setOrRemove(name, std::string());
    };
    length("best_height", std::max(best.y, fitted));
    length("best_width", best.x);
    length("min_height", fitted);
    length("min_width", minimum.x);
    // If the box needs 26 pixels and the spacing is 4, fitted is 26 + 4 + 4 = 34, and the initial
    // height of 30 grows to 34. A view that is already higher keeps its height.
    if (bestSize().y < fitted) setBestSize(wxSize(bestSize().x, fitted));
}

// Empty text means no script at all, not a script without code.
void NumberEditView::setScript(const String& text) {
    if (text.isEmpty())
        dropScript();
    else
        setScriptText(text);
    markLayoutModified();
    scriptChanged();
}

// The interface returns a reference, so the text is kept in a mutable member. The next call
// overwrites what an earlier reference shows.
const String& NumberEditView::script() const {
    m_scriptText = scriptText();
    return m_scriptText;
}

String NumberEditView::title() const {
    // Asked through AppView, because a plain title() would call this function again.
    AppView* self = const_cast<NumberEditView*>(this);
    return self->title() + String(L" - Script");
}

jscript::Context* NumberEditView::scriptContext() const {
    return valueScript() ? valueScript()->context() : nullptr;
}

jscript::ScriptValue NumberEditView::valueForScript() const { return jscript::ScriptValue::of(value()); }

// A result that is not a finite number is dropped by setValue, and the box keeps its number.
void NumberEditView::takeScriptValue(const jscript::ScriptValue& value) { setValue(value.toNumber()); }

void NumberEditView::defineProperties(PropertyModel& model) {
    PropertyCategory* edit = model.findOrAddCategory(String("edit"), tr("Edit"));
    AppViewPanel::defineProperties(model);
    // The property functions hold this guard, as the model may outlive the view: they then read 0
    // or empty text and write nothing.
    GuardedPtr<gui::wx::Panel> alive(this);
    model.addProperty(makeFunctionProperty<double, RealPropertyPolicy>(
                          "value", tr("Value"), tr("Sets the value."), RealPropertyPolicy(0.0, PropertyPolicy::SaveAlways),
                          [this, alive] { return alive ? value() : 0.0; },
                          [this, alive](const double& v) {
                              if (alive) setValue(v);
                          }),
                      edit);
    // The script is saved with the view's own element.
    ScriptPropertyPolicy scriptPolicy(tr("Script"), this);
    scriptPolicy.saveMode = PropertyPolicy::SaveNever;
    model.addProperty(makeFunctionProperty<String, ScriptPropertyPolicy>(
                          "script", tr("Script"), tr("Edit the value script."), scriptPolicy,
                          [this, alive] { return alive ? script() : String(); },
                          [this, alive](const String& text) {
                              if (alive) setScript(text);
                          }),
                      edit);
}

void NumberEditView::setSession(Session* session) {
    AppViewPanel::setSession(session);
    setScriptSession(session);
}

void NumberEditView::serialize(Archive& ar) {
    AppViewPanel::serialize(ar);
    FlagScope serialising(m_serialising);
    ArchiveElement element(ar, L"edit");
    String text = script();
    archiveStringAttribute(ar, L"script", text);
    // Empty text is passed on only when there is a script to remove. With neither, setScript is
    // skipped, as it would mark the layout modified for nothing.
    if (ar.isLoading() && (!text.isEmpty() || hasValueScript())) setScript(text);
}

void NumberEditView::addContextMenuItems(gui::wx::MenuPopup& menu, MenuStyle style, wxContextMenuEvent* event) {
    AppViewPanel::addContextMenuItems(menu, style, event);
    // The menu entry holds this guard and does nothing once the view is gone.
    GuardedPtr<gui::wx::Panel> alive(this);
    menu.append(tr("Edit Script..."), gui::wx::findThemedPng(String("script.png")), [this, alive] {
        if (!alive) return;
        // The editor never opens on an empty text the first time.
        if (!hasValueScript()) setScriptText(defaultScriptText());
        openScriptEditor(*this);
    });
}

void NumberEditView::setToolTip(const String& text) {
    AppViewPanel::setToolTip(text);
    // Also replaces the hint the constructor gave the box.
    m_editor->SetToolTip(text);
}

gui::wx::Icon NumberEditView::icon() const { return gui::wx::findThemedPng(String("numberedit.png")); }

}  // namespace vorn

CALVIX_REGISTER(vorn::registerView(typeid(vorn::NumberEditView), "NumberEditView",
                                   [](wxWindow* parent) -> wxWindow* { return new vorn::NumberEditView(parent); }))
