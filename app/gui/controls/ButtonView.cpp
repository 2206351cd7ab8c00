#include "app/gui/controls/ButtonView.h"

#include "app/base/core/ClassRegistries.h"
#include "app/base/scripting/JScriptContext.h"
#include "app/base/scripting/ScriptBinding.h"
#include "app/base/scripting/ScriptContext.h"
#include "app/base/session/Session.h"
#include "app/gui/controls/ControlLayoutHints.h"
#include "app/gui/instruments/ViewCatalogues.h"
#include "app/gui/workspace/IconDialog.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Menu.h"

#include <wx/weakref.h>

namespace vorn {

namespace {

// Where the button sits when it does not fill the view; pixels, unscaled.
constexpr int kButtonMargin = 5;

template <class Info>
ButtonView* buttonOf(const Info& info) {
    auto* guarded = jscript::JSPrivateCast<GuardedObject>(info.GetIsolate(), info.This());
    return guarded ? dynamic_cast<ButtonView*>(guarded) : nullptr;
}

void readButtonText(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info) {
    if (ButtonView* view = buttonOf(info))
        info.GetReturnValue().Set(jscript::toV8String(info.GetIsolate(), String(view->button()->GetLabel())));
    else
        info.GetReturnValue().SetNull();
}

void writeButtonText(v8::Local<v8::Name>, v8::Local<v8::Value> value, const v8::PropertyCallbackInfo<void>& info) {
    ButtonView* view = buttonOf(info);
    if (!view) return;
    v8::String::Utf8Value text(info.GetIsolate(), value);
    view->setLabel(String(wxString::FromUTF8(*text ? *text : "", *text ? text.length() : 0)));
}

}  // namespace

ButtonView::ButtonView(wxWindow* parent)
    : AppViewPanel(parent, "ButtonView"),
      m_button(new ScriptButton(this, tr("Button"), static_cast<GuardedObject*>(static_cast<gui::wx::Panel*>(this)))) {
    setBestSize(gui::wx::scaleSize(this, 100, 70));
    m_button->Move(kButtonMargin, kButtonMargin);
    const auto* receiver = static_cast<const GuardedObject*>(static_cast<gui::wx::Panel*>(this));
    m_button->clicked.connect([this] { clicked(); }, receiver);
    m_button->scriptChanged.connect([this] { buttonScriptChanged(); }, receiver);
    titleChanged.connect([this](const String&) { updateLabel(); }, receiver);
    Bind(wxEVT_SIZE, &ButtonView::onSize, this);
    refreshAll();
}

ButtonView::~ButtonView() {
    // The button and its script go before the settings they show.
    delete m_button;
    m_button = nullptr;
}

gui::wx::Icon ButtonView::icon() const { return gui::wx::findThemedPng(kButtonViewIcon); }

void ButtonView::setLabel(const String& text) {
    m_settings.label = text;
    m_button->setScriptTitle(tr("%0 : Script").arg(text));
    updateLabel();
    markLayoutModified();
    updateSizes();
}

void ButtonView::setShowLabel(bool show) {
    if (show == m_settings.showLabel) return;
    m_settings.showLabel = show;
    refreshAll();
    markLayoutModified();
}

void ButtonView::setIcon(const gui::wx::Icon& icon) {
    m_settings.icon = icon;
    updateIcon();
    updateSizes();
    markLayoutModified();
}

void ButtonView::setStretch(bool stretch) {
    if (stretch == m_settings.stretch) return;
    m_settings.stretch = stretch;
    layoutButton();
    markLayoutModified();
}

void ButtonView::setAction(const std::string& id) {
    if (id == m_settings.action) return;
    m_settings.action = id;
    if (!id.empty() && !m_button->script().isEmpty()) m_button->setScript(String());
    markLayoutModified();
    refreshAll();
}

void ButtonView::buttonScriptChanged() {
    if (m_button->script().isEmpty()) return;
    m_settings.action.clear();
    markLayoutModified();
    refreshAll();
}

String ButtonView::shownLabel() {
    if (!m_settings.label.isEmpty()) return m_settings.label;
    if (!m_settings.action.empty()) {
        const String fromAction = actionLabel(m_settings.action);
        if (!fromAction.isEmpty()) return fromAction;
    }
    return title();
}

void ButtonView::refreshAll() {
    updateLabel();
    updateIcon();
    updateTooltip();
    updateSizes();
}

void ButtonView::updateLabel() {
    const String text = shownLabel();
    if (String(m_button->GetLabel()) != text) m_button->SetLabel(text);
    const long textless = wxBU_EXACTFIT | wxBU_NOTEXT;
    const long style = m_button->GetWindowStyleFlag();
    const long wanted = m_settings.showLabel ? (style & ~textless) : (style | textless);
    if (wanted != style) {
        m_button->SetWindowStyleFlag(wanted);
        m_button->InvalidateBestSize();
        m_button->Refresh();
        layoutButton();
    }
}

void ButtonView::updateIcon() {
    m_button->setButtonIcon(m_settings.icon.hasSource() ? m_settings.icon : actionIcon(m_settings.action));
    m_button->InvalidateBestSize();
    layoutButton();
}

void ButtonView::updateTooltip() {
    const String own = toolTip();
    m_button->setButtonToolTip(own.isEmpty() ? actionToolTip(m_settings.action) : own);
}

void ButtonView::updateSizes() {
    recordControlLayoutHints(*defaultStyleSheet(), *m_button);
}

void ButtonView::layoutButton() {
    if (m_settings.stretch)
        m_button->SetSize(wxRect(wxPoint(0, 0), GetClientSize()));
    else
        m_button->SetSize(wxRect(wxPoint(kButtonMargin, kButtonMargin), m_button->GetBestSize()));
}

void ButtonView::onSize(wxSizeEvent& event) {
    if (m_settings.stretch) layoutButton();
    event.Skip();
}

void ButtonView::clicked() {
    if (!m_settings.action.empty()) {
        // Run after the click has been handled: the command may close the
        // page that holds the button.
        const std::string id = m_settings.action;
        CallAfter([id] { runCatalogueAction(id); });
    }
    emitScriptEvent("click", {});
}

void ButtonView::pickIcon() {
    GuardedPtr<gui::wx::Panel> alive(this);
    wxWeakRef<IconDialog> dialog(new IconDialog(this, tr("Select Button Icon"), IconSizeSmall));
    if (m_settings.icon.hasSource()) dialog->preselect(m_settings.icon);
    const int answer = dialog->ShowModal();
    if (!dialog) return;
    const gui::wx::Icon chosen = dialog->selected().icon();
    dialog->Destroy();
    if (alive && answer == wxID_OK && chosen.hasSource()) setIcon(chosen);
}

const ButtonSettings& ButtonView::buttonSettings() const {
    m_settings.script = m_button->script();
    return m_settings;
}

void ButtonView::setButtonSettings(const ButtonSettings& settings) {
    const ButtonSettings before = buttonSettings();
    if (settings.label != before.label) setLabel(settings.label);
    if (settings.showLabel != before.showLabel) setShowLabel(settings.showLabel);
    if (!(settings.icon == before.icon)) setIcon(settings.icon);
    if (settings.stretch != before.stretch) setStretch(settings.stretch);
    if (settings.script != before.script) setScript(settings.script);
    if (settings.action != before.action) setAction(settings.action);
}

void ButtonView::defineProperties(PropertyModel& model) {
    defineButtonProperties(model, *this, static_cast<GuardedObject*>(static_cast<gui::wx::Panel*>(this)));
    AppViewPanel::defineProperties(model);
}

ScriptClassTemplatePtr ButtonView::scriptTemplate(jscript::JScriptContext& context) {
    const char* name = "Button";
    const bool fresh = !context.hasClassTemplate(name);
    ScriptClassTemplatePtr made = cachedClassTemplate(context, name, 2, {"text"});
    if (!fresh || !made) return made;
    v8::Isolate* isolate = context.isolate();
    v8::Isolate::Scope isolateScope(isolate);
    v8::HandleScope scope(isolate);
    v8::Local<v8::ObjectTemplate> instance = context.instanceTemplate(*made);
    if (!instance.IsEmpty())
        instance->SetAccessor(jscript::toV8String(isolate, "text"), readButtonText, writeButtonText);
    return made;
}

void ButtonView::setSession(Session* session) {
    AppViewPanel::setSession(session);
    m_button->setScriptSession(session);
}

void ButtonView::serialize(Archive& ar) {
    AppViewPanel::serialize(ar);
    {
        ArchiveElement element(ar, L"button1");
        if (!element) return;
        String text = m_button->script();
        archiveStringAttribute(ar, L"script", text);
        gui::wx::Icon icon = m_settings.icon;
        {
            ArchiveElement iconElement(ar, L"icon");
            if (iconElement) icon.serialize(ar);
        }
        if (!ar.isLoading()) return;
        if (text != m_button->script()) m_button->setScript(text);
        setIcon(icon);
    }
    // Actions and wizards read later in the layout are found then.
    if (!m_settings.action.empty() || m_settings.label.isEmpty()) {
        GuardedPtr<gui::wx::Panel> alive(this);
        CallAfter([this, alive] {
            if (alive) refreshAll();
        });
    }
}

void ButtonView::addContextMenuItems(gui::wx::MenuPopup& menu, MenuStyle style, wxContextMenuEvent* event) {
    AppViewPanel::addContextMenuItems(menu, style, event);
    GuardedPtr<gui::wx::Panel> alive(this);
    menu.append(tr("Clear Icon"), [this, alive] {
        if (alive) clearIcon();
    });
    menu.append(tr("Pick Icon..."), [this, alive] {
        if (alive) pickIcon();
    });
    menu.append(tr("Edit Script..."), gui::wx::findThemedPng(String("script.png")), [this, alive] {
        if (alive) openScriptEditor(*m_button);
    });
}

void ButtonView::setToolTip(const String& text) {
    AppViewPanel::setToolTip(text);
    updateTooltip();
}

void ButtonView::dockedWindowChanged(DockedWindow* dockedWindow, DockedWindowInfo* info) {
    AppViewPanel::dockedWindowChanged(dockedWindow, info);
    updateLabel();
}

void ButtonView::settingsChanged(gui::wx::SettingsChangedEvent& event) { event.Skip(); }

}  // namespace vorn

CALVIX_REGISTER(vorn::registerView(typeid(vorn::ButtonView), "ButtonView",
                                   [](wxWindow* parent) -> wxWindow* { return new vorn::ButtonView(parent); }))
