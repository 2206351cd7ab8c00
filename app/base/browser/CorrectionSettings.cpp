/*
 * Holds the options for applying logged corrections to a map and announces their changes. Setters
 * pass through store, which ignores equal values, and notify, which counts the change, refreshes
 * the property model if there is one and fires the changed signal. Resetting writes the fields
 * directly and announces the result once. The property model is built on first use from the same
 * getters and setters, and serialization runs through it.
 */
#include "app/base/browser/CorrectionSettings.h"

#include "ecu/definition/MetaObject.h"
#include "framework/core/Archive.h"
#include "framework/core/FromString.h"
#include "framework/core/Property2.h"
#include "framework/core/PropertyPolicy.h"

#include <functional>

namespace {

// Lets a property read and write one setting through member function pointers, so edits in the
// property model take the same path as direct setter calls.
template <class T>
struct SettingsAccessor {
    using ValueType = T;
    // Guarded because the properties are reference counted and may be held longer than the
    // settings.
    vorn::GuardedPtr<CorrectionSettings> settings;
    T (CorrectionSettings::*getter)() const;
    void (CorrectionSettings::*setter)(T);
    T get() const {
        CorrectionSettings* s = settings.get();
        // There is no sensible value to return once the settings are gone, so a read throws,
        // whereas a write in the same state is silently dropped.
        if (!s) throw vorn::ObjectExpiredException();
        return (s->*getter)();
    }
    void set(const T& value) const {
        if (CorrectionSettings* s = settings.get()) (s->*setter)(value);
    }
};

// Getter and setter must agree on T exactly, since both are deduced against the same parameter.
// The save mode is set before the policy is handed to the property.
template <class T, class Policy>
vorn::RCPtr<vorn::Property> settingProperty(CorrectionSettings* owner, const wchar_t* key, const wchar_t* label,
                                            const wchar_t* help, T (CorrectionSettings::*getter)() const,
                                            void (CorrectionSettings::*setter)(T)) {
    Policy policy;
    policy.saveMode = vorn::PropertyPolicy::SaveAlways;
    return vorn::RCPtr<vorn::Property>(new vorn::Property2<SettingsAccessor<T>, Policy>(
        vorn::makePropertyDescription(vorn::String(key), vorn::String(label), vorn::String(help)), policy,
        SettingsAccessor<T>{vorn::GuardedPtr<CorrectionSettings>(owner), getter, setter}));
}

bool startsWith(const vorn::String& text, const wchar_t* prefix) { return text.StartsWith(vorn::String(prefix)); }

}  // namespace

CorrectionSettings::CorrectionSettings() = default;
CorrectionSettings::~CorrectionSettings() = default;

// Leaving early on an equal value means a listener that writes the same value back does not start
// another round of notifications.
template <class T>
void CorrectionSettings::store(T& field, const T& value) {
    if (field == value) return;
    field = value;
    notify();
}

// Enabled states are updated first, so listeners to the later notifications find them current. All
// properties are reported, as one setting can affect another's enabled state. m_properties stays
// null until propertyModel is first called.
void CorrectionSettings::notify() {
    if (m_batching) return;
    ++m_changeCount;
    if (m_properties) {
        m_properties->updateEnabled();
        m_properties->notifyAllChanged();
    }
    changed();
}

void CorrectionSettings::setPreview(bool on) { store(m_preview, on); }
void CorrectionSettings::setSelectedOnly(bool on) { store(m_selectedOnly, on); }
void CorrectionSettings::setInterpolateMissing(bool on) { store(m_interpolateMissing, on); }
void CorrectionSettings::setResetAppliedSites(bool on) { store(m_resetAppliedSites, on); }
void CorrectionSettings::setErrorAsPercent(bool on) {
    // While the option is disabled the call is ignored and the old value kept, so a caller
    // changing both must enable it first.
    if (m_errorAsPercentEnabled) store(m_errorAsPercent, on);
}
// Changes only whether the option can be edited; the stored errorAsPercent value is left alone.
void CorrectionSettings::setErrorAsPercentEnabled(bool on) { store(m_errorAsPercentEnabled, on); }
void CorrectionSettings::setMultiplier(double value) { store(m_multiplier, value); }
void CorrectionSettings::setAdjustByPercent(bool on) { store(m_adjustByPercent, on); }
void CorrectionSettings::setWeightLimit(double value) { store(m_weightLimit, value); }

void CorrectionSettings::resetDefaults(const vorncom::MetaObject* object) {
    m_batching = true;
    m_preview = true;
    m_selectedOnly = true;
    m_interpolateMissing = true;
    m_resetAppliedSites = true;
    m_errorAsPercent = true;
    m_errorAsPercentEnabled = true;
    m_multiplier = -1.0;
    m_adjustByPercent = true;
    m_weightLimit = 0.0;
    vorncom::MetaObject* self = const_cast<vorncom::MetaObject*>(object);
    // Compares raw addresses, so the object must itself be the log map; a conversion that leads to
    // another object does not count.
    if (self && self->asLogMap() && static_cast<void*>(self->asLogMap()) == static_cast<void*>(self)) {
        const vorn::String name = object->name();
        if (startsWith(name, L"Oxygen Feedback")) {
            m_errorAsPercent = false;
            m_errorAsPercentEnabled = false;
            m_multiplier = -0.01;
        } else if (startsWith(name, L"Lambda")) {
            m_multiplier = -1.0;
        }
        // A missing or unparsable attribute leaves the field at its earlier default. ToCDouble
        // reads the C locale, so the decimal point is a dot whatever the user's language settings.
        auto number = [&](const wchar_t* key, double& field) {
            const vorn::String key2(key);
            if (!object->hasAttribute(key2)) return;
            double value = 0.0;
            if (object->getAttribute(key2).ToCDouble(&value)) field = value;
        };
        // As with numbers, text that toBool does not recognise leaves the field unchanged.
        auto flag = [&](const wchar_t* key, bool& field) {
            const vorn::String key2(key);
            if (!object->hasAttribute(key2)) return;
            bool ok = false;
            const bool value = vorn::toBool(object->getAttribute(key2), &ok);
            if (ok) field = value;
        };
        // Attributes are applied last so that they win over the name. They write to the fields
        // directly, so error_as_percentage takes effect even where editing it is disabled, which
        // the setter would refuse.
        number(L"correction_mul", m_multiplier);
        flag(L"error_as_percentage", m_errorAsPercent);
        flag(L"enable_error_as_percentage", m_errorAsPercentEnabled);
        flag(L"adjust_by_percentage", m_adjustByPercent);
    }
    // Must be cleared before notify, which returns at once while it is set. The notification
    // follows even if every value came out as it was.
    m_batching = false;
    notify();
}

vorn::PropertyModel& CorrectionSettings::propertyModel() {
    // Later calls return the same model, so references to it stay valid while the settings hold
    // it.
    if (m_properties) return *m_properties;
    m_properties = vorn::RefCountedGuardedPtr<vorn::PropertyModel>(new vorn::PropertyModel());
    vorn::PropertyModel& model = *m_properties;
    using Bool = vorn::BoolPropertyPolicy;
    using Real = vorn::RealPropertyPolicy;
    vorn::PropertyCategory* sites = model.findOrAddCategory(vorn::String(L"sites"), vorn::String(L"Sites"));
    model.addProperty(settingProperty<bool, Bool>(this, L"preview", L"Preview", L"Preview the changes",
                                                  &CorrectionSettings::preview, &CorrectionSettings::setPreview),
                      sites);
    model.addProperty(settingProperty<bool, Bool>(this, L"selected_only", L"Selected Sites Only",
                                                  L"Apply to the selected sites only", &CorrectionSettings::selectedOnly,
                                                  &CorrectionSettings::setSelectedOnly),
                      sites);
    model.addProperty(settingProperty<bool, Bool>(this, L"interpolate_missing", L"Interpolate Missing Sites",
                                                  L"Interpolate missing values in the log map",
                                                  &CorrectionSettings::interpolateMissing,
                                                  &CorrectionSettings::setInterpolateMissing),
                      sites);
    model.addProperty(settingProperty<bool, Bool>(this, L"reset_applied_sites", L"Reset Applied Sites",
                                                  L"Reset the logged reading for sites that were applied",
                                                  &CorrectionSettings::resetAppliedSites,
                                                  &CorrectionSettings::setResetAppliedSites),
                      sites);
    model.addProperty(settingProperty<double, Real>(
                          this, L"weight_limit", L"Weight >",
                          L"Apply only where logged weight (fractional number of readings) is greater than this value.",
                          &CorrectionSettings::weightLimit, &CorrectionSettings::setWeightLimit),
                      sites);
    vorn::PropertyCategory* correction =
        model.findOrAddCategory(vorn::String(L"correction"), vorn::String(L"Correction"));
    vorn::Property* percent = model.addProperty(
        settingProperty<bool, Bool>(this, L"error_as_percent", L"Error as Percentage",
                                    L"If checked, the error is a percentage difference from the target.",
                                    &CorrectionSettings::errorAsPercent, &CorrectionSettings::setErrorAsPercent),
        correction);
    vorn::GuardedPtr<CorrectionSettings> alive(this);
    // Captures a guarded pointer instead of this, because the model can be kept alive by others;
    // with the settings gone the property counts as disabled.
    percent->enabledPredicate = [alive] { return alive && alive->errorAsPercentEnabled(); };
    model.addProperty(settingProperty<double, Real>(
                          this, L"multiplier", L"Multiplier",
                          L"Multiplier applied to target error, used to adjust percentage of base map.\n\n"
                          L"Negative multipliers should be used where there is inverted feedback (e.g. for Lambda "
                          L"corrections).",
                          &CorrectionSettings::multiplier, &CorrectionSettings::setMultiplier),
                      correction);
    model.addProperty(settingProperty<bool, Bool>(
                          this, L"adjust_by_percent", L"Adjust by Percentage",
                          L"If specified, adjusts the base map by percentage change, else absolute",
                          &CorrectionSettings::adjustByPercent, &CorrectionSettings::setAdjustByPercent),
                      correction);
    // Evaluates the predicate once now, so the percentage option has the right state before the
    // first change notification.
    model.updateEnabled();
    return model;
}

// Builds the model if it does not exist yet. Only settings with a property take part;
// errorAsPercentEnabled has none.
void CorrectionSettings::serialize(vorn::Archive& archive) { propertyModel().serialize(archive); }
