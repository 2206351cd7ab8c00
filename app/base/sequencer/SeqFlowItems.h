#pragma once
// The steps that steer a sequence rather than drive hardware: a jump to a
// step by name, a group of child steps, setting a variable from JSON text,
// running a script's run function and waiting a number of milliseconds.

#include "app/base/sequencer/SeqItem.h"

#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"

#include <memory>

namespace vorn {

class TimerSingleShot;

class SeqItemGoto : public SeqItem {
public:
    explicit SeqItemGoto(SequencerModel* model);
    void defineProperties(PropertyModel& model) override;
    void run() override;
    void cancel() override;

    const String& targetName() const { return m_target; }
    void setTargetName(const String& name);

private:
    String m_target;
};

class SeqItemGroup : public SeqItem {
public:
    explicit SeqItemGroup(SequencerModel* model);
    // A group without children passes at once, so the run goes on; the
    // controller runs the children of any other.
    void run() override;
    void cancel() override {}
};

class SeqItemSetVariable : public SeqItem {
public:
    explicit SeqItemSetVariable(SequencerModel* model);
    void defineProperties(PropertyModel& model) override;
    void archive(Archive& archive) override;
    void run() override;
    void cancel() override;

    const String& variableName() const { return m_name; }
    void setVariableName(const String& name);
    const String& valueText() const { return m_value; }
    void setValueText(const String& text);

private:
    void renewDescription();

    String m_name;
    String m_value;
};

class SeqItemScript : public SeqItem, public IScriptable {
public:
    explicit SeqItemScript(SequencerModel* model);
    ~SeqItemScript() override;
    void defineProperties(PropertyModel& model) override;
    void archive(Archive& archive) override;
    void run() override;
    void cancel() override;

    // ---- IScriptable ----
    void setScript(const String& text) override;
    const String& script() const override { return m_script; }
    String title() const override;

    SeqScript& scriptObject() { return *m_scriptObject; }

private:
    void onScriptFinished(int code, const Variant& result);

    String m_script;
    std::unique_ptr<SeqScript> m_scriptObject;
};

class SeqItemWait : public SeqItem {
public:
    explicit SeqItemWait(SequencerModel* model);
    ~SeqItemWait() override;
    void defineProperties(PropertyModel& model) override;
    void run() override;
    void cancel() override;

    uint32_t duration() const { return m_duration; }
    void setDuration(uint32_t milliseconds);
    bool timerPending() const { return bool(m_timer); }

private:
    void dropTimer();

    uint32_t m_duration = 1000;
    RefCountedGuardedPtr<TimerSingleShot> m_timer;
    SignalConnection m_timerConnection;
};

}  // namespace vorn
