#include "app/gui/controls/CheckableControlView.h"

#include "app/base/instruments/ScriptProperty.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/workspace/WorkPage.h"
#include "framework/core/FunctionProperty.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Menu.h"

#include <wx/settings.h>
#include "app/base/scripting/JScriptContext.h"
#include "app/base/scripting/ScriptBinding.h"
#include "app/base/session/Session.h"

namespace vorn {

const char* checkableScriptClassName(CheckableKind kind) {
    switch (kind) {
    case CheckableKind::CheckBox: return "CheckBox";
    case CheckableKind::RadioButton: return "RadioButton";
    case CheckableKind::ToggleButton: return "ToggleButton";
    }
    return "";
}

namespace {

// The view behind a member's receiver; null for a receiver that is no
// checkable view, and null with the cast's failure thrown when the view is gone.
template <class Info>
CheckableControlView* viewOf(const Info& info) {
    auto* guarded = jscript::JSPrivateCast<GuardedObject>(info.GetIsolate(), info.This());
    return guarded ? dynamic_cast<CheckableControlView*>(guarded) : nullptr;
}

void readText(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info) {
    if (CheckableControlView* view = viewOf(info))
        info.GetReturnValue().Set(jscript::toV8String(info.GetIsolate(), view->label()));
    else
        info.GetReturnValue().SetNull();
}

void writeText(v8::Local<v8::Name>, v8::Local<v8::Value> value, const v8::PropertyCallbackInfo<void>& info) {
    CheckableControlView* view = viewOf(info);
    if (!view) return;
    v8::String::Utf8Value text(info.GetIsolate(), value);
    view->setLabel(String(wxString::FromUTF8(*text ? *text : "", *text ? text.length() : 0)));
}

void readChecked(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info) {
    if (CheckableControlView* view = viewOf(info))
        info.GetReturnValue().Set(v8::Boolean::New(info.GetIsolate(), view->isChecked()));
    else
        info.GetReturnValue().SetNull();
}

void writeChecked(v8::Local<v8::Name>, v8::Local<v8::Value> value, const v8::PropertyCallbackInfo<void>& info) {
    if (CheckableControlView* view = viewOf(info)) view->setChecked(value->BooleanValue(info.GetIsolate()));
}

}  // namespace

ScriptClassTemplatePtr checkableClassTemplate(jscript::JScriptContext& context, CheckableKind kind) {
    const char* name = checkableScriptClassName(kind);
    const bool fresh = !context.hasClassTemplate(name);
    ScriptClassTemplatePtr made = cachedClassTemplate(context, name, 2, {"text", "checked", "value"});
    if (!fresh || !made) return made;
    v8::Isolate* isolate = context.isolate();
    v8::Isolate::Scope isolateScope(isolate);
    v8::HandleScope scope(isolate);
    v8::Local<v8::ObjectTemplate> instance = context.instanceTemplate(*made);
    if (instance.IsEmpty()) return made;
    instance->SetAccessor(jscript::toV8String(isolate, "text"), readText, writeText);
    instance->SetAccessor(jscript::toV8String(isolate, "checked"), readChecked, writeChecked);
    instance->SetAccessor(jscript::toV8String(isolate, "value"), readChecked, writeChecked);
    return made;
}

void CheckableControlView::setExclusionGroup(const String& group) {
    m_exclusionGroup = group;
    if (isChecked()) uncheckGroupPeers(*this);
}

void CheckableControlView::setScript(const String& text) {
    scriptPart().setScript(text);
    markLayoutModified();
    scriptChanged();
}

String CheckableControlView::title() const {
    return scriptPart().scriptTitle();
}

void CheckableControlView::addContextMenuItems(gui::wx::MenuPopup& menu, MenuStyle style, wxContextMenuEvent* event) {
    AppViewPanel::addContextMenuItems(menu, style, event);
    GuardedPtr<gui::wx::Panel> alive(this);
    menu.append(tr("Edit Script..."), gui::wx::findThemedPng(String("script.png")), [this, alive] {
        if (!alive) return;
        openScriptEditor(*this);
    });
}

void CheckableControlView::defineCheckableProperties(PropertyModel& model, const char* categoryKey,
                                                    const char* categoryLabel, const char* labelHelp) {
    PropertyCategory* own = model.findOrAddCategory(String(categoryKey), tr(categoryLabel));
    PropertyCategory* checkable = model.findOrAddCategory(String("checkable"), tr("Checkable Control"));
    AppViewPanel::defineProperties(model);
    PropertyCategory* appearance = model.findOrAddCategory(String("appearance"), tr("Appearance"));
    GuardedPtr<gui::wx::Panel> alive(this);
    using Text = PropertyPolicyWithDefault<String, StringPropertyPolicy>;
    const auto labelRow = [this, alive](const char* help) {
        return makeFunctionProperty<String, Text>(
            "label", tr("Label"), tr(help), Text(tr("Label"), PropertyPolicy::SaveAlways),
            [this, alive] { return alive ? label() : String(); },
            [this, alive](const String& text) {
                if (alive) setLabel(text);
            });
    };
    model.addProperty(makeFunctionProperty<String, Text>(
                          "exclusion_group", tr("Exclusion Group"),
                          tr("Mutual exclusion group (Radio Group).  Only a single control within the same exclusion "
                             "group may be checked."),
                          Text(String(), PropertyPolicy::SaveAlways),
                          [this, alive] { return alive ? exclusionGroup() : String(); },
                          [this, alive](const String& group) {
                              if (alive) setExclusionGroup(group);
                          }),
                      checkable);
    // The script is saved with the view's own element, not as a property.
    ScriptPropertyPolicy scriptPolicy(tr("Script"), nullptr);
    scriptPolicy.saveMode = PropertyPolicy::SaveNever;
    model.addProperty(makeFunctionProperty<String, ScriptPropertyPolicy>(
                          "script", tr("Script"), tr("Edit the script for custom actions / value calculation."),
                          scriptPolicy, [this, alive] { return alive ? script() : String(); },
                          [this, alive](const String& text) {
                              if (alive) setScript(text);
                          }),
                      checkable);
    model.addProperty(labelRow("Sets the button label."), appearance);
    RealPropertyPolicy sizePolicy(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetFractionalPointSize(),
                                  PropertyPolicy::SaveAlways);
    sizePolicy.minimum = 8.0;
    sizePolicy.range = 16.0;
    sizePolicy.maxDecimals = 2;
    model.addProperty(makeFunctionProperty<double, RealPropertyPolicy>(
                          "font_size", tr("Font Size"), tr("Size of the text."), sizePolicy,
                          [this, alive] { return alive ? fontSize() : 0.0; },
                          [this, alive](const double& points) {
                              if (alive && points >= 8.0 && points <= 24.0) setFontSize(points);
                          }),
                      appearance);
    model.addProperty(labelRow(labelHelp), own);
}

void CheckableControlView::setSession(Session* session) {
    AppViewPanel::setSession(session);
    scriptPart().setScriptSession(session);
}

void CheckableControlView::serializeControl(Archive& ar, String& script) {
    ArchiveElement element(ar, kArchiveElement);
    bool checked = isChecked();
    archiveBoolAttribute(ar, L"checked", checked);
    archiveStringAttribute(ar, L"script", script);
    if (ar.isLoading()) setChecked(checked);
}

void CheckableControlView::uncheckGroupPeers(CheckableControlView& view) {
    if (view.exclusionGroup().empty()) return;
    auto* page = dynamic_cast<WorkPage*>(view.workPage());
    if (!page) return;
    PlacedDockArea& area = page->dockArea();
    // A copy: unchecking runs the peers' handlers, which may change the tree.
    std::vector<RefCountedGuardedPtr<DockComponent>> top;
    for (int i = 0; i < area.childCount(); ++i) top.emplace_back(area.childAt(i));
    for (const RefCountedGuardedPtr<DockComponent>& c : top)
        if (c.get()) uncheckGroupPeersUnder(c.get(), view);
}

void CheckableControlView::uncheckGroupPeersUnder(DockComponent* component, CheckableControlView& view) {
    if (!component) return;
    if (DockedWindow* docked = component->asDockedWindow()) {
        const String group = view.exclusionGroup();
        const std::vector<RCPtr<DockedWindowInfo>> infos = docked->windows().infos();
        for (const RCPtr<DockedWindowInfo>& info : infos) {
            auto* peer = dynamic_cast<CheckableControlView*>(info ? info->window() : nullptr);
            if (peer && peer != &view && peer->exclusionGroup() == group) peer->setChecked(false);
        }
    }
    std::vector<RefCountedGuardedPtr<DockComponent>> children;
    for (int i = 0; i < component->childCount(); ++i) children.emplace_back(component->childAt(i));
    for (const RefCountedGuardedPtr<DockComponent>& child : children) uncheckGroupPeersUnder(child.get(), view);
}

void CheckableControlView::controlChanged() {
    GuardedPtr<gui::wx::Panel> alive(this);
    const bool checked = isChecked();
    if (checked) uncheckGroupPeers(*this);
    if (!alive) return;
    emitScriptEvent("change", {Variant(checked)});
    if (!alive) return;
    emitScriptEvent(checked ? "checked" : "unchecked", {});
}

void CheckableControlView::controlClicked() {
    GuardedPtr<gui::wx::Panel> alive(this);
    if (isChecked()) uncheckGroupPeers(*this);
    if (!alive) return;
    emitScriptEvent("click", {Variant(isChecked())});
}

}  // namespace vorn
