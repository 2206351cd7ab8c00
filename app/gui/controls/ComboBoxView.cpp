/*
 * Shows entries given by a script in a read-only drop-down list and reports each new choice back
 * to the script. An array written to "items" goes through setEntries into the model, which the
 * list displays. A new choice returns through the list's current-changed signal to
 * selectionChanged, which sets the colour and emits "change" with the row and its object. The
 * settings setters share m_settings with the optional button, which is made when it is first shown
 * and takes its icon from whatever was set before. The view owns the model and must delete the
 * list before it.
 */
#include "app/gui/controls/ComboBoxView.h"

#include "app/base/core/ClassRegistries.h"
#include "app/base/scripting/JScriptContext.h"
#include "app/base/scripting/ScriptBinding.h"
#include "app/base/scripting/ScriptContext.h"
#include "app/gui/controls/ControlLayoutHints.h"
#include "app/gui/instruments/ViewCatalogues.h"
#include "framework/core/Exception.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Layout.h"

#include <wx/sizer.h>

namespace vorn {

namespace {

// The view behind a member's receiver; null for a receiver that is no
// combo box view, and null with the cast's failure thrown when the view is gone.
template <class Info>
ComboBoxView* comboOf(const Info& info) {
    // The pointer is fetched as the GuardedObject base and only then narrowed, so an object that
    // wraps another kind of view ends as null and not as a wrongly typed pointer.
    auto* guarded = jscript::JSPrivateCast<GuardedObject>(info.GetIsolate(), info.This());
    return guarded ? dynamic_cast<ComboBoxView*>(guarded) : nullptr;
}

void readIndex(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info) {
    if (ComboBoxView* view = comboOf(info))
        info.GetReturnValue().Set(v8::Int32::New(info.GetIsolate(), view->currentIndex()));
    else
        info.GetReturnValue().SetNull();
}

void writeIndex(v8::Local<v8::Name>, v8::Local<v8::Value> value, const v8::PropertyCallbackInfo<void>& info) {
    ComboBoxView* view = comboOf(info);
    if (!view) return;
    int32_t row = 0;
    // Script conversion rules apply: 1.9 becomes 1, and undefined becomes 0 and so picks the first
    // row if there is one. A value whose conversion throws leaves the choice as it was.
    if (!value->Int32Value(info.GetIsolate()->GetCurrentContext()).To(&row)) return;
    view->setCurrentIndex(row);
}

void readItems(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info) {
    ComboBoxView* view = comboOf(info);
    if (!view) {
        info.GetReturnValue().SetNull();
        return;
    }
    // An empty handle is not a script value and may not be returned as one, so a model without an
    // array reads as undefined.
    v8::Local<v8::Value> array = view->model().array();
    if (array.IsEmpty())
        info.GetReturnValue().SetUndefined();
    else
        info.GetReturnValue().Set(array);
}

void writeItems(v8::Local<v8::Name>, v8::Local<v8::Value> value, const v8::PropertyCallbackInfo<void>& info) {
    ComboBoxView* view = comboOf(info);
    if (!view) return;
    v8::Isolate* isolate = info.GetIsolate();
    // A C++ exception must not unwind through V8's own frames, so the refusal of a value that is
    // no array becomes a script error here.
    try {
        view->setEntries(isolate->GetCurrentContext(), value);
    } catch (const Exception& ex) {
        jscript::JSThrow(isolate, ex.message());
    }
}

void getItem(const v8::FunctionCallbackInfo<v8::Value>& info, jscript::JScriptContext&) {
    ComboBoxView* view = comboOf(info);
    if (!view) {
        jscript::throwInvalidReceiver(info.GetIsolate(), "class ComboBoxView");
        return;
    }
    v8::Local<v8::Value> value = view->entryValue(jscript::QvJs_toInt32(info, 0));
    if (value.IsEmpty())
        info.GetReturnValue().SetUndefined();
    else
        info.GetReturnValue().Set(value);
}

void getItemMember(const v8::FunctionCallbackInfo<v8::Value>& info) { jscript::QvJs_invoke(info, &getItem, 1); }

ScriptClassTemplatePtr comboClassTemplate(jscript::JScriptContext& context) {
    const char* name = "ComboBox";
    // Asked before cachedClassTemplate, which may itself add the name. Only a template made by
    // this call gets the members below; one from the cache is returned as it is.
    const bool fresh = !context.hasClassTemplate(name);
    ScriptClassTemplatePtr made = cachedClassTemplate(context, name, 2, {"index", "items", "getItem"});
    if (!fresh || !made) return made;
    v8::Isolate* isolate = context.isolate();
    v8::Isolate::Scope isolateScope(isolate);
    v8::HandleScope scope(isolate);
    v8::Local<v8::ObjectTemplate> instance = context.instanceTemplate(*made);
    if (instance.IsEmpty()) return made;
    instance->SetAccessor(jscript::toV8String(isolate, "index"), readIndex, writeIndex);
    instance->SetAccessor(jscript::toV8String(isolate, "items"), readItems, writeItems);
    instance->Set(jscript::toV8String(isolate, "getItem"), v8::FunctionTemplate::New(isolate, getItemMember));
    return made;
}

}  // namespace

const wxColour& ComboBoxView::noMatchColour() {
    static const wxColour orange(255, 127, 0, 255);
    return orange;
}

ComboBoxView::ComboBoxView(wxWindow* parent)
    : AppViewPanel(parent, "ComboBoxView"),
      m_model(std::make_unique<ComboBoxViewModel>()),
      m_combo(new gui::wx::ModelComboBox(this, wxCB_READONLY)),
      m_sizer(new wxBoxSizer(wxHORIZONTAL)) {
    setBestSize(gui::wx::scaleSize(this, 120, 30));
    m_combo->setModel(m_model.get());
    // Must come before updateSizes, which records this minimum as a layout hint. The height of -1
    // means no minimum, so recordControlLayoutHints sets a length for "min_width" but none for
    // "min_height".
    m_combo->SetMinSize(wxSize(gui::wx::scaleSize(this, 20, 0).x, -1));
    // The lambda uses this, so the view is also given as the connection's guarded object; the
    // casts choose the GuardedObject that belongs to its Panel base.
    m_combo->currentChanged.connect([this](ModelIndex index) { selectionChanged(index); },
                                    static_cast<const GuardedObject*>(static_cast<gui::wx::Panel*>(this)));
    m_sizer->Add(m_combo, 1, wxEXPAND | wxALL, gui::wx::defaultSpacing());
    SetSizer(m_sizer);
    updateColour();
    updateSizes();
}

// Left alone, the child list would be deleted by the base window's destructor, which runs after
// m_model is destroyed. Deleting it here also takes it out of the parent's children, so it is not
// deleted twice.
ComboBoxView::~ComboBoxView() {
    // The list goes before the model it shows.
    delete m_combo;
    m_combo = nullptr;
}

gui::wx::Icon ComboBoxView::icon() const { return gui::wx::findThemedPng(kComboBoxViewIcon); }

void ComboBoxView::setEntries(v8::Local<v8::Context> context, v8::Local<v8::Value> array) {
    // This throws for a value that is no array, and then the choice and colour below stay
    // untouched. Otherwise a chosen row 4 with three new entries meets 4 >= 3 and is dropped,
    // while a row of -1 never meets the test.
    m_model->setItems(context, array);
    // The old rows are gone: so is a choice among them.
    if (currentIndex() >= m_model->rowCount(rootIndex())) m_combo->setCurrentIndex(ModelIndex());
    updateColour();
}

int ComboBoxView::currentIndex() const {
    const ModelIndex index = m_combo->currentIndex();
    return !index.isInvalid() ? index.row() : -1;
}

void ComboBoxView::setCurrentIndex(int row) {
    // Writing the current row again stops here, so a script that sets "index" to the same value
    // inside its "change" handler does not start another round.
    if (row == currentIndex()) return;
    // With three entries, rows 0 to 2 are valid; both 3 and -7 end as the invalid index, which
    // clears the choice.
    const bool valid = row >= 0 && row < m_model->rowCount(rootIndex());
    // The list reports the new row through its current-changed signal.
    m_combo->setCurrentIndex(valid ? m_model->index(row, 0, rootIndex()) : ModelIndex());
}

v8::Local<v8::Value> ComboBoxView::entryValue(int row) const { return m_model->itemValue(row); }

void ComboBoxView::selectionChanged(const ModelIndex& index) {
    updateColour();
    v8::Isolate* isolate = m_model->isolate();
    // Without an isolate no script value can be made, so only the colour changes and no event is
    // sent.
    if (!isolate) return;
    const int row = !index.isInvalid() ? index.row() : -1;
    // The callback tests this guard before it touches the view, so a view destroyed before the
    // callback runs is left alone.
    GuardedPtr<gui::wx::Panel> alive(this);
    emitScriptEventWith("change", [this, isolate, row, alive](jscript::Context& context) {
        if (!alive) return;
        v8::Isolate::Scope isolateScope(isolate);
        // The handles made below need an open handle scope, and the context must be entered before
        // values are made for its handlers.
        v8::HandleScope scope(isolate);
        v8::Context::Scope entered(context.localContext());
        v8::Local<v8::Value> value = row >= 0 ? m_model->itemValue(row) : v8::Local<v8::Value>();
        // Handlers get two arguments in every case: choosing the third entry gives 2 and its
        // object, clearing the choice gives -1 and undefined. An empty handle must not reach the
        // script, hence the replacement.
        v8::Local<v8::Value> arguments[2] = {v8::Int32::New(isolate, row),
                                             value.IsEmpty() ? v8::Undefined(isolate).As<v8::Value>() : value};
        context.emitEvent(this, "change", 2, arguments);
    });
}

void ComboBoxView::updateColour() {
    const bool matched = !m_combo->currentIndex().isInvalid();
    const wxColour colour = matched ? gui::wx::themeColour(8) : noMatchColour();
    m_combo->SetForegroundColour(colour);
    // The text field is a window with a colour of its own, so colouring the list alone would not
    // reach it; the list may also have none.
    if (wxTextCtrl* text = m_combo->GetTextCtrl()) text->SetForegroundColour(colour);
    // Written only without a choice, as it would otherwise cover the chosen entry's text.
    if (!matched) m_combo->setText(m_settings.noMatchText);
    m_combo->Refresh();
}

void ComboBoxView::setNoMatchText(const String& text) {
    m_settings.noMatchText = text;
    // While an entry is chosen the new text is only stored; updateColour shows it once the choice
    // is cleared.
    if (m_combo->currentIndex().isInvalid()) m_combo->setText(text);
    markLayoutModified();
}

void ComboBoxView::setShowCustomizeButton(bool show) {
    m_settings.showCustomizeButton = show;
    // The button is made on the first show and afterwards only hidden or shown, so m_customize
    // stays null in a view that never showed it. Hiding it before then just stores the setting.
    if (m_customize) {
        m_customize->Show(show);
        Layout();
    } else if (show) {
        m_customize = new gui::wx::Button(this, customizeIcon(), wxString(), wxBU_NOTEXT);
        m_customize->SetToolTip(tr("Customize"));
        m_customize->clicked.connect([this] { customizeClicked(); },
                                     static_cast<const GuardedObject*>(static_cast<gui::wx::Panel*>(this)));
        m_sizer->Add(m_customize, 0, wxEXPAND | wxSHAPED | wxTOP | wxBOTTOM | wxRIGHT, gui::wx::defaultSpacing());
        Layout();
    }
    markLayoutModified();
}

gui::wx::Icon ComboBoxView::customizeIcon() const { return customizeButtonIcon(m_settings); }

void ComboBoxView::setCustomizeButtonIcon(const gui::wx::Icon& icon) {
    m_settings.customizeButtonIcon = icon;
    if (m_customize) {
        // The result of customizeIcon is used and not the argument, because a property without an
        // icon falls back to the wizard's icon or the default one.
        m_customize->setIcon(customizeIcon());
        Layout();
    }
    markLayoutModified();
}

void ComboBoxView::setCustomizeWizard(const std::string& id) {
    m_settings.customizeWizard = id;
    if (m_customize) {
        // The wizard's own icon is used when no icon property is set, so another wizard can mean
        // another picture.
        m_customize->setIcon(customizeIcon());
        Layout();
    }
    markLayoutModified();
}

void ComboBoxView::customizeClicked() { runCustomizeWizardLater(this, m_settings.customizeWizard); }

void ComboBoxView::setComboBoxSettings(const ComboBoxSettings& settings) {
    // Only settings that differ go through their setters, since each setter marks the layout as
    // modified even when given the same value.
    const ComboBoxSettings before = m_settings;
    if (settings.noMatchText != before.noMatchText) setNoMatchText(settings.noMatchText);
    if (settings.showCustomizeButton != before.showCustomizeButton)
        setShowCustomizeButton(settings.showCustomizeButton);
    if (!(settings.customizeButtonIcon == before.customizeButtonIcon))
        setCustomizeButtonIcon(settings.customizeButtonIcon);
    if (settings.customizeWizard != before.customizeWizard) setCustomizeWizard(settings.customizeWizard);
}

void ComboBoxView::defineProperties(PropertyModel& model) {
    defineComboBoxProperties(model, *this, static_cast<GuardedObject*>(static_cast<gui::wx::Panel*>(this)));
    AppViewPanel::defineProperties(model);
}

ScriptClassTemplatePtr ComboBoxView::scriptTemplate(jscript::JScriptContext& context) {
    return comboClassTemplate(context);
}

void ComboBoxView::setToolTip(const String& text) {
    AppViewPanel::setToolTip(text);
    // The list covers nearly the whole panel and receives the mouse itself, so a tip on the panel
    // alone would hardly be seen.
    m_combo->SetToolTip(text);
}

void ComboBoxView::settingsChanged(gui::wx::SettingsChangedEvent& event) { event.Skip(); }

void ComboBoxView::updateSizes() {
    recordControlLayoutHints(*defaultStyleSheet(), *m_combo);
}

}  // namespace vorn

CALVIX_REGISTER(vorn::registerView(typeid(vorn::ComboBoxView), "ComboBoxView",
                                   [](wxWindow* parent) -> wxWindow* { return new vorn::ComboBoxView(parent); }))
