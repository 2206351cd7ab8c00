#pragma once
// The steps that work on the value of one ECU object (a parameter or an
// option of the environment's session): set it from a text, read it into a
// variable as text, raw or real number, and wait until it meets one or two
// comparisons or changes. The object is looked up again each time a step
// runs; no step keeps the object itself. GUI thread only.

#include "app/base/instruments/ObjectProperty.h"
#include "app/base/sequencer/SeqItem.h"
#include "app/base/sequencer/SeqValueCheck.h"

#include "ecu/definition/Var.h"
#include "framework/core/EnumPolicy.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"

#include <memory>

namespace vorncom {
class Ecu;
class MetaObject;
}  // namespace vorncom

class EcuObjectWatch;

namespace vorn {

class TimerSingleShot;

enum class SeqObjectValueType : int { String = 0, Raw = 1, Real = 2 };
enum class SeqValueCheckOperator : int { None = 0, And = 1, Or = 2 };

template <>
EnumTable<SeqObjectValueType>& EnumRegistry<SeqObjectValueType>::instance();
template <>
EnumTable<SeqValueCheckOperator>& EnumRegistry<SeqValueCheckOperator>::instance();

// A method outside the enumeration, and None, compare false. Texts order by
// their UTF-16 code units, case-sensitive; the current value is the left
// operand.
bool compareTexts(SeqValueCheckMethod method, const String& current, const String& expected);
bool compareVars(SeqValueCheckMethod method, const vorncom::Var& current, const vorncom::Var& expected);
// "==", "<>", ">", "<", ">=", "<=", empty for None or an unknown method.
String checkMethodSymbol(SeqValueCheckMethod method);
// "AND", "OR", empty otherwise.
String checkOperatorWord(SeqValueCheckOperator op);
// A raw or real value as the number a variable holds: doubles as they are,
// floats widened, other types as 64-bit integers by their signedness.
double objectValueNumber(const vorncom::Var& value);

// What the three steps share: the object reference and the session it is
// read through.
class SeqObjectValueItem : public SeqItem {
public:
    explicit SeqObjectValueItem(SequencerModel* model) : SeqItem(model) {}

    void archive(Archive& archive) override;
    void cancel() override;

    // The reference with its object looked up in the step's object lists
    // now (null when none holds it).
    ModelIdMetaObject objectReference() const;
    void setObjectReference(const ModelIdMetaObject& reference);
    // The object the reference yields now, or null.
    vorncom::MetaObject* object() const;
    // The object's name, or fallback without one.
    String objectName(const String& fallback) const;

    virtual void updateDescription() = 0;

protected:
    void addObjectProperty(PropertyModel& model, const String& help);
    // The session's ECU object, which the reads and writes go through; null
    // without a session.
    vorncom::Ecu* sessionEcu() const;
    String objectText(vorncom::MetaObject& object) const;
    vorncom::Var objectRaw(vorncom::MetaObject& object) const;
    vorncom::Var objectReal(vorncom::MetaObject& object) const;
    // Stores a plain setting and, when it changed, refreshes the description.
    template <class T>
    void take(T& field, const T& value) {
        if (field == value) return;
        field = value;
        updateDescription();
        notifyChanged();
    }

private:
    String m_modelId;
    MetaObjectRef m_ref;
};

class SeqItemSetObjectValue : public SeqObjectValueItem {
public:
    explicit SeqItemSetObjectValue(SequencerModel* model);

    void defineProperties(PropertyModel& model) override;
    void run() override;
    void updateDescription() override;

    const String& valueText() const { return m_value; }
    void setValueText(const String& text) { take(m_value, text); }

private:
    String m_value;
};

class SeqItemGetObjectValue : public SeqObjectValueItem {
public:
    explicit SeqItemGetObjectValue(SequencerModel* model);

    void defineProperties(PropertyModel& model) override;
    void run() override;
    void updateDescription() override;

    const String& outputVariable() const { return m_outputVariable; }
    void setOutputVariable(const String& name) { take(m_outputVariable, name); }
    SeqObjectValueType outputType() const { return m_outputType; }
    void setOutputType(SeqObjectValueType type) { take(m_outputType, type); }

private:
    String m_outputVariable;
    SeqObjectValueType m_outputType = SeqObjectValueType::String;
};

class SeqItemWaitObjectValue : public SeqObjectValueItem {
public:
    static constexpr unsigned int kDefaultTimeoutMs = 10000;

    explicit SeqItemWaitObjectValue(SequencerModel* model);
    ~SeqItemWaitObjectValue() override;

    void defineProperties(PropertyModel& model) override;
    void setState(SeqItemState state) override;
    void run() override;
    void cancel() override;
    void updateDescription() override;

    SeqObjectValueType valueType() const { return m_valueType; }
    void setValueType(SeqObjectValueType type) { take(m_valueType, type); }
    const String& value1() const { return m_value1; }
    void setValue1(const String& text) { take(m_value1, text); }
    SeqValueCheckMethod comparison1() const { return m_compare1; }
    void setComparison1(SeqValueCheckMethod method) { take(m_compare1, method); }
    SeqValueCheckOperator logicOperator() const { return m_operator; }
    void setLogicOperator(SeqValueCheckOperator op) { take(m_operator, op); }
    const String& value2() const { return m_value2; }
    void setValue2(const String& text) { take(m_value2, text); }
    SeqValueCheckMethod comparison2() const { return m_compare2; }
    void setComparison2(SeqValueCheckMethod method) { take(m_compare2, method); }
    unsigned int timeout() const { return m_timeoutMs; }
    void setTimeout(unsigned int milliseconds) { take(m_timeoutMs, milliseconds); }

    // The second comparison counts when it is set and either the first is
    // not or an operator joins them.
    bool usesSecondComparison() const;
    // Passes the step when the condition holds; otherwise it keeps waiting.
    void evaluate();
    bool compareOne(SeqValueCheckMethod method, const String& valueText);

private:
    void onValuesChanged();
    void onTimeout();
    void stopListening();

    SeqObjectValueType m_valueType = SeqObjectValueType::String;
    String m_value1{"0"};
    SeqValueCheckMethod m_compare1 = SeqValueCheckMethod::EqualTo;
    SeqValueCheckOperator m_operator = SeqValueCheckOperator::And;
    String m_value2{"0"};
    SeqValueCheckMethod m_compare2 = SeqValueCheckMethod::None;
    unsigned int m_timeoutMs = kDefaultTimeoutMs;
    vorncom::Var m_startValue;
    RefCountedGuardedPtr<TimerSingleShot> m_timer;
    SignalConnection m_timerConnection;
    GuardedPtr<vorncom::Ecu> m_ecu;
    SignalConnection m_calibrationConnection;
    SignalConnection m_volatileConnection;
    // While it waits on a channel, the step has it read live into the
    // session, so the change signals report the ECU's new values.
    std::unique_ptr<EcuObjectWatch> m_liveRead;
};

}  // namespace vorn
