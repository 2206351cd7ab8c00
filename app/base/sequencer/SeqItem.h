#pragma once
// A step of a sequence: what every kind shares (its state, name,
// description, repeat count, fail mode and jump target, result variable,
// condition script), the operations by which a kind reports success or
// failure, and the archive form of a step. Kinds derive from SeqItem,
// implement run and cancel, and register in SeqItemFactory under their
// persistent class names. GUI thread only.

#include "app/base/scripting/Scriptable.h"
#include "app/base/sequencer/SeqItemTypes.h"

#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"
#include "framework/core/Variant.h"

#include <cstddef>
#include <exception>
#include <memory>
#include <vector>

class AbstractMetaObjectListModel;

namespace vorn {

class Archive;
class PropertyModel;
class SeqController;
class SeqItem;
class SeqScript;
class SequencerEnv;
class SequencerModel;

// How script editors see a step's condition script.
class SeqItemConditionScriptProxy : public IScriptable {
public:
    explicit SeqItemConditionScriptProxy(SeqItem& item) : m_item(item) {}
    void setScript(const String& text) override;
    const String& script() const override;
    String title() const override;

private:
    SeqItem& m_item;
};

class SeqItem : public RefCountedGuardedObject {
public:
    explicit SeqItem(SequencerModel* model);
    ~SeqItem() override;
    SeqItem(const SeqItem&) = delete;
    SeqItem& operator=(const SeqItem&) = delete;

    virtual SeqItemState state() const { return m_state; }
    // The common properties; kinds add theirs after calling the base.
    virtual void defineProperties(PropertyModel& model);
    virtual void archive(Archive& archive);
    virtual void archiveProperties(Archive& archive);
    virtual const String& failGoto() const { return m_failGoto; }
    virtual const String& name() const { return m_name; }
    virtual String conditionScriptTitle() const;
    virtual void setState(SeqItemState state);
    // The kind's work: ends, now or later, in pass, fail or a final state.
    virtual void run() = 0;
    virtual void cancel() = 0;

    void pass();
    void fail(const String& message);
    void failWithException(const std::exception& error);
    void setStateWithMessage(SeqItemState state, const String& message);

    // Called by the controller only.
    void start();
    void startIfEnabled();
    void requestCancel();

    // ---- common properties ----
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    void setName(const String& name);
    // The description, or the kind's default when it is empty.
    String description() const;
    const String& ownDescription() const { return m_description; }
    void setDescription(const String& text);
    const String& defaultDescription() const { return m_defaultDescription; }
    uint32_t repeatCount() const { return m_repeatCount; }
    void setRepeatCount(uint32_t count);
    const String& resultVariable() const { return m_result; }
    void setResultVariable(const String& name) { m_result = name; }
    const String& resultMessage() const { return m_resultMessage; }
    bool acceptsChildren() const { return m_acceptsChildren; }
    SeqItemFailMode failMode() const { return m_failMode; }
    void setFailMode(SeqItemFailMode mode);
    void setFailGoto(const String& target);
    const String& conditionScript() const { return m_condition; }
    void setConditionScript(const String& text);
    // Null until the condition text was first not empty.
    SeqScript* conditionScriptObject() const { return m_conditionScript.get(); }
    IScriptable& conditionScriptable() { return m_conditionProxy; }

    SequencerModel* model() const;
    SequencerEnv* env() const;
    SeqController* controller() const;
    // The parameter and option lists of the environment's session, each
    // only where it exists: what the object-value steps pick from.
    std::vector<AbstractMetaObjectListModel*> objectModels() const;

    // Trace lines through the model, with and without the time.
    void trace(const String& text);
    void traceOutput(const String& text);
    // Output left out of the trace, counted in characters.
    void traceOutputLeftOut(std::size_t characters);
    void notifyChanged();
    void notifyPropertiesChanged();

protected:
    void setDefaultDescription(const String& text);
    void setAcceptsChildren(bool accepts) { m_acceptsChildren = accepts; }
    // Called after the step left Running (but for Canceling) or Canceling.
    virtual void onStopped() {}
    void onConditionScriptFinished(int code, const Variant& value);

private:
    friend class SeqItemConditionScriptProxy;

    GuardedPtr<SequencerModel> m_model;
    bool m_enabled = true;
    SeqItemState m_state = SeqItemState::Stopped;
    String m_name;
    String m_description;
    String m_defaultDescription;
    uint32_t m_repeatCount = 0;
    String m_result;
    String m_resultMessage;
    bool m_acceptsChildren = false;
    SeqItemFailMode m_failMode = SeqItemFailMode::FailSequence;
    String m_failGoto;
    std::unique_ptr<SeqScript> m_conditionScript;
    String m_condition;
    SeqItemConditionScriptProxy m_conditionProxy{*this};
};

// Reads or writes one step of a sequence file: the element "class" with the
// kind's registered name, then the step. Writing an unregistered kind throws
// ArchiveException "Unrecognized type when writing, '%1'"; reading an
// unknown class gives null and no error.
RefCountedGuardedPtr<SeqItem> archiveStep(Archive& archive, SeqItem* item, SequencerModel* model);

// The macro help appended to the help texts of expanded fields.
String macroHelpText();

}  // namespace vorn
