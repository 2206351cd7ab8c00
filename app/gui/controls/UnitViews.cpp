/*
 * Two page views each wrap one unit selector, hand its unit to scripts and properties as text, and
 * report a change as the script event "change". In the first view, the selector's signal leads to
 * unitChanged(). The second keeps a user scalar's key, the object that resolve() finds for it in
 * the session's definition, and the user's unit preferences in step; unitsChosen() applies and
 * saves a pick before scripts hear of it. setSession() drops the objects of the earlier session or
 * definition, connects to the new ones and looks the key up again, so it has to run whenever
 * either is replaced.
 */
#include "app/gui/controls/UnitViews.h"

#include "app/base/browser/ModelManager.h"
#include "app/base/core/ClassRegistries.h"
#include "app/base/scripting/JScriptContext.h"
#include "app/base/scripting/ScriptBinding.h"
#include "app/base/scripting/ScriptContext.h"
#include "app/base/session/Session.h"
#include "app/base/session/SessionUnits.h"
#include "app/base/settings/UnitPreferences.h"
#include "app/gui/settings/UserScalarSelector.h"
#include "ecu/definition/UserScalar.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Ecu.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Layout.h"
#include "logdata/config/gui/UnitSelector.h"

#include <wx/log.h>
#include <wx/sizer.h>

namespace vorn {

namespace {

// The cast goes through Panel, so each connection made here names the view by the same base
// object.
const GuardedObject* receiverOf(gui::wx::Panel* panel) { return static_cast<const GuardedObject*>(panel); }

// The selector fills the view's width at its own height.
void placeSelector(wxWindow* view, wxWindow* selector) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(selector, 0, wxEXPAND | wxALL, gui::wx::defaultSpacing());
    view->SetSizer(sizer);
}

// The margin is the border that placeSelector() puts on both sides. With a spacing of 4, a
// selector 24 high gives a best height of 24 + 2 * 4 = 32.
void recordSizes(gui::wx::StyleSheet* styles, wxWindow* selector) {
    styles->set("layout_shrink_y", std::string("0"));
    styles->set("layout_grow_y", std::string("0"));
    // wxWidgets caches the best size; dropping it first makes the next call measure the selector
    // as it is now.
    selector->InvalidateBestSize();
    const wxSize best = selector->GetBestSize();
    const wxSize minimum = selector->GetMinSize();
    const int margin = 2 * gui::wx::defaultSpacing();
    styles->setLength("best_height", best.y + margin);
    styles->setLength("best_width", best.x + margin);
    // wxWidgets reports -1 for a minimum that was never set. Without the test, -1 + 8 would be
    // recorded as a real minimum of 7.
    if (minimum.y >= 0) styles->setLength("min_height", minimum.y + margin);
    if (minimum.x >= 0) styles->setLength("min_width", minimum.x + margin);
}

template <class View>
View* unitViewOf(const v8::FunctionCallbackInfo<v8::Value>& info) {
    // Two steps: the script object yields its GuardedObject, then the dynamic cast checks the
    // concrete view class. A member borrowed for an object of the other view class therefore gets
    // null: readers answer null and writers do nothing.
    auto* guarded = jscript::JSPrivateCast<GuardedObject>(info.GetIsolate(), info.This());
    return guarded ? dynamic_cast<View*>(guarded) : nullptr;
}

String textArgument(const v8::FunctionCallbackInfo<v8::Value>& info) {
    return jscript::JSValueToString(info.GetIsolate()->GetCurrentContext(), info[0]);
}

template <class View>
void readUnit(const v8::FunctionCallbackInfo<v8::Value>& info, jscript::JScriptContext&) {
    if (View* view = unitViewOf<View>(info))
        info.GetReturnValue().Set(jscript::toV8String(info.GetIsolate(), view->units()));
    else
        info.GetReturnValue().SetNull();
}

template <class View>
void writeUnit(const v8::FunctionCallbackInfo<v8::Value>& info, jscript::JScriptContext&) {
    if (View* view = unitViewOf<View>(info)) view->setUnits(textArgument(info));
}

void readPreference(const v8::FunctionCallbackInfo<v8::Value>& info, jscript::JScriptContext&) {
    if (auto* view = unitViewOf<UnitPreferenceView>(info))
        info.GetReturnValue().Set(jscript::toV8String(info.GetIsolate(), view->unitPreferenceName()));
    else
        info.GetReturnValue().SetNull();
}

void writePreference(const v8::FunctionCallbackInfo<v8::Value>& info, jscript::JScriptContext&) {
    if (auto* view = unitViewOf<UnitPreferenceView>(info)) view->setUnitPreferenceName(textArgument(info));
}

// V8 takes a plain function pointer, which can carry no state. Body and argument minimum are
// therefore template arguments, and each pair becomes a callback of its own.
template <jscript::ScriptOperation Body, int Minimum>
void unitMember(const v8::FunctionCallbackInfo<v8::Value>& info) {
    jscript::QvJs_invoke(info, Body, Minimum);
}

struct Accessor {
    const char* name;
    v8::FunctionCallback get;
    v8::FunctionCallback set;
};

ScriptClassTemplatePtr makeClass(jscript::JScriptContext& context, const char* name,
                                 const std::vector<Accessor>& accessors) {
    // Has to be asked before cachedClassTemplate(), which makes the class: afterwards the name
    // would be known in either case and the accessors would never be installed.
    const bool fresh = !context.hasClassTemplate(name);
    std::vector<std::string> members;
    for (const Accessor& a : accessors) members.emplace_back(a.name);
    ScriptClassTemplatePtr made = cachedClassTemplate(context, name, 2, members);
    if (!fresh || !made) return made;
    v8::Isolate* isolate = context.isolate();
    v8::Isolate::Scope isolateScope(isolate);
    // The local handles created below need an open handle scope, and it has to outlive them.
    v8::HandleScope scope(isolate);
    v8::Local<v8::ObjectTemplate> instance = context.instanceTemplate(*made);
    if (instance.IsEmpty()) return made;
    // Getter and setter are installed as script functions, so the view arrives as info.This() and
    // the assigned value as info[0], as unitViewOf() and textArgument() expect.
    for (const Accessor& a : accessors)
        instance->SetAccessorProperty(jscript::toV8String(isolate, a.name), v8::FunctionTemplate::New(isolate, a.get),
                                      v8::FunctionTemplate::New(isolate, a.set));
    return made;
}

}  // namespace

ScriptClassTemplatePtr unitSelectorClassTemplate(jscript::JScriptContext& context) {
    return makeClass(context, "UnitSelector",
                     {{"unit", &unitMember<&readUnit<UnitSelectorView>, 0>, &unitMember<&writeUnit<UnitSelectorView>, 1>}});
}

ScriptClassTemplatePtr unitPreferenceClassTemplate(jscript::JScriptContext& context) {
    return makeClass(context, "UnitPreferenceView",
                     {{"unit", &unitMember<&readUnit<UnitPreferenceView>, 0>, &unitMember<&writeUnit<UnitPreferenceView>, 1>},
                      {"unitPreference", &unitMember<&readPreference, 0>, &unitMember<&writePreference, 1>}});
}

// ---- the unit selector view ----

UnitSelectorView::UnitSelectorView(wxWindow* parent)
    : AppViewPanel(parent, "UnitSelectorView"), m_selector(new yev::UnitSelector(this, units::UnitID())) {
    setBestSize(gui::wx::scaleSize(this, 120, 30));
    // User picks and setUnits() both end in this signal, so the layout mark and the script event
    // are handled in one place.
    m_selector->unitsSelected.connect([this](const units::UnitID&) { unitChanged(); }, receiverOf(this));
    placeSelector(this, m_selector);
    updateSizes();
}

String UnitSelectorView::units() const { return m_selector->units().toString(); }

void UnitSelectorView::setUnits(const String& text) {
    // The comparison is between parsed ids, not texts, so two texts that parse to the same id
    // count as no change.
    const units::UnitID unit(text);
    if (unit == m_selector->units()) return;
    // The selector announces a change of its unit, which fires "change".
    m_selector->setUnits(unit);
}

// A script that assigns "unit" also gets this event. A handler that assigns the same unit again
// stops at the comparison in setUnits(), so it does not loop.
void UnitSelectorView::unitChanged() {
    markLayoutModified();
    emitScriptEvent("change", {Variant(units())});
}

void UnitSelectorView::defineProperties(PropertyModel& model) {
    defineUnitSelectorProperties(model, *this, static_cast<GuardedObject*>(static_cast<gui::wx::Panel*>(this)));
    AppViewPanel::defineProperties(model);
}

void UnitSelectorView::setSession(Session* session) {
    AppViewPanel::setSession(session);
    if (session && session->unitsModel()) m_selector->setUnitsModel(session->unitsModel()->current());
}

void UnitSelectorView::setToolTip(const String& text) {
    AppViewPanel::setToolTip(text);
    m_selector->SetToolTip(text);
}

void UnitSelectorView::settingsChanged(gui::wx::SettingsChangedEvent& event) { event.Skip(); }

gui::wx::Icon UnitSelectorView::icon() const { return gui::wx::findThemedPng(String(kUnitViewIcon)); }

// The result refers to m_shown, which each call refills. A caller that wants to compare old and
// new settings has to copy it first.
const UnitViewSettings& UnitSelectorView::unitViewSettings() const {
    m_shown.units = units();
    return m_shown;
}

void UnitSelectorView::setUnitViewSettings(const UnitViewSettings& settings) { setUnits(settings.units); }

void UnitSelectorView::updateSizes() { recordSizes(defaultStyleSheet(), m_selector); }

// ---- the unit preference view ----

UnitPreferenceView::UnitPreferenceView(wxWindow* parent)
    : AppViewPanel(parent, "UnitPreferenceView"), m_preferences(preferencesOf(session())),
      m_selector(new UserScalarSelector(this, m_preferences)) {
    // m_preferences is declared ahead of m_selector in the class, so it is already set when the
    // selector's constructor receives it. Swapping the two members would pass an uninitialized
    // pointer.
    setBestSize(gui::wx::scaleSize(this, 120, 30));
    m_selector->changed.connect([this](vorncom::UserScalar*) { unitsChosen(); }, receiverOf(this));
    placeSelector(this, m_selector);
    updateSizes();
}

// Lets go of the connections to the definition and the ECU while all members of the view still
// exist.
UnitPreferenceView::~UnitPreferenceView() { m_connections.clear(); }

// Null without a session, and also when the session's preferences are of a class other than
// SessionUnits. unitsChosen() then neither applies nor saves.
UnitPreferences* UnitPreferenceView::preferencesOf(Session* session) {
    auto* units = session ? dynamic_cast<SessionUnits*>(session->unitPreferences()) : nullptr;
    return units ? &units->preferences() : nullptr;
}

// Null means that there are no user scalars to choose from; defineProperties() and setSession()
// both read it that way.
MetaObjectIDPolicyData* UnitPreferenceView::userScalarData(Session* session) {
    ModelManager* manager = session ? session->modelManager() : nullptr;
    return manager ? manager->idPolicyDataFor<vorncom::UserScalar>() : nullptr;
}

vorncom::UserScalar* UnitPreferenceView::userScalar() const {
    // m_scalar is guarded as the base class, hence the cast back. It turns null when the object is
    // destroyed, which the plain pointer inside m_preference does not.
    return m_scalar ? dynamic_cast<vorncom::UserScalar*>(m_scalar.get()) : nullptr;
}

TMetaObjectID<vorncom::UserScalar> UnitPreferenceView::unitPreference() const {
    TMetaObjectID<vorncom::UserScalar> id = m_preference;
    // Only addresses are compared, because the object in the id may already be destroyed. If the
    // guarded pointer no longer agrees with it, the id is handed out without an object.
    if (id.object() && id.object() != userScalar()) {
        // Its object went with its definition: the key alone, found nowhere.
        id.setKey(m_preference.key());
        id.resolve(nullptr);
    }
    return id;
}

void UnitPreferenceView::setUnitPreference(const TMetaObjectID<vorncom::UserScalar>& id) {
    vorncom::UserScalar* current = userScalar();
    // The same key is news only if it brings another object than the live one. With no live
    // object, the same key returns here and no new lookup is made.
    if (id.key() == m_preference.key() && (!current || current == id.object())) return;
    m_preference = id;
    // resolve() returns at once when there is no definition, so the id's own object is stored
    // first and stays in that case.
    m_scalar = id.object();
    resolve();
    markLayoutModified();
}

// Also called for an unchanged session whose definition was replaced. The old connections go
// first, so that no signal is connected twice and the earlier definition no longer reaches this
// view.
void UnitPreferenceView::setSession(Session* current) {
    AppViewPanel::setSession(current);
    m_connections.clear();
    m_preferences = preferencesOf(current);
    if (current) {
        if (vorncom::Vyn* definition = current->vyn())
            m_connections.emplace_back(definition->unitsChanged.connect([this] { unitsChangedOutside(); }, receiverOf(this)));
        if (vorncom::Ecu* ecu = current->ecu()) {
            // Another definition has other user scalars; the notice may come
            // from the comms thread.
            GuardedPtr<gui::wx::Panel> alive(this);
            m_connections.emplace_back(ecu->definitionReset.connect(
                [this, alive] {
                    // The delegate runs later, when the view may be gone, so "alive" is tested
                    // before any member is touched. session() is read at that moment, not
                    // captured, so a session set in between is the one used.
                    postDelegate([this, alive] {
                        if (alive) setSession(session());
                    });
                },
                receiverOf(this)));
        }
    }
    // Cleared before resolve(), which leaves everything as it is when there is no definition: the
    // scalar of the earlier session would otherwise stay. The selector also loses its scalar
    // before it gets the new preferences, so the two never come from different sessions.
    m_scalar = nullptr;
    m_selector->setUserScalar(nullptr);
    m_selector->setUnitPreferences(m_preferences);
    resolve();
    // "unit_preference" comes and goes with the definition's user scalars.
    if ((userScalarData(current) != nullptr) != m_offersPreference) redefineProperties();
}

// Without a definition the key is simply kept, so a name set early waits for setSession(). With a
// definition that lacks the name, both m_scalar and the selector end up with null.
void UnitPreferenceView::resolve() {
    Session* current = session();
    vorncom::Vyn* definition = current ? current->vyn() : nullptr;
    if (!definition) return;
    m_preference.resolve(definition);
    vorncom::UserScalar* scalar = m_preference.object();
    m_scalar = scalar;
    m_selector->setUserScalar(scalar);
}

void UnitPreferenceView::setUnitPreferenceName(const String& name) {
    if (name == m_preference.key().name) return;
    // A name alone: the type and uuid of the earlier key go.
    m_preference.setKey(MetaObjectDescription(name, String()));
    // The scalar belongs to the earlier name and has to go even if resolve() finds no definition
    // to search.
    m_scalar = nullptr;
    resolve();
    markLayoutModified();
}

String UnitPreferenceView::units() const { return m_selector->selectedUnit().toString(); }

// Nothing is recorded here; that happens in unitsChosen(), which the selector's changed signal
// calls.
void UnitPreferenceView::setUnits(const String& text) {
    const units::UnitID unit(text);
    if (unit == m_selector->selectedUnit()) return;
    m_selector->select(unit);
}

void UnitPreferenceView::unitsChosen() {
    markLayoutModified();
    vorncom::UserScalar* scalar = userScalar();
    if (m_preferences && scalar) {
        // Applying the unit can run listeners, and one of them may close the view. After that no
        // member may be used, not even to save.
        GuardedPtr<gui::wx::Panel> alive(this);
        m_preferences->applyToScalar(*scalar);
        if (!alive) return;
        // A failed save is caught here so that the "change" event below still goes out: the unit
        // has changed whether or not it could be stored.
        try {
            m_preferences->saveUser();
        } catch (const std::exception& e) {
            // The choice stays in force for this run; the user learns it was not kept.
            const String message = tr("The unit preferences could not be saved: %0").arg(vorn::exceptionText(e));
            wxLogWarning("%s", static_cast<const wxString&>(message));
        }
    }
    // Sent last, since a script handler may do anything to the view. It is also sent when there is
    // no scalar or no preferences and nothing was applied.
    emitScriptEvent("change", {Variant(units())});
}

// The change came from elsewhere, so the selector is only redrawn from the scalar: no preference
// is written and no event is emitted here.
void UnitPreferenceView::unitsChangedOutside() {
    if (session() && m_selector->userScalar()) m_selector->refresh();
}

void UnitPreferenceView::defineProperties(PropertyModel& model) {
    MetaObjectIDPolicyData* userScalars = userScalarData(session());
    // Remembers what this set of properties was built with. setSession() redefines them only when
    // the answer flips, for example from false without a definition to true once one with user
    // scalars is there.
    m_offersPreference = userScalars != nullptr;
    defineUnitPreferenceProperties(model, *this, static_cast<GuardedObject*>(static_cast<gui::wx::Panel*>(this)),
                                   userScalars);
    AppViewPanel::defineProperties(model);
}

void UnitPreferenceView::serialize(Archive& ar) {
    AppViewPanel::serialize(ar);
    // The base has read its part by now. Without a session this lookup does nothing, and
    // setSession() makes it later.
    if (ar.isLoading()) resolve();
}

void UnitPreferenceView::setToolTip(const String& text) {
    AppViewPanel::setToolTip(text);
    m_selector->SetToolTip(text);
}

void UnitPreferenceView::settingsChanged(gui::wx::SettingsChangedEvent& event) { event.Skip(); }

gui::wx::Icon UnitPreferenceView::icon() const { return gui::wx::findThemedPng(String(kUnitViewIcon)); }

const UnitViewSettings& UnitPreferenceView::unitViewSettings() const {
    m_shown.unitPreference = unitPreference();
    m_shown.unitPreferenceName = unitPreferenceName();
    m_shown.units = units();
    return m_shown;
}

// Each property passes the record with one field changed: only that one is
// applied, so the other two preference fields cannot undo it.
void UnitPreferenceView::setUnitViewSettings(const UnitViewSettings& settings) {
    const TMetaObjectID<vorncom::UserScalar> id = unitPreference();
    const String name = unitPreferenceName();
    // All three values are read before anything is applied. Say the view shows "speed:kmh" and the
    // record changes only the name, to a scalar shown in "speed:mph". Comparing with the unit
    // after the switch would find a difference and write "speed:kmh" over the preference of the
    // new scalar.
    const String shown = units();
    if (!(settings.unitPreference.key() == id.key() && settings.unitPreference.object() == id.object()))
        setUnitPreference(settings.unitPreference);
    else if (settings.unitPreferenceName != name)
        setUnitPreferenceName(settings.unitPreferenceName);
    if (settings.units != shown) setUnits(settings.units);
}

void UnitPreferenceView::updateSizes() { recordSizes(defaultStyleSheet(), m_selector); }

}  // namespace vorn

// These names are the ones the constructors pass to AppViewPanel. The script class of the first
// view is called "UnitSelector", so the two names must not be mixed up.
CALVIX_REGISTER(vorn::registerView(typeid(vorn::UnitSelectorView), "UnitSelectorView",
                                   [](wxWindow* parent) -> wxWindow* { return new vorn::UnitSelectorView(parent); }))
CALVIX_REGISTER(vorn::registerView(typeid(vorn::UnitPreferenceView), "UnitPreferenceView",
                                   [](wxWindow* parent) -> wxWindow* { return new vorn::UnitPreferenceView(parent); }))
