/*
 * Implements three sequence steps that write an object's value, copy it into a sequence variable,
 * or wait until it changes or meets one or two comparisons. A shared base stores the object as a
 * model id plus a reference and resolves it anew for each use, so a step can outlive the object it
 * names. Reads and writes go through the ECU of the environment's session. Set and get finish
 * inside run, while wait stays Running and is driven by the ECU's change signals and an optional
 * timer until it passes, fails or is canceled. Leaving Running tears down whatever the wait had
 * connected.
 */
#include "app/base/sequencer/SeqObjectItems.h"

#include "app/base/browser/ObjectModelSession.h"
#include "app/base/core/ClassRegistries.h"
#include "app/base/sequencer/SeqProperties.h"
#include "app/base/sequencer/SequencerEnv.h"
#include "app/base/sequencer/SequencerModel.h"
#include "app/base/tables/EcuObjectWatch.h"

#include "ecu/definition/DataListeners.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Archive.h"
#include "framework/core/FunctionProperty.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/Translator.h"
#include "framework/core/Variant.h"
#include "framework/services/threads/Timer.h"

#include <string>
#include <typeinfo>

namespace vorn {

namespace {

// Registers a kind under both its C++ type and its persistent name. The creation context is cast
// to the sequencer model; a context of another type yields null, and the step is then built
// without a model.
template <class T>
void registerObjectKind(const char* name) {
    SeqItemFactory::instance().registerClass(typeid(T), String(name), [](CreationContext* context) -> SeqItem* {
        return new T(dynamic_cast<SequencerModel*>(context));
    });
}

// These names identify the kinds in sequence files, so changing one makes steps saved under the
// old name unreadable.
void registerObjectValueSteps() {
    registerObjectKind<SeqItemSetObjectValue>("SeqItemSetObjectValue");
    registerObjectKind<SeqItemGetObjectValue>("SeqItemGetObjectValue");
    registerObjectKind<SeqItemWaitObjectValue>("SeqItemWaitObjectValue");
}

PropertyCategory* objectParameters(PropertyModel& model) { return model.findOrAddCategory(String("params"), tr("Parameters")); }

// The text as UTF-16 code units, so texts order as they do in UTF-16.
std::u16string utf16Units(const String& text) {
    // Code points above 0xFFFF become a surrogate pair: U+1F600 leaves 0xF600 after the
    // subtraction, which gives 0xD83D and 0xDE00. It therefore sorts before U+FF5E, although its
    // code point is larger.
    std::u16string out;
    for (const wxUniChar c : text) {
        const auto code = static_cast<uint32_t>(c.GetValue());
        if (code > 0xFFFF) {
            const uint32_t v = code - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
    }
    return out;
}

// Every read and write in these steps passes this same empty index.
const vorncom::SiteIndex& objectSite() { return vorncom::SiteIndex::empty(); }

}  // namespace

CALVIX_REGISTER(registerObjectValueSteps())

template <>
EnumTable<SeqObjectValueType>& EnumRegistry<SeqObjectValueType>::instance() {
    // Built on the first call and shared afterwards; the initialization of a function-local static
    // runs once.
    static EnumTable<SeqObjectValueType> table = [] {
        EnumTable<SeqObjectValueType> made;
        made.add(SeqObjectValueType::String, "String");
        made.add(SeqObjectValueType::Raw, "Raw");
        made.add(SeqObjectValueType::Real, "Real");
        made.setDefault(SeqObjectValueType::String);
        return made;
    }();
    return table;
}

// And is the default, so two chosen comparisons must both hold unless the user picks otherwise.
// None makes a wait ignore its second comparison when the first is set.
template <>
EnumTable<SeqValueCheckOperator>& EnumRegistry<SeqValueCheckOperator>::instance() {
    static EnumTable<SeqValueCheckOperator> table = [] {
        EnumTable<SeqValueCheckOperator> made;
        made.add(SeqValueCheckOperator::None, "None");
        made.add(SeqValueCheckOperator::And, "And");
        made.add(SeqValueCheckOperator::Or, "Or");
        made.setDefault(SeqValueCheckOperator::And);
        return made;
    }();
    return table;
}

// Orders by code unit, not by number or locale: "10" is less than "9" because '1' comes before
// '9'. Case counts too, so "on" and "ON" differ. Method None matches nothing.
bool compareTexts(SeqValueCheckMethod method, const String& current, const String& expected) {
    const int order = utf16Units(current).compare(utf16Units(expected));
    switch (method) {
        case SeqValueCheckMethod::EqualTo: return order == 0;
        case SeqValueCheckMethod::NotEqualTo: return order != 0;
        case SeqValueCheckMethod::GreaterThan: return order > 0;
        case SeqValueCheckMethod::LessThan: return order < 0;
        case SeqValueCheckMethod::GreaterOrEqual: return order >= 0;
        case SeqValueCheckMethod::LessOrEqual: return order <= 0;
        case SeqValueCheckMethod::None: break;
    }
    return false;
}

// Uses just the ==, < and > of the variant type, building the inclusive methods from two of them.
// As with texts, None yields false, so callers must handle an unset comparison themselves.
bool compareVars(SeqValueCheckMethod method, const vorncom::Var& a, const vorncom::Var& b) {
    switch (method) {
        case SeqValueCheckMethod::EqualTo: return a == b;
        case SeqValueCheckMethod::NotEqualTo: return !(a == b);
        case SeqValueCheckMethod::GreaterThan: return a > b;
        case SeqValueCheckMethod::LessThan: return a < b;
        case SeqValueCheckMethod::GreaterOrEqual: return a == b || a > b;
        case SeqValueCheckMethod::LessOrEqual: return a == b || a < b;
        case SeqValueCheckMethod::None: break;
    }
    return false;
}

// Used for the step's description only. The symbols are not translated, and None gives an empty
// text.
String checkMethodSymbol(SeqValueCheckMethod method) {
    switch (method) {
        case SeqValueCheckMethod::EqualTo: return String("==");
        case SeqValueCheckMethod::NotEqualTo: return String("<>");
        case SeqValueCheckMethod::GreaterThan: return String(">");
        case SeqValueCheckMethod::LessThan: return String("<");
        case SeqValueCheckMethod::GreaterOrEqual: return String(">=");
        case SeqValueCheckMethod::LessOrEqual: return String("<=");
        case SeqValueCheckMethod::None: break;
    }
    return String();
}

String checkOperatorWord(SeqValueCheckOperator op) {
    switch (op) {
        case SeqValueCheckOperator::And: return String("AND");
        case SeqValueCheckOperator::Or: return String("OR");
        case SeqValueCheckOperator::None: break;
    }
    return String();
}

// Floating types are converted first, then integers by their signedness, so that a signed -1 stays
// -1 and does not turn into a huge unsigned number. A double holds integers exactly up to 2^53;
// larger 64-bit values may be rounded.
double objectValueNumber(const vorncom::Var& value) {
    if (value.type() == vorncom::kTypeDouble || value.type() == vorncom::kTypeFloat) return value.toDouble();
    if (value.isSigned()) return static_cast<double>(value.signedPayload());
    return static_cast<double>(value.payload());
}

// ---- the shared part ----------------------------------------------------------------------------------------

void SeqObjectValueItem::archive(Archive& archive) {
    // The default description is derived from the step's own fields, so it is rebuilt after the
    // base has loaded and not when writing.
    SeqItem::archive(archive);
    if (archive.isLoading()) updateDescription();
}

// Ends the step at once through fail, with the cancellation as its message. A kind that holds a
// timer or connections has to release them in its own override.
void SeqObjectValueItem::cancel() { fail(tr("Canceled.")); }

ModelIdMetaObject SeqObjectValueItem::objectReference() const {
    // A step with no object chosen returns early, without collecting the model lists. Otherwise
    // the lookup runs on every call, and the resulting object may still be null.
    if (m_modelId.IsEmpty() && m_ref.isEmpty()) return ModelIdMetaObject();
    return MultiMetaObjectPropertyPolicy(objectModels()).resolve(m_modelId, m_ref);
}

void SeqObjectValueItem::setObjectReference(const ModelIdMetaObject& reference) {
    m_modelId = reference.modelId;
    // A live object takes precedence: the stored reference is rebuilt from it. Without one the
    // given reference is kept, so a choice that cannot be resolved now is not lost and may resolve
    // later.
    m_ref = reference.object ? MetaObjectRef::fromObject(reference.object) : reference.ref;
    // The description is refreshed before the notification, so listeners that read it see the new
    // object's name.
    updateDescription();
    notifyChanged();
}

// Null when nothing is chosen or the reference does not resolve. Callers check the result each
// time and do not keep it between events.
vorncom::MetaObject* SeqObjectValueItem::object() const { return objectReference().object; }

// The fallback stands in for an unresolved object in descriptions: "<>" for set and get, "?" for
// wait.
String SeqObjectValueItem::objectName(const String& fallback) const {
    vorncom::MetaObject* found = object();
    return found ? found->name() : fallback;
}

void SeqObjectValueItem::addObjectProperty(PropertyModel& model, const String& help) {
    // The getter and setter capture this, so the property model must not call them after the step
    // is gone. Setting goes through setObjectReference, which also updates the description and
    // notifies.
    model.addProperty(makeObjectProperty("meta_object", tr("Object"), help,
                                         MultiMetaObjectPropertyPolicy(objectModels(), true),
                                         [this] { return objectReference(); },
                                         [this](const ModelIdMetaObject& v) { setObjectReference(v); }),
                      objectParameters(model));
}

// Null as soon as the environment, its session or the session's ECU is absent. The value readers
// pass that null on, whereas the wait step refuses to run without an ECU.
vorncom::Ecu* SeqObjectValueItem::sessionEcu() const {
    SequencerEnv* env = this->env();
    ObjectModelSession* session = env ? env->session() : nullptr;
    return session ? session->ecu() : nullptr;
}

// Through the session's ECU object: the definition's objects read the
// calibration it holds.
String SeqObjectValueItem::objectText(vorncom::MetaObject& object) const {
    String text;
    object.getText(text, objectSite(), nullptr, sessionEcu());
    return text;
}

// Gives the value as stored, before conversion to its real value. The wait for a change also
// relies on it, whatever value type is selected.
vorncom::Var SeqObjectValueItem::objectRaw(vorncom::MetaObject& object) const {
    return object.getRaw(objectSite(), nullptr, sessionEcu());
}

vorncom::Var SeqObjectValueItem::objectReal(vorncom::MetaObject& object) const {
    vorncom::Var value;
    object.getReal(value, objectSite(), nullptr, sessionEcu());
    return value;
}

// ---- set ------------------------------------------------------------------------------------------------------

SeqItemSetObjectValue::SeqItemSetObjectValue(SequencerModel* model) : SeqObjectValueItem(model) {
    // A generic text that stands until updateDescription first runs, on loading or when an object
    // is set.
    setDefaultDescription(tr("Set Object Value"));
}

void SeqItemSetObjectValue::updateDescription() {
    // With object Idle and value 800 this reads "Set Idle = 800". The value appears as typed, with
    // its macros not yet expanded.
    setDefaultDescription(tr("Set %0 = %1").arg(objectName(String("<>"))).arg(m_value));
}

void SeqItemSetObjectValue::defineProperties(PropertyModel& model) {
    SeqItem::defineProperties(model);
    addObjectProperty(model, tr("Object whose value is to be set."));
    model.addProperty(makeSeqTextProperty("object_value", tr("Value"),
                                          tr("Value to set.\nThis field is subject to macro replacement."),
                                          PropertyPolicy::SaveIfChanged, [this] { return m_value; },
                                          [this](const String& t) { setValueText(t); }),
                      objectParameters(model));
}

void SeqItemSetObjectValue::run() {
    bool ok = true;
    // The typed text is the fallback when there is no environment to expand macros. With one,
    // expansion happens at each run, so a repeated step picks up current variable values.
    String text = m_value;
    if (SequencerEnv* env = this->env()) {
        try {
            text = env->expandMacros(m_value, &ok);
        } catch (const std::exception&) {
            // An exception and a cleared ok flag are treated alike: both end the step with the
            // same message, before the object is touched.
            ok = false;
        }
    }
    if (!ok) {
        fail(tr("Macro processing failed."));
        return;
    }
    vorncom::MetaObject* target = object();
    if (!target) {
        fail(tr("No object selected"));
        return;
    }
    // The setter's result alone decides between pass and fail. The failure message carries the
    // expanded text, which shows what the macros produced.
    if (target->setText(text, objectSite(), vorncom::MetaObject::kSetterMode, sessionEcu()))
        pass();
    else
        fail(tr("Failed to set object value to: %0").arg(text));
}

// ---- get ------------------------------------------------------------------------------------------------------

SeqItemGetObjectValue::SeqItemGetObjectValue(SequencerModel* model) : SeqObjectValueItem(model) {
    setDefaultDescription(tr("Get Object Value"));
}

void SeqItemGetObjectValue::updateDescription() {
    // The variable comes first, as in an assignment: output variable x and object Idle give "Get x
    // = Idle".
    setDefaultDescription(tr("Get %0 = %1").arg(m_outputVariable).arg(objectName(String("<>"))));
}

void SeqItemGetObjectValue::defineProperties(PropertyModel& model) {
    SeqItem::defineProperties(model);
    addObjectProperty(model, String());
    model.addProperty(makeSeqTextProperty("output_var", tr("Output Variable"), tr("Variable to set."),
                                          PropertyPolicy::SaveIfChanged, [this] { return m_outputVariable; },
                                          [this](const String& t) { setOutputVariable(t); }),
                      objectParameters(model));
    model.addProperty(makeFunctionProperty<SeqObjectValueType>(
                          "output_type", tr("Output Type"), tr("Type of output."),
                          EnumPolicy<SeqObjectValueType>(PropertyPolicy::SaveAlways), [this] { return m_outputType; },
                          [this](const SeqObjectValueType& t) { setOutputType(t); }),
                      objectParameters(model));
}

void SeqItemGetObjectValue::run() {
    vorncom::MetaObject* source = object();
    // Both checks come before the value is read, and each failure returns, so the step reports one
    // outcome and leaves the variable untouched.
    if (!source) {
        fail(tr("No object selected."));
        return;
    }
    if (m_outputVariable.empty()) {
        fail(tr("No output variable name specified."));
        return;
    }
    Variant value;
    switch (m_outputType) {
        case SeqObjectValueType::String: value = Variant(objectText(*source)); break;
        // Raw and Real both arrive in the variable as a double, so a raw integer 5 is stored as
        // 5.0. Only String keeps the object's formatted text.
        case SeqObjectValueType::Raw: value = Variant(objectValueNumber(objectRaw(*source))); break;
        case SeqObjectValueType::Real: value = Variant(objectValueNumber(objectReal(*source))); break;
        // Returns from the method, not just the switch, so an unknown type neither sets the
        // variable nor reaches pass.
        default: fail(tr("Unhandled type (internal error).")); return;
    }
    if (SequencerEnv* env = this->env()) env->setVariable(m_outputVariable, value);
    pass();
}

// ---- wait -----------------------------------------------------------------------------------------------------

SeqItemWaitObjectValue::SeqItemWaitObjectValue(SequencerModel* model) : SeqObjectValueItem(model) {
    setDefaultDescription(tr("Wait for Object Value"));
}

// The timer and change signals call back into this object, so they are disconnected before its
// members go away.
SeqItemWaitObjectValue::~SeqItemWaitObjectValue() { stopListening(); }

// True if the second comparison takes part. On its own it needs no operator; beside a first one it
// needs And or Or. With "== 5", operator None and "< 9", the second is ignored, and run then
// accepts an empty second value.
bool SeqItemWaitObjectValue::usesSecondComparison() const {
    return m_compare2 != SeqValueCheckMethod::None &&
           (m_compare1 == SeqValueCheckMethod::None || m_operator != SeqValueCheckOperator::None);
}

void SeqItemWaitObjectValue::updateDescription() {
    const String name = objectName(String("?"));
    const bool second = usesSecondComparison();
    // With neither comparison set, the step waits for a change from the value found at the start
    // of the run.
    if (m_compare1 == SeqValueCheckMethod::None && m_compare2 == SeqValueCheckMethod::None) {
        setDefaultDescription(tr("Wait for %0 to change").arg(name));
        return;
    }
    const String term("(\"%0\" %1 %2)");
    String text = tr("Wait for ");
    // Object Rpm with > 800, And, < 3000 gives: Wait for ("Rpm" > 800) AND ("Rpm" < 3000). If only
    // the second comparison is set, its term stands alone without an operator word.
    if (m_compare1 != SeqValueCheckMethod::None) {
        text += term.arg(name).arg(checkMethodSymbol(m_compare1)).arg(m_value1);
        if (second) text += String(" %0 ").arg(checkOperatorWord(m_operator));
    }
    if (second) text += term.arg(name).arg(checkMethodSymbol(m_compare2)).arg(m_value2);
    setDefaultDescription(text);
}

void SeqItemWaitObjectValue::defineProperties(PropertyModel& model) {
    SeqItem::defineProperties(model);
    addObjectProperty(model, String());
    PropertyCategory* params = objectParameters(model);
    const String checkHelp = tr("Opereator for checking expected value.");
    const String valueHelp = tr("Value to check against.  This field is subject to macro replacement.  May also "
                                "have a type specifier.");
    // The two helpers build the property pairs for both comparisons from member pointers. The
    // stored callbacks copy those pointers, since the helpers' parameters are gone by the time a
    // property is read or written.
    const auto method = [&](const char* key, const String& label, SeqValueCheckMethod SeqItemWaitObjectValue::*field,
                            void (SeqItemWaitObjectValue::*setter)(SeqValueCheckMethod)) {
        model.addProperty(makeFunctionProperty<SeqValueCheckMethod>(
                              key, label, checkHelp, EnumPolicy<SeqValueCheckMethod>(PropertyPolicy::SaveAlways),
                              [this, field] { return this->*field; },
                              [this, setter](const SeqValueCheckMethod& m) { (this->*setter)(m); }),
                          params);
    };
    const auto value = [&](const char* key, const String& label, String SeqItemWaitObjectValue::*field,
                           void (SeqItemWaitObjectValue::*setter)(const String&)) {
        model.addProperty(makeSeqTextProperty(key, label, valueHelp, PropertyPolicy::SaveAlways,
                                              [this, field] { return this->*field; },
                                              [this, setter](const String& t) { (this->*setter)(t); }),
                          params);
    };
    method("compare1", tr("Comparison 1"), &SeqItemWaitObjectValue::m_compare1,
           &SeqItemWaitObjectValue::setComparison1);
    value("value1", tr("Value 1"), &SeqItemWaitObjectValue::m_value1, &SeqItemWaitObjectValue::setValue1);
    model.addProperty(makeFunctionProperty<SeqValueCheckOperator>(
                          "operator", tr("Operator"), tr("Logical operator for combining results of comparsions."),
                          EnumPolicy<SeqValueCheckOperator>(PropertyPolicy::SaveAlways), [this] { return m_operator; },
                          [this](const SeqValueCheckOperator& op) { setLogicOperator(op); }),
                      params);
    method("compare2", tr("Comparison 2"), &SeqItemWaitObjectValue::m_compare2,
           &SeqItemWaitObjectValue::setComparison2);
    value("value2", tr("Value 2"), &SeqItemWaitObjectValue::m_value2, &SeqItemWaitObjectValue::setValue2);
    model.addProperty(makeFunctionProperty<SeqObjectValueType>(
                          "value_type", tr("Value Type"), tr("Type of output."),
                          EnumPolicy<SeqObjectValueType>(PropertyPolicy::SaveAlways), [this] { return m_valueType; },
                          [this](const SeqObjectValueType& t) { setValueType(t); }),
                      params);
    model.addProperty(makeFunctionProperty<unsigned int>(
                          "timeout_ms", tr("Timeout [ms]"),
                          tr("Timout of the wait operation, in milliseconds.  A value of 0 will wait forever or until "
                             "the sequence is canceled."),
                          UnsignedIntPolicy(PropertyPolicy::SaveAlways), [this] { return m_timeoutMs; },
                          [this](const unsigned int& ms) { setTimeout(ms); }),
                      params);
}

// Releases everything run may have set up. It can be called repeatedly and on a step that never
// ran, since each part tolerates being empty; run, setState and the destructor rely on that.
void SeqItemWaitObjectValue::stopListening() {
    if (m_liveRead) m_liveRead->stop();
    m_liveRead.reset();
    m_timerConnection.disconnect();
    m_timer.reset();
    m_calibrationConnection.disconnect();
    m_volatileConnection.disconnect();
    m_ecu.reset();
}

void SeqItemWaitObjectValue::setState(SeqItemState state) {
    // Listening stops before the base changes the state, so a late signal cannot reach a step that
    // is already finishing. Running is exempt, as the wait needs its connections then.
    if (state != SeqItemState::Running) stopListening();
    SeqItem::setState(state);
}

void SeqItemWaitObjectValue::run() {
    // Drops what an earlier run may have left, so a repeated step never holds two sets of
    // connections.
    stopListening();
    vorncom::MetaObject* watched = object();
    if (!watched) {
        fail(tr("No object selected"));
        return;
    }
    if (m_value1.empty() && m_compare1 != SeqValueCheckMethod::None) {
        fail(tr("No value for [Value 1] specified"));
        return;
    }
    // An empty second value matters only if that comparison is used. The settings are checked
    // before anything is connected, so these failures have nothing to undo.
    if (m_value2.empty() && usesSecondComparison()) {
        fail(tr("No value for [Value 2] specified"));
        return;
    }
    // The baseline for a wait without comparisons. It is taken once per run and not moved later,
    // so each evaluation measures against the start.
    m_startValue = objectRaw(*watched);
    vorncom::Ecu* ecu = sessionEcu();
    // Without the session's ECU object no change would ever arrive.
    if (!ecu) {
        fail(tr("ECU not available."));
        return;
    }
    m_ecu = ecu;
    // A timeout of 0 creates no timer, and the wait then ends only by its condition, an error or
    // cancellation.
    if (m_timeoutMs > 0) {
        m_timer = TimerService::instance().singleShot(m_timeoutMs);
        if (m_timer) m_timerConnection = m_timer->fired.connect([this] { onTimeout(); }, this);
    }
    // The details of a change are ignored: any calibration or volatile change triggers a new
    // evaluation, even one that concerns another object.
    const auto changed = [this](const vorncom::ICalibration::Changes&) { onValuesChanged(); };
    m_calibrationConnection = ecu->calibrationDataChanged.connect(changed, this);
    m_volatileConnection = ecu->volatileDataChanged.connect(changed, this);
    // A channel's value reaches the session only while something reads it
    // live; without this the wait would never see the ECU change it. The
    // bytes go into the session, whose change signals run evaluate.
    if (watched->asParameter()) {
        m_liveRead = std::make_unique<EcuObjectWatch>();
        m_liveRead->setSession(env() ? env()->session() : nullptr);
        m_liveRead->setObject(watched);
        // The callback holds a guarded pointer instead of the raw one, so bytes arriving after the
        // ECU object is destroyed are dropped.
        GuardedPtr<vorncom::Ecu> target(ecu);
        m_liveRead->start([target](const vorncom::DataNotification& n, const uint8_t* bytes) {
            if (vorncom::Ecu* e = target.get(); e && n.u) e->storeReadBytes(n.range, bytes);
        });
    }
    // A condition that already holds passes without waiting for a signal. This comes last because
    // it can end the step, which releases the timer, connections and live read set up above.
    evaluate();
}

void SeqItemWaitObjectValue::cancel() {
    // The timer goes first, so a timeout cannot report a second failure while the step is being
    // canceled.
    m_timerConnection.disconnect();
    m_timer.reset();
    SeqObjectValueItem::cancel();
}

bool SeqItemWaitObjectValue::compareOne(SeqValueCheckMethod method, const String& valueText) {
    // The object is resolved again for each comparison. If it is missing, the comparison is merely
    // false; onValuesChanged is where a lost object becomes a failure.
    vorncom::MetaObject* watched = object();
    if (!watched) return false;
    // The value type decides how both sides are compared. As String, a current "10" is not greater
    // than "9"; for Raw and Real the expected text is parsed into a variant first and compared by
    // value.
    switch (m_valueType) {
        case SeqObjectValueType::String: return compareTexts(method, objectText(*watched), valueText);
        case SeqObjectValueType::Raw: return compareVars(method, objectRaw(*watched), vorncom::Var::parse(valueText));
        case SeqObjectValueType::Real:
            return compareVars(method, objectReal(*watched), vorncom::Var::parse(valueText));
    }
    fail(tr("Unhandled type (internal error)"));
    return false;
}

void SeqItemWaitObjectValue::evaluate() {
    // Signals can arrive after the step was canceled or finished; only a Running step may report a
    // result.
    if (state() != SeqItemState::Running) return;
    const bool second = usesSecondComparison();
    bool result = false;
    if (m_compare1 == SeqValueCheckMethod::None && !second) {
        vorncom::MetaObject* watched = object();
        if (!watched) return;
        const vorncom::Var now = objectRaw(*watched);
        // Type and payload must both match the start value to count as unchanged. A raw 5 that
        // becomes 6 passes at the next evaluation.
        result = now.type() != m_startValue.type() || now.payload() != m_startValue.payload();
    } else if (m_compare1 == SeqValueCheckMethod::None) {
        result = compareOne(m_compare2, m_value2);
    } else if (!second) {
        result = compareOne(m_compare1, m_value1);
    } else {
        // Both sides are evaluated before they are combined. For "> 800" and "< 3000", 1500
        // satisfies And as well as Or, while 3500 satisfies only Or.
        const bool a = compareOne(m_compare1, m_value1);
        const bool b = compareOne(m_compare2, m_value2);
        switch (m_operator) {
            case SeqValueCheckOperator::And: result = a && b; break;
            case SeqValueCheckOperator::Or: result = a || b; break;
            // Reached only by a value outside the enumeration, since usesSecondComparison has
            // already excluded None when both comparisons are set.
            default: fail(tr("Invalid logic operator")); return;
        }
    }
    // The state is checked again because compareOne may have failed the step on an unknown value
    // type; a pass must not follow that.
    if (result && state() == SeqItemState::Running) pass();
}

void SeqItemWaitObjectValue::onValuesChanged() {
    if (state() != SeqItemState::Running) return;
    // The object can vanish during the wait, for instance when its definition no longer resolves.
    // Failing here keeps a wait without a timeout from hanging on an object that is gone.
    if (!object()) {
        fail(tr("Object reference error"));
        return;
    }
    evaluate();
}

// Makes no last comparison, because each signaled change was evaluated when it arrived.
void SeqItemWaitObjectValue::onTimeout() {
    m_timerConnection.disconnect();
    fail(tr("Timeout"));
}

}  // namespace vorn
