/*
 * Gives check boxes, radio buttons and toggle buttons their shared behaviour: exclusion groups,
 * saved state and script events. When a control becomes checked, the whole dock tree of its work
 * page is walked and the other members of its group are unchecked. Events are sent after that, so
 * a script handler sees the group already settled. Handlers may destroy the control, which is why
 * the change and click paths test a guarded pointer between steps.
 */
#include "app/views/controls/CheckableControlView.h"

#include "app/workspace/docking/DockedWindow.h"
#include "app/workspace/views/WorkPage.h"
#include "app/mediator/Session.h"

namespace vorn {

const char* checkableScriptClassName(CheckableKind kind) {
    switch (kind) {
    case CheckableKind::CheckBox: return "CheckBoxView";
    case CheckableKind::RadioButton: return "RadioButtonView";
    case CheckableKind::ToggleButton: return "ToggleButtonView";
    }
    return "";
}

ScriptClassTemplatePtr checkableClassTemplate(jscript::JScriptContext& context, CheckableKind kind) {
    return cachedClassTemplate(context, checkableScriptClassName(kind), 2, {"text", "checked", "value"});
}

void CheckableControlView::setExclusionGroup(const String& group) {
    m_exclusionGroup = group;
    // A control that is already checked when it joins wins over the members checked before it.
    if (isChecked()) uncheckGroupPeers(*this);
}

void CheckableControlView::setScript(const String& text) {
    scriptPart().setScript(text);
    markLayoutModified();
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
    // One routine serves both directions: the state is applied only on loading, while the script
    // text goes back to the caller through the reference.
    if (ar.isLoading()) setChecked(checked);
}

void CheckableControlView::uncheckGroupPeers(CheckableControlView& view) {
    // An empty name means no group; otherwise all ungrouped controls would exclude each other.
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
        // The list is copied because unchecking a peer runs handlers that may dock or close
        // windows during the loop.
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
    // The state is read once, so both events report the same value even if a handler changes it.
    // Only a checked control clears its peers, so the uncheck of a peer starts no further round.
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
    // The state is read again here, after the peers' handlers have run.
    emitScriptEvent("click", {Variant(isChecked())});
}

}  // namespace vorn
