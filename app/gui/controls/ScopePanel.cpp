/*
 * Plots the values of ECU parameters over time. Samples come from m_paramModel, which reports new
 * values by row, or from a script through putData, and both end in putSample and the Scope drawing
 * panel. The drawing panel holds the channel list and m_paramModel the matching parameter ids in
 * the same order, so a change of a channel's parameter must reach both. Channel 0 speaks for the
 * whole view: its title, current object and range properties. Setters end in propertyChanged,
 * which marks the layout modified, while loading and rebinding the channels go through
 * replaceChannels, which does not.
 */
#include "app/gui/controls/ScopePanel.h"

#include "app/base/core/ClassRegistries.h"
#include "app/base/scripting/JScriptContext.h"
#include "app/base/scripting/ScriptBinding.h"
#include "app/base/session/Session.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/instruments/Scope.h"
#include "app/gui/instruments/ScopeConfigDialog.h"
#include "app/gui/workspace/PropertiesPanel.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Archive.h"
#include "framework/core/FunctionProperty.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Menu.h"

#include <wx/sizer.h>

#include <cmath>
#include <cstdint>

namespace vorn {

namespace {

bool registerScopePanel() {
    registerView(typeid(ScopePanel), "ScopePanel", [](wxWindow* parent) -> wxWindow* { return new ScopePanel(parent); });
    return true;
}

// The policy stores a width, not an upper end: the offset's -1.0 to 2.0 becomes minimum -1.0 and
// range 3.0. Two equal ends give range 0, which is what "minimum" and "maximum" pass when channel
// 0 has no object.
RealPropertyPolicy realPolicy(double defaultValue, double minimum, double maximum, int decimals, int saveMode) {
    RealPropertyPolicy policy(defaultValue, saveMode);
    policy.minimum = minimum;
    policy.range = maximum - minimum;
    policy.maxDecimals = decimals;
    return policy;
}

// The reverse of dataTypeName, found by trying each of the 256 codes, so a type name written by
// archiveVar reads back without a second table. The text "error" is not accepted even if a code
// yields it, and an unknown name gives kTypeUndefined.
vorncom::DataType dataTypeOfName(const String& name) {
    for (int code = 0; code < 256; ++code) {
        const auto type = static_cast<vorncom::DataType>(code);
        if (name == String(vorncom::dataTypeName(type)) && name != String("error")) return type;
    }
    return vorncom::kTypeUndefined;
}

// A value as the attribute name and its type as name + "_t"; a value read
// without its type is a real, one that does not parse keeps the default.
void archiveVar(Archive& ar, const wchar_t* name, vorncom::Var& value) {
    // Saving an undefined value passes two empty texts. On loading, an empty text returns early
    // and leaves the caller's value as it was.
    const bool write = !ar.isLoading() && value.isDefined();
    String typeName = write ? String(vorncom::dataTypeName(value.type())) : String();
    String text = write ? value.toString() : String();
    archiveStringAttribute(ar, name, text);
    archiveStringAttribute(ar, String(name) + String("_t"), typeName);
    if (!ar.isLoading() || text.isEmpty()) return;
    const vorncom::DataType type = typeName.isEmpty() ? vorncom::kTypeDouble : dataTypeOfName(typeName);
    bool ok = false;
    // A type name that is not known leaves ok false without a typed parse, and the text then goes
    // to the untyped Var::parse below. So "5" without a type is read as the real 5, while "5" with
    // an unknown type name gets whatever type Var::parse finds for it.
    const vorncom::Var parsed = type == vorncom::kTypeUndefined ? vorncom::Var() : vorncom::Var::parseAs(text, type, &ok);
    if (ok) {
        value = parsed;
    } else if (const vorncom::Var any = vorncom::Var::parse(text); any.isDefined()) {
        value = any;
    }
}

// A script can call a member on an object of another kind, so the native object is checked by
// dynamic_cast. A failure throws, which lets the bodies below use the result without a null check.
ScopePanel* scopeOf(const v8::FunctionCallbackInfo<v8::Value>& info) {
    auto* guarded = jscript::JSNativeOf<GuardedObject>(info.This());
    auto* view = guarded ? dynamic_cast<ScopePanel*>(guarded) : nullptr;
    if (!view) throw Exception(String("Invalid view object"));
    return view;
}

void clearScope(const v8::FunctionCallbackInfo<v8::Value>& info, jscript::JScriptContext&) { scopeOf(info)->clear(); }

// The time arrives as a script number or text; a negative or unreadable one
// counts as 0.
void putData(const v8::FunctionCallbackInfo<v8::Value>& info, jscript::JScriptContext&) {
    ScopePanel* view = scopeOf(info);
    v8::Isolate* isolate = info.GetIsolate();
    const uint32_t channel = jscript::QvJs_toUint32(info, 0);
    int64_t timeUs = 0;
    if (info[1]->IsNumber()) {
        const double number = info[1].As<v8::Number>()->Value();
        // Casting a double that does not fit into int64_t is undefined, so values from 9.2e18 up,
        // just below the type's limit of about 9.223e18, become INT64_MAX. NaN, infinities and
        // negative numbers leave the time at 0; 1500.7 gives 1500.
        if (std::isfinite(number) && number > 0) timeUs = number >= 9.2e18 ? INT64_MAX : int64_t(number);
    } else {
        timeUs = Variant(jscript::JSValueToString(isolate->GetCurrentContext(), info[1])).toInt64();
    }
    // A text can still yield a negative time here. It must become 0 before the cast, since -1 as
    // uint64_t would be the largest time there is.
    view->putSample(channel, timeUs > 0 ? uint64_t(timeUs) : 0, jscript::jsToVar(isolate, info[2]));
}

// V8 takes a plain function pointer that can't carry captured data, so the body and its minimum
// argument count are template parameters. Each registered member thus gets a function of its own;
// putData states 3 because it reads three arguments.
template <jscript::ScriptOperation Body, int Minimum>
void scopeMember(const v8::FunctionCallbackInfo<v8::Value>& info) {
    jscript::QvJs_invoke(info, Body, Minimum);
}

}  // namespace

ScriptClassTemplatePtr scopeClassTemplate(jscript::JScriptContext& context) {
    const char* name = "Scope";
    // Must be asked before cachedClassTemplate, which may itself put the template into the
    // context. Afterwards a new template could not be told from one that already has its members.
    const bool fresh = !context.hasClassTemplate(name);
    ScriptClassTemplatePtr made = cachedClassTemplate(context, name, 2, {"clear", "putData"});
    if (!fresh || !made) return made;
    v8::Isolate* isolate = context.isolate();
    // The local handles made below need an entered isolate and an open handle scope.
    v8::Isolate::Scope isolateScope(isolate);
    v8::HandleScope scope(isolate);
    v8::Local<v8::ObjectTemplate> instance = context.instanceTemplate(*made);
    if (instance.IsEmpty()) return made;
    instance->Set(jscript::toV8String(isolate, "clear"), v8::FunctionTemplate::New(isolate, &scopeMember<&clearScope, 0>));
    instance->Set(jscript::toV8String(isolate, "putData"), v8::FunctionTemplate::New(isolate, &scopeMember<&putData, 3>));
    return made;
}

}  // namespace vorn

CALVIX_REGISTER(vorn::registerScopePanel())

namespace vorn {

// The row is the channel's index in the scope, because the model receives its ids in the order of
// the channel list. A negative row must be refused before the cast, where -1 would become channel
// 4294967295.
void ScopeParamModel::valueReceived(int row, vorncom::Parameter* channel, const vorncom::Var& value, uint64_t timeUs) {
    if (!channel || row < 0 || !m_panel) return;
    m_panel->putSample(uint32_t(row), timeUs, value);
}

// The scope is a child window, so wx deletes it with the panel and a plain pointer is enough. The
// model gets its panel pointer before m_scope exists; live watching is turned on later, by
// setSession or Show.
ScopePanel::ScopePanel(wxWindow* parent) : AppViewPanel(parent, wxT("ScopePanel")), m_paramModel(this) {
    m_scope = new Scope(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_scope, 1, wxEXPAND);
    SetSizer(sizer);
    // One channel without a parameter, as a new scope has.
    m_scope->setChannels({ScopeChannelInfo()});
    m_paramModel.setChannels({ParameterId()});
    setBestSize(FromDIP(wxSize(400, 250)));
    // The drawing panel carries the view's title as its label.
    titleChanged.connect([this](const String& text) { m_scope->SetLabel(text); },
                         static_cast<const GuardedObject*>(static_cast<gui::wx::Panel*>(this)));
}

// The definition signal and the live watch both call back into the panel and use m_scope. They are
// stopped here, while the scope still exists: child windows are deleted only in the base class
// destructor.
ScopePanel::~ScopePanel() {
    m_definitionConnection.disconnect();
    if (wxWindow* dialog = m_dialog.get()) dialog->Destroy();
    m_paramModel.setLiveWatch(false);
}

// Gives null when m_dialog holds nothing, since dynamic_cast passes null on. Callers have to
// check.
ScopeConfigDialog* ScopePanel::configDialog() const { return dynamic_cast<ScopeConfigDialog*>(m_dialog.get()); }

// ---- channels ----

void ScopePanel::resolve(ParameterId& id) const {
    // Without a session or an ECU the id is still resolved, but against a null definition.
    Session* s = session();
    vorncom::Ecu* ecu = s ? s->ecu() : nullptr;
    id.resolve(ecu ? ecu->vyn() : nullptr);
}

ScopePanel::ParameterId ScopePanel::parameter() const {
    const std::vector<ScopeChannelInfo>& list = m_scope->channels();
    return list.empty() ? ParameterId() : list.front().parameter;
}

void ScopePanel::setParameter(const ParameterId& id) {
    // A copy is edited; the scope learns of the change only through setChannels below.
    std::vector<ScopeChannelInfo> list = m_scope->channels();
    const ParameterId current = list.empty() ? ParameterId() : list.front().parameter;
    // Two unresolved keys differ by their names.
    const bool differs = id.object() != current.object() || (!id.object() && !(id == current));
    // Without this return, choosing the same object again would overwrite ends the user has set
    // with the object's limits.
    if (!differs) return;
    if (!list.empty()) {
        ScopeChannelInfo& first = list.front();
        first.parameter = id;
        // A new object brings its own limits as the ends of channel 0. An id without an object
        // changes only the parameter and leaves the previous ends.
        if (vorncom::Parameter* object = id.object()) {
            Session* s = session();
            vorncom::Var lower, upper;
            object->limits(&lower, &upper, s ? s->ecu() : nullptr);
            first.minimum = lower;
            first.maximum = upper;
        }
    }
    m_scope->setChannels(list);
    std::vector<ParameterId> ids;
    for (const ScopeChannelInfo& c : list) ids.push_back(c.parameter);
    m_paramModel.setChannels(ids);
    updateTitle();
    // The ranges of "minimum" and "maximum" follow the object.
    redefineProperties();
    propertyChanged();
}

// Null, or an object that is not a parameter, gives channel 0 an empty id.
void ScopePanel::setParameterObject(vorncom::MetaObject* object) {
    vorncom::Parameter* parameter = object ? object->asParameter() : nullptr;
    setParameter(parameter ? ParameterId(parameter) : ParameterId());
}

void ScopePanel::setChannels(const std::vector<ScopeChannelInfo>& channels) {
    replaceChannels(channels);
    propertyChanged();
}

void ScopePanel::replaceChannels(const std::vector<ScopeChannelInfo>& channels) {
    // Read before setChannels, because parameter() looks into the scope's current list. The
    // address is only compared and not followed, so it may belong to a definition that is gone
    // when rebindChannels calls this.
    const vorncom::Parameter* before = parameter().object();
    m_scope->setChannels(channels);
    std::vector<ParameterId> ids;
    ids.reserve(channels.size());
    for (const ScopeChannelInfo& c : channels) ids.push_back(c.parameter);
    m_paramModel.setChannels(ids);
    // The title and the ranges of the end properties depend on channel 0 only, so a change to
    // other channels does not rebuild the properties.
    if (parameter().object() != before) {
        updateTitle();
        redefineProperties();
    }
}

void ScopePanel::putSample(uint32_t channel, uint64_t timeUs, const vorncom::Var& value) {
    m_scope->addSample(channel, timeUs, value);
}

void ScopePanel::clear() { m_scope->clear(); }

// Amplitude and offset are kept in the panel, and the scope gets both together. The getters of the
// other settings ask the scope itself.
void ScopePanel::applyAmplitudeOffset() {
    m_scope->setAmplitude(m_amplitude);
    m_scope->setVerticalOffset(m_offset);
}

// ---- settings ----

void ScopePanel::setAmplitude(double value) {
    // Setting the present value must not mark the layout modified. The setters below keep the same
    // rule.
    if (value == m_amplitude) return;
    m_amplitude = value;
    applyAmplitudeOffset();
    propertyChanged();
}

void ScopePanel::setOffset(double value) {
    if (value == m_offset) return;
    m_offset = value;
    applyAmplitudeOffset();
    propertyChanged();
}

// With no channels the ends are 0 and 1, so the span is not empty.
double ScopePanel::minimum() const {
    const std::vector<ScopeChannelInfo>& list = m_scope->channels();
    return list.empty() ? 0.0 : list.front().minimumValue();
}

double ScopePanel::maximum() const {
    const std::vector<ScopeChannelInfo>& list = m_scope->channels();
    return list.empty() ? 1.0 : list.front().maximumValue();
}

void ScopePanel::setChannelEnd(bool upper, double value) {
    std::vector<ScopeChannelInfo> list = m_scope->channels();
    if (list.empty()) return;
    ScopeChannelInfo& first = list.front();
    // Compares as numbers, so an end held as the integer 5 keeps its type when 5.0 is set. A
    // different number replaces it with a real.
    if ((upper ? first.maximumValue() : first.minimumValue()) == value) return;
    (upper ? first.maximum : first.minimum) = vorncom::Var(value);
    // m_paramModel is not told, since the parameters and their order stay the same.
    m_scope->setChannels(list);
    applyAmplitudeOffset();
    propertyChanged();
}

void ScopePanel::setMinimum(double value) { setChannelEnd(false, value); }

void ScopePanel::setMaximum(double value) { setChannelEnd(true, value); }

double ScopePanel::msPerDiv() const { return m_scope->msPerDiv(); }
bool ScopePanel::drawAxes() const { return m_scope->drawAxes(); }
bool ScopePanel::drawLegend() const { return m_scope->drawLegend(); }
int ScopePanel::axisFontSize() const { return m_scope->axisFontSize(); }
ScopeType ScopePanel::scopeType() const { return m_scope->scopeType(); }

void ScopePanel::setDrawAxes(bool on) {
    if (on == m_scope->drawAxes()) return;
    m_scope->setDrawAxes(on);
    propertyChanged();
}

void ScopePanel::setDrawLegend(bool on) {
    if (on == m_scope->drawLegend()) return;
    m_scope->setDrawLegend(on);
    propertyChanged();
}

void ScopePanel::setScopeType(ScopeType type) {
    if (type == m_scope->scopeType()) return;
    m_scope->setScopeType(type);
    propertyChanged();
}

void ScopePanel::setAxisFontSize(int points) {
    if (points == m_scope->axisFontSize()) return;
    m_scope->setAxisFontSize(points);
    propertyChanged();
}

void ScopePanel::setMsPerDiv(double milliseconds) {
    if (milliseconds == m_scope->msPerDiv()) return;
    m_scope->setMsPerDiv(milliseconds);
    propertyChanged();
}

void ScopePanel::propertyChanged() {
    markLayoutModified();
    ScopeConfigDialog* dialog = configDialog();
    if (!dialog) return;
    wxWindow* focus = wxWindow::FindFocus();
    bool inDialog = false;
    // Walks from the focused control up through its parents. If it meets the dialog, the change is
    // taken as made there, and the properties panel has to be refreshed to show it. With the focus
    // elsewhere, or nowhere, only the dialog is updated.
    for (wxWindow* w = focus; w && !inDialog; w = w->GetParent()) inDialog = w == dialog;
    if (inDialog) refreshPropertiesPanelFor(*this);
    dialog->updateFromScope();
}

// ---- AppView ----

void ScopePanel::defineProperties(PropertyModel& model) {
    AppView::defineProperties(model);
    // The model may outlive the panel, so each accessor checks this pointer first. Once the panel
    // is gone the setters do nothing and the getters return a fixed value. The two casts pick the
    // GuardedObject base that comes through gui::wx::Panel.
    GuardedPtr<GuardedObject> alive(static_cast<GuardedObject*>(static_cast<gui::wx::Panel*>(this)));
    model.addProperty(makeFunctionProperty<String, StringPropertyPolicy>(
        "parameter", tr("Channel"), tr("The parameter that will be monitored by the scope."),
        StringPropertyPolicy(PropertyPolicy::SaveNever),
        [this, alive] { return alive ? parameter().key().name : String(); },
        [this, alive](const String& name) {
            if (!alive) return;
            // The trimmed text becomes a key with a name only and is looked up in the session's
            // definition at once. setParameter runs even when no object was found.
            ParameterId id;
            id.setKey(MetaObjectDescription(name.trimmed(), String()));
            resolve(id);
            setParameter(id);
        }));
    model.addProperty(makeFunctionProperty<double, RealPropertyPolicy>(
        "amplitude", tr("Amplitude"), tr("Vertical amplitude (multiplier)"),
        realPolicy(1.0, 0.001, 1000.0, 2, PropertyPolicy::SaveIfChanged),
        [this, alive] { return alive ? m_amplitude : 1.0; },
        [this, alive](const double& v) {
            if (alive) setAmplitude(v);
        }));
    model.addProperty(makeFunctionProperty<double, RealPropertyPolicy>(
        "offset", tr("Offset"), tr("Vertical offset"), realPolicy(0.0, -1.0, 2.0, 2, PropertyPolicy::SaveIfChanged),
        [this, alive] { return alive ? m_offset : 0.0; },
        [this, alive](const double& v) {
            if (alive) setOffset(v);
        }));
    // The range of the ends is channel 0's object's limits; none without one.
    double lower = 0.0;
    double upper = 0.0;
    if (vorncom::Parameter* object = parameter().object()) {
        Session* s = session();
        vorncom::Var low, high;
        object->limits(&low, &high, s ? s->ecu() : nullptr);
        // Both limits are needed, or the range stays 0 to 0. Limits of -40 and 215 give a policy
        // with minimum -40 and range 255. The numbers are fixed when the property is made, which
        // is why a new object calls for redefineProperties.
        if (low.isDefined() && high.isDefined()) {
            lower = low.toDouble();
            upper = high.toDouble();
        }
    }
    // The channel list in "channels" keeps the ends and the parameter.
    model.addProperty(makeFunctionProperty<double, RealPropertyPolicy>(
        "minimum", tr("Minimum"), tr("Minimum value"), realPolicy(0.0, lower, upper, 1, PropertyPolicy::SaveNever),
        [this, alive] { return alive ? minimum() : 0.0; },
        [this, alive](const double& v) {
            if (alive) setMinimum(v);
        }));
    model.addProperty(makeFunctionProperty<double, RealPropertyPolicy>(
        "maximum", tr("Maximum"), tr("Maximum value"), realPolicy(0.0, lower, upper, 1, PropertyPolicy::SaveNever),
        [this, alive] { return alive ? maximum() : 0.0; },
        [this, alive](const double& v) {
            if (alive) setMaximum(v);
        }));
    model.addProperty(makeFunctionProperty<double, RealPropertyPolicy>(
        "time_per_division", tr("Time Per Division (ms)"), tr("Time scaling factor"),
        realPolicy(100.0, 0.001, 2000.0, 1, PropertyPolicy::SaveIfChanged),
        [this, alive] { return alive ? msPerDiv() : 100.0; },
        [this, alive](const double& v) {
            if (alive) setMsPerDiv(v);
        }));
    using YesNo = PropertyPolicyWithDefault<bool, YesNoPolicy>;
    model.addProperty(makeFunctionProperty<bool, YesNo>(
        "draw_axes", tr("Draw Axes"), tr("Draw axes on the scope"), YesNo(true, PropertyPolicy::SaveIfChanged),
        [this, alive] { return alive && drawAxes(); },
        [this, alive](const bool& on) {
            if (alive) setDrawAxes(on);
        }));
    model.addProperty(makeFunctionProperty<bool, YesNo>(
        "draw_legend", tr("Draw Legend"), tr("Draw channels legend"), YesNo(true, PropertyPolicy::SaveIfChanged),
        [this, alive] { return alive && drawLegend(); },
        [this, alive](const bool& on) {
            if (alive) setDrawLegend(on);
        }));
    using FontSize = PropertyPolicyWithDefault<unsigned int, UnsignedIntPolicy>;
    // The getter raises a negative size to 0 before the conversion, as -1 would turn into
    // 4294967295. The setter takes 0 as 1 and 5000 as 400.
    model.addProperty(makeFunctionProperty<unsigned int, FontSize>(
        "axis_font_size", tr("Axis Font Size"), String(), FontSize(10u, PropertyPolicy::SaveIfChanged),
        [this, alive] { return alive ? unsigned(std::max(0, axisFontSize())) : 10u; },
        [this, alive](const unsigned int& points) {
            // Bounded, so that a layout's number cannot ask for a huge font.
            if (alive) setAxisFontSize(int(std::clamp(points, 1u, 400u)));
        }));
    using TypePolicy = PropertyPolicyWithDefault<ScopeType, NamedEnumPolicy<ScopeType>>;
    model.addProperty(makeFunctionProperty<ScopeType, TypePolicy>(
        "scope_type", tr("Scope Type"), tr("Scope type"), TypePolicy(kScopeNormal, PropertyPolicy::SaveIfChanged),
        [this, alive] { return alive ? scopeType() : kScopeNormal; },
        [this, alive](const ScopeType& type) {
            // A layout may hold a number that is no known type; whatever is not
            // kScopeScrollFromRight becomes kScopeNormal.
            if (alive) setScopeType(type == kScopeScrollFromRight ? kScopeScrollFromRight : kScopeNormal);
        }));
}

void ScopePanel::serialize(Archive& ar) {
    AppView::serialize(ar);
    // An archive without structure has no place for child elements, so it carries only what the
    // base class writes.
    if (!ar.isStructured()) return;
    if (!ar.isLoading()) {
        ArchiveElement element(ar, L"channels");
        if (!element) return;
        // Each channel is copied because the archive functions serve both directions and take
        // references they could write to.
        for (ScopeChannelInfo c : m_scope->channels()) {
            ArchiveElement channel(ar, L"channel");
            if (!channel) continue;
            String param = c.parameter.key().name;
            // The name is written beside the full id. The loading branch reads it only when the
            // channel has no "id" element.
            archiveStringAttribute(ar, L"param", param);
            if (ArchiveElement id(ar, L"id"); id) c.parameter.serialize(ar);
            archiveVar(ar, L"min", c.minimum);
            archiveVar(ar, L"max", c.maximum);
            archiveDoubleAttribute(ar, L"percent_mul", c.percentHeight);
            archiveDoubleAttribute(ar, L"percent_offset", c.percentOffset);
            archiveBoolAttribute(ar, L"draw_axis", c.drawAxis);
            archiveIntAttribute(ar, L"axis_column", c.axisColumn);
            if (ArchiveElement colour(ar, L"colour"); colour) c.colour.serialize(ar);
        }
        return;
    }
    // A layout without the element keeps the present channels, while an empty element leads to an
    // empty list.
    if (!ar.hasChild(L"channels")) return;
    std::vector<ScopeChannelInfo> list;
    {
        ArchiveElement element(ar, L"channels");
        ArchiveElementIterator it(ar, String(L"channel"));
        // A layout's list is bounded, so that a damaged one cannot ask for
        // endless channels.
        while (it.next() && list.size() < 256) {
            ScopeChannelInfo c;
            archiveVar(ar, L"min", c.minimum);
            archiveVar(ar, L"max", c.maximum);
            archiveDoubleAttribute(ar, L"percent_mul", c.percentHeight);
            archiveDoubleAttribute(ar, L"percent_offset", c.percentOffset);
            archiveBoolAttribute(ar, L"draw_axis", c.drawAxis);
            archiveIntAttribute(ar, L"axis_column", c.axisColumn);
            if (ar.hasChild(L"colour")) {
                ArchiveElement colour(ar, L"colour");
                // Reads into a copy, so a colour that fails to load leaves the channel's default
                // instead of a half-read value.
                SmartColour read = c.colour;
                if (read.serialize(ar)) c.colour = read;
            }
            if (ar.hasChild(L"id")) {
                ArchiveElement id(ar, L"id");
                c.parameter.serialize(ar);
            } else {
                // Older layouts named the parameter only.
                String param;
                archiveStringAttribute(ar, L"param", param);
                c.parameter.setKey(MetaObjectDescription(param, String()));
            }
            // Resolved before replaceChannels, which hands the ids to the model and compares
            // channel 0's object. If no session is set yet, rebindChannels looks the keys up again
            // when setSession runs.
            resolve(c.parameter);
            list.push_back(c);
        }
    }
    // Not setChannels, because reading a layout must not mark it as modified.
    replaceChannels(list);
}

void ScopePanel::setSession(Session* session) {
    // The base class comes first because resolve() asks session() for the ECU. The old ECU's
    // signal is then dropped, so that its resets no longer reach this view; with a null session no
    // new connection is made.
    AppView::setSession(session);
    m_definitionConnection.disconnect();
    if (vorncom::Ecu* ecu = session ? session->ecu() : nullptr)
        m_definitionConnection = ecu->definitionReset.connect(
            [this] { rebindChannels(); }, static_cast<GuardedObject*>(static_cast<gui::wx::Panel*>(this)));
    // The model needs the session before rebindChannels, which may hand it new ids.
    m_paramModel.setSession(session);
    rebindChannels();
    // A hidden scope is not watched; Show turns the watch on when the view appears.
    m_paramModel.setLiveWatch(IsShown());
}

void ScopePanel::rebindChannels() {
    // The channels find their objects again by their keys, in the session's
    // definition now: none keeps an object of a definition that went.
    std::vector<ScopeChannelInfo> list = m_scope->channels();
    bool changed = false;
    for (ScopeChannelInfo& c : list) {
        if (c.parameter.key().name.IsEmpty()) continue;
        vorncom::Parameter* before = c.object();
        // Kept apart from the test below, whose short circuit would otherwise skip the remaining
        // channels after the first change.
        resolve(c.parameter);
        changed = changed || c.object() != before;
    }
    // When each object stayed the same, the list is not set again and the model keeps its
    // channels.
    if (changed) replaceChannels(list);
}

// An unresolved channel still shows the name from its key, so a layout opened without an ECU stays
// readable. A parameter named "RPM" gives "RPM : Scope" before translation.
String ScopePanel::defaultTitle() {
    const ParameterId id = parameter();
    const String name = id.object() ? id.object()->name() : id.key().name;
    return name.IsEmpty() ? tr("Scope") : tr("%1 : Scope").arg(name);
}

gui::wx::Icon ScopePanel::icon() const { return gui::wx::findThemedPng(String("scope.png")); }

vorncom::MetaObject* ScopePanel::currentObject() { return parameter().object(); }

void ScopePanel::refresh() {
    AppView::refresh();
    applyAmplitudeOffset();
}

// Live values are followed only while the view is shown. Samples put by a script do not depend on
// this.
bool ScopePanel::Show(bool show) {
    m_paramModel.setLiveWatch(show);
    return AppViewPanel::Show(show);
}

// Channels without an object are left out. A parameter used by two channels is listed twice.
void ScopePanel::collectLoggingObjects(std::vector<vorncom::MetaObject*>& out) {
    for (const ScopeChannelInfo& channel : m_scope->channels())
        if (vorncom::Parameter* object = channel.parameter.object()) out.push_back(object);
}

void ScopePanel::configure() {
    // An existing dialog is used again, so there is one for each scope; it is just placed anew and
    // raised.
    ScopeConfigDialog* dialog = configDialog();
    if (!dialog) {
        dialog = new ScopeConfigDialog(this, this);
        m_dialog = dialog;
    }
    // Placed before it is shown, so that a new dialog does not appear elsewhere and then jump.
    placeBeside(dialog, GetScreenRect());
    dialog->Show();
    dialog->Raise();
}

void ScopePanel::addContextMenuItems(gui::wx::MenuPopup& menu, MenuStyle style, wxContextMenuEvent* event) {
    GuardedPtr<GuardedObject> alive(static_cast<GuardedObject*>(static_cast<gui::wx::Panel*>(this)));
    menu.append(tr("Configure Scope...") + viewConfigureShortcutSuffix(), tr("Configure the scope channels."),
                gui::wx::findThemedPng("settings.png"),
                [this, alive] {
                    if (alive) configure();
                });
    addCopyMenu(menu, *this);
    menu.appendSeparator();
    AppViewPanel::addContextMenuItems(menu, style, event);
}

void ScopePanel::dockedWindowChanged(DockedWindow* dockedWindow, DockedWindowInfo* info) {
    AppViewPanel::dockedWindowChanged(dockedWindow, info);
    // The base class has to hear of the change even without an info, but then there is no caption
    // to add a button to.
    if (!info) return;
    // Made once and kept, so later calls add the same button. The caption's list holds a reference
    // too and may keep the button longer than the panel lives, hence the guarded pointer in its
    // action.
    if (!m_configButton) {
        GuardedPtr<GuardedObject> alive(static_cast<GuardedObject*>(static_cast<gui::wx::Panel*>(this)));
        m_configButton = RCPtr<DockButton>(new DockButton(gui::wx::findThemedPng("dock_config.png"), [this, alive] {
            if (alive) configure();
        }));
        m_configButton->setToolTip(tr("Configure..."));
    }
    info->captionButtons.push_back(m_configButton);
}

}  // namespace vorn
