#include "app/gui/workspace/PropertiesPanel.h"
#include "framework/core/HookSlots.h"

#include "app/base/core/ClassRegistries.h"
#include "app/gui/docking/DockArea.h"
#include "app/gui/docking/DockSplitter.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/docking/DockedWindowPanel.h"
#include "app/gui/docking/FloatFrame.h"
#include "framework/core/PropertyModel.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/PropertyForm.h"
#include "framework/gui/shell/App.h"

#include <wx/app.h>
#include <wx/sizer.h>
#include <wx/wupdlock.h>

#include <algorithm>
#include <exception>
#include <vector>

namespace vorn {

namespace {

PropertiesPanel* g_propertiesPanel = nullptr;

PropertiesPanelHooks& propertiesHookStore() {
    static PropertiesPanelHooks hooks;
    return hooks;
}

bool liesInPanel(wxWindow* window, wxWindow* ancestor) {
    for (wxWindow* w = window; w; w = w->GetParent())
        if (w == ancestor) return true;
    return false;
}

}  // namespace

void setPropertiesPanelHooks(PropertiesPanelHooks hooks) { propertiesHookStore() = std::move(hooks); }

namespace {
const vorn::HookSlot kHookSlotPropertiesPanelHooks("PropertiesPanelHooks", [] {
    return bool(propertiesHookStore().showPanel);
});
}  // namespace

Signal<>& PropertiesPanel::providerChanged() {
    static Signal<> signal;
    return signal;
}

PropertiesPanel::PropertiesPanel(wxWindow* parent) : AppViewPanel(parent, "PropertiesPanel") {
    if (!g_propertiesPanel) g_propertiesPanel = this;
    m_form = new gui::wx::PropertyForm(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_form, 1, wxEXPAND);
    SetSizer(sizer);
    if (gui::wx::App* app = gui::wx::App::instancePointer())
        m_focusConnection =
            app->focusChanged.connect([this](wxWindow*, wxWindow* gained) { onFocusChanged(gained); }, this);
    m_deferredUpdate.connect([this] { updateFromFocus(); }, this);
    // Every change of a view's state comes in some event (a key, a client's
    // call, a drag, a file watch), and an idle pass follows each burst of
    // them: the values are read again then. Update-UI events would do it
    // only under a mode and at a rate the program sets for itself, and
    // might skip the pass after the last change. Asked for by style, so
    // that an idle mode of windows that ask still reaches the panel.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
    Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
        event.Skip();
        followValues();
    });
}

void PropertiesPanel::followValues() {
    std::map<const Property*, String> shown;
    std::vector<GuardedPtr<Property>> changed;
    wxWindow* focus = wxWindow::FindFocus();
    for (const auto& group : m_form->groups()) {
        for (const auto& row : group->rows) {
            Property* property = row->property.get();
            if (!property || property->isExpired() || !row->model) continue;
            String text;
            try {
                text = property->valueText();
            } catch (const std::exception&) {
                continue;
            }
            const auto before = m_shownValues.find(property);
            // A row built since the last pass shows the value it was built with.
            if (before == m_shownValues.end() || before->second == text) {
                shown.emplace(property, text);
                continue;
            }
            // The user's typing stays until it is committed or dropped.
            auto* typing = dynamic_cast<gui::wx::TextEdit*>(focus);
            if (typing && typing->isModifiedByUser() && liesInPanel(typing, row->editor.get())) {
                shown.emplace(property, before->second);
                continue;
            }
            shown.emplace(property, text);
            changed.emplace_back(property);
        }
    }
    m_shownValues = std::move(shown);
    // After the walk: what a notice sets off may rebuild the form.
    GuardedPtr<GuardedObject> alive(this);
    for (const GuardedPtr<Property>& property : changed) {
        if (!alive) return;
        if (Property* p = property.get()) p->notifyChanged();
    }
}

PropertiesPanel::~PropertiesPanel() {
    m_focusConnection.disconnect();
    if (g_propertiesPanel == this) g_propertiesPanel = nullptr;
    m_form->setModel(GuardedPtr<PropertyModel>());
    m_current = nullptr;
    m_currentWindow = nullptr;
    m_guard = nullptr;
    m_model.reset();
}

PropertiesPanel* PropertiesPanel::instance(wxWindow* parent) {
    // A panel needs a parent window: without one there is none to make.
    if (!g_propertiesPanel) return parent ? new PropertiesPanel(parent) : nullptr;
    if (parent && g_propertiesPanel->GetParent() != parent) adoptView(g_propertiesPanel, parent);
    return g_propertiesPanel;
}

PropertiesPanel* PropertiesPanel::instance() {
    if (g_propertiesPanel) return g_propertiesPanel;
    return instance(wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
}

PropertiesPanel* PropertiesPanel::existing() { return g_propertiesPanel; }

IPropertyProvider* PropertiesPanel::currentProvider() const {
    if (m_guarded && !m_guard) return nullptr;
    return m_current;
}

void PropertiesPanel::showPropertiesFor(IPropertyProvider* provider, bool force) {
    if (!force && provider == currentProvider()) return;
    wxWindowUpdateLocker frozen(m_form);
    const bool refresh = provider && provider == currentProvider();
    const wxPoint scrolled = m_form->GetViewStart();
    std::shared_ptr<PropertyModel> model = provider ? provider->propertyModel() : nullptr;
    m_current = provider;
    m_currentWindow = dynamic_cast<wxWindow*>(provider);
    auto* guarded = dynamic_cast<GuardedObject*>(provider);
    m_guard = guarded;
    m_guarded = guarded != nullptr;
    m_model = model;
    m_form->setModel(GuardedPtr<PropertyModel>(model.get()));
    if (model) model->updateEnabled();
    providerChanged()();
    // The rebuilt form has its virtual size only after a layout. Another
    // provider's list starts at its top.
    m_form->Layout();
    m_form->FitInside();
    m_form->Scroll(refresh ? scrolled : wxPoint(0, 0));
}

int PropertiesPanel::preferredWidth() const {
    // The form fills the panel: the panel needs what the form needs.
    return m_form->bestWidth() + std::max(0, GetClientSize().x - m_form->GetSize().x);
}

void PropertiesPanel::fitWidth() {
    DockedWindow* docked = nullptr;
    for (wxWindow* w = GetParent(); w && !docked && !w->IsTopLevel(); w = w->GetParent())
        if (auto* holder = dynamic_cast<DockedWindowPanel*>(w)) docked = holder->owner();
    if (!docked || docked->state() != DockState::Docked) return;
    const bool samePlace = m_fittedIn.get() == static_cast<GuardedObject*>(docked);
    // A place docked just now may still wait for its geometry.
    if (DockArea* area = docked->area(); area && !samePlace) area->applyGeometry();
    if (samePlace && GetSize().x != m_fittedWidth) return;
    if (const int extra = preferredWidth() - GetSize().x; extra > 0) widenAcrossSplit(docked, extra);
    m_fittedIn = docked;
    m_fittedWidth = GetSize().x;
}

void PropertiesPanel::clear() {
    m_current = nullptr;
    m_currentWindow = nullptr;
    m_guard = nullptr;
    m_guarded = false;
    providerChanged()();
    m_form->setModel(GuardedPtr<PropertyModel>());
    m_model.reset();
}

void PropertiesPanel::onFocusChanged(wxWindow* window) {
    if (!window || m_updatePending) return;
    if (liesInPanel(window, this)) return;
    if (dynamic_cast<FloatFrame*>(window) && liesInPanel(this, window)) return;
    if (currentProvider() && window == m_currentWindow) return;
    m_updatePending = true;
    if (gui::wx::App* app = gui::wx::App::instancePointer())
        app->callAfter(m_deferredUpdate);
    else
        m_updatePending = false;
}

void PropertiesPanel::updateFromFocus() {
    m_updatePending = false;
    wxWindow* focus = wxWindow::FindFocus();
    if (!focus || liesInPanel(focus, this)) return;
    if (IPropertyProvider* provider = findPropertyProvider(focus))
        if (provider != currentProvider()) showPropertiesFor(provider, true);
}

void PropertiesPanel::SetFocus() {
    if (m_form)
        m_form->SetFocus();
    else
        AppViewPanel::SetFocus();
}

IPropertyProvider* findPropertyProvider(wxWindow* window) {
    for (wxWindow* w = window; w; w = w->GetParent())
        if (auto* provider = dynamic_cast<IPropertyProvider*>(w); provider && provider->hasProperties()) return provider;
    return nullptr;
}

bool isNearestPropertyProvider(const IPropertyProvider* provider, wxWindow* window) {
    return provider && findPropertyProvider(window) == provider;
}

void showPropertiesPanelFor(IPropertyProvider& provider) {
    PropertiesPanel* panel = PropertiesPanel::instance();
    if (!panel) return;
    GuardedPtr<GuardedObject> alive(panel);
    if (const PropertiesPanelHooks& hooks = propertiesHookStore(); hooks.showPanel) hooks.showPanel(*panel);
    if (!alive) return;
    panel->Show();
    panel->showPropertiesFor(&provider, false);
    // The provider shown already: its place may be new.
    panel->fitWidth();
    panel->Raise();
}

void refreshPropertiesPanelFor(IPropertyProvider& provider) {
    if (PropertiesPanel* panel = PropertiesPanel::existing(); panel && panel->currentProvider() == &provider)
        panel->showPropertiesFor(&provider, true);
}

void forgetPropertiesPanelProvider(IPropertyProvider& provider) {
    if (PropertiesPanel* panel = PropertiesPanel::existing(); panel && panel->currentProvider() == &provider)
        panel->clear();
}

}  // namespace vorn

// Layouts that name the panel get the one panel, moved under their parent.
CALVIX_REGISTER(vorn::registerView(typeid(vorn::PropertiesPanel), "PropertiesPanel",
                                   [](wxWindow* parent) -> wxWindow* {
                                       return vorn::PropertiesPanel::instance(parent);
                                   }))
