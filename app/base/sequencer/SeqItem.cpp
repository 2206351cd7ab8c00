#include "app/base/sequencer/SeqItem.h"

#include "app/base/browser/ModelManager.h"
#include "app/base/browser/ObjectModelSession.h"
#include "app/base/core/ClassRegistries.h"
#include "app/base/sequencer/SeqProperties.h"
#include "app/base/sequencer/SeqScript.h"
#include "app/base/sequencer/SequencerEnv.h"
#include "app/base/sequencer/SequencerModel.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "framework/core/Archive.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/Translator.h"

#include <stdexcept>

namespace vorn {

String macroHelpText() {
    return String(
        "\n\nThis field is subject to macro expansion.\nVariables enclosed in $(name) are replaced with the variable "
        "value.\nTo get the length of a variable value, use $(@size(varname)).");
}

void SeqItemConditionScriptProxy::setScript(const String& text) {
    m_item.setConditionScript(text);
    scriptChanged();
}

const String& SeqItemConditionScriptProxy::script() const { return m_item.m_condition; }

String SeqItemConditionScriptProxy::title() const { return m_item.conditionScriptTitle(); }

SeqItem::SeqItem(SequencerModel* model) : m_model(model) {}

SeqItem::~SeqItem() {
    // A condition still running goes once its call has returned.
    jscript::AsyncScript::destroy(std::unique_ptr<jscript::AsyncScript>(m_conditionScript.release()));
}

SequencerEnv* SeqItem::env() const {
    SequencerModel* model = m_model.get();
    return model ? model->env() : nullptr;
}

std::vector<AbstractMetaObjectListModel*> SeqItem::objectModels() const {
    std::vector<AbstractMetaObjectListModel*> models;
    SequencerEnv* env = this->env();
    ObjectModelSession* session = env ? env->session() : nullptr;
    ModelManager* manager = session ? session->modelManager() : nullptr;
    if (!manager) return models;
    if (AbstractMetaObjectListModel* parameters = manager->vynObjectModelFor<vorncom::Parameter>())
        models.push_back(parameters);
    if (AbstractMetaObjectListModel* options = manager->vynObjectModelFor<vorncom::Option>()) models.push_back(options);
    return models;
}

SeqController* SeqItem::controller() const {
    SequencerModel* model = m_model.get();
    return model ? model->controller() : nullptr;
}

SequencerModel* SeqItem::model() const { return m_model.get(); }

String SeqItem::conditionScriptTitle() const { return name() + String(" - Condition Script"); }

void SeqItem::defineProperties(PropertyModel& model) {
    const String macros = macroHelpText();
    Property* test = model.findOrAddCategory(String("test"), tr("Test"));
    model.addProperty(makeSeqTextProperty("name", tr("Name"), tr("Test item display name.") + macros,
                                          PropertyPolicy::SaveAlways, [this] { return m_name; },
                                          [this](const String& text) { setName(text); }),
                      test);
    model.addProperty(makeFunctionProperty<bool>(
                          "enabled", tr("Enabled"), tr("Enable / Disable the test."),
                          PropertyPolicyWithDefault<bool, YesNoPolicy>(true, PropertyPolicy::SaveIfChanged),
                          [this] { return m_enabled; }, [this](const bool& on) { setEnabled(on); }),
                      test);
    model.addProperty(makeFunctionProperty<String>(
                          "description", tr("Description"), tr("Test item description.") + macros,
                          PropertyPolicyWithDefault<String, StringPropertyPolicy>(m_defaultDescription,
                                                                                 PropertyPolicy::SaveIfChanged),
                          [this] { return description(); },
                          [this](const String& text) {
                              // The default text keeps following the step's parameters.
                              setDescription(text == m_defaultDescription ? String() : text);
                          }),
                      test);
    model.addProperty(makeFunctionProperty<unsigned int>(
                          "repeat_count", tr("Repeat Count"), tr("Number of times the test is repeated."),
                          UnsignedIntPolicy(PropertyPolicy::SaveAlways), [this] { return m_repeatCount; },
                          [this](const unsigned int& count) { setRepeatCount(count); }),
                      test);
    model.addProperty(makeSeqScriptProperty("condition_script", tr("Condition"),
                                            tr("Script to evaulate whether or not the script should run.  If the "
                                               "result of the script is false, the test is skipped."),
                                            tr("Condition Script"), &m_conditionProxy,
                                            [this] { return m_condition; },
                                            [this](const String& text) { m_conditionProxy.setScript(text); }),
                      test);
    model.addProperty(makeFunctionProperty<SeqItemFailMode>(
                          "fail_mode", tr("Fail Mode"), tr("Action to take if the item fails."),
                          SeqFailModePolicy(PropertyPolicy::SaveAlways), [this] { return m_failMode; },
                          [this](const SeqItemFailMode& mode) { setFailMode(mode); }),
                      test);
    Property* failGoto = model.addProperty(
        makeSeqTextProperty("fail_goto", tr("On Fail Goto"), tr("Item to jump to if the item fails."),
                            PropertyPolicy::SaveAlways, [this] { return m_failGoto; },
                            [this](const String& text) { setFailGoto(text); }),
        test);
    failGoto->enabledPredicate = [this] { return m_failMode == SeqItemFailMode::Goto; };
    failGoto->updateEnabled();

    Property* vars = model.findOrAddCategory(String("vars"), tr("Variables"));
    model.addProperty(makeSeqTextProperty("result", tr("Result"), tr("Variable name in which the test result is stored."),
                                          PropertyPolicy::SaveAlways, [this] { return m_result; },
                                          [this](const String& text) { setResultVariable(text); }),
                      vars);
}

void SeqItem::archiveProperties(Archive& archive) {
    PropertyModel properties;
    defineProperties(properties);
    if (properties.rootNode().children.empty()) return;
    ArchiveElement element(archive, L"properties");
    if (element.entered()) properties.serialize(archive);
}

void SeqItem::archive(Archive& archive) {
    archiveProperties(archive);
    if (!archive.isLoading()) {
        String text = m_condition;
        Archive::serializeNamed(archive, L"condition", text);
        return;
    }
    String text;
    Archive::serializeNamed(archive, L"condition", text);
    m_condition.clear();
    setConditionScript(text);
}

void SeqItem::setState(SeqItemState state) {
    if (state == m_state) return;
    const SeqItemState old = m_state;
    GuardedPtr<SeqItem> alive(this);
    m_state = state;
    if ((old == SeqItemState::Running && state != SeqItemState::Canceling) || old == SeqItemState::Canceling)
        onStopped();
    if (!alive) return;
    if (SequencerModel* model = m_model.get()) model->itemStateChanged(this, state);
}

void SeqItem::pass() {
    if (m_state == SeqItemState::Canceling)
        setState(SeqItemState::Canceled);
    else if (m_state == SeqItemState::Running)
        setState(SeqItemState::Passed);
}

void SeqItem::fail(const String& message) {
    trace(tr("Failed: ") + message);
    m_resultMessage = message;
    if (m_state == SeqItemState::Canceling)
        setState(SeqItemState::Canceled);
    else if (m_state == SeqItemState::Running)
        setState(SeqItemState::Failed);
}

void SeqItem::failWithException(const std::exception& error) {
    fail(tr("Exception: %0").arg(std::string(error.what())));
}

void SeqItem::setStateWithMessage(SeqItemState state, const String& message) {
    m_resultMessage = message;
    setState(state);
}

void SeqItem::start() {
    if (m_name.empty()) {
        // Not translated: sequences compare it.
        const String message("Error: Test name not set.");
        trace(tr("Failed: ") + message);
        m_resultMessage = message;
        setState(SeqItemState::Failed);
        return;
    }
    GuardedPtr<SeqItem> alive(this);
    setState(SeqItemState::Running);
    if (!alive || m_state != SeqItemState::Running) return;
    SequencerModel* model = m_model.get();
    trace(model ? model->expandedDescription(*this) : description());
    if (!m_condition.empty() && m_conditionScript) {
        m_conditionScript->runLater();
        return;
    }
    run();
}

void SeqItem::startIfEnabled() {
    if (m_enabled)
        start();
    else
        setState(SeqItemState::Skipped);
}

void SeqItem::requestCancel() {
    if (m_state != SeqItemState::Running) return;
    GuardedPtr<SeqItem> alive(this);
    setState(SeqItemState::Canceling);
    if (!alive) return;
    if (m_conditionScript && m_conditionScript->pending()) {
        // The condition has not run: the step ends without its work.
        m_conditionScript->cancel();
        return;
    }
    if (m_conditionScript) m_conditionScript->cancel();
    if (alive && m_state == SeqItemState::Canceling) cancel();
}

void SeqItem::onConditionScriptFinished(int code, const Variant& value) {
    if (m_state == SeqItemState::Canceling) {
        setState(SeqItemState::Canceled);
        return;
    }
    if (m_state != SeqItemState::Running) return;
    if (code != 0) {
        fail(scriptErrorText(code));
        return;
    }
    bool ok = false;
    const bool go = value.toBool(&ok);
    if (ok && go) {
        try {
            run();
        } catch (const std::exception& error) {
            failWithException(error);
        }
    } else {
        setState(SeqItemState::Skipped);
    }
}

void SeqItem::setConditionScript(const String& text) {
    if (text == m_condition) return;
    if (!text.empty() && !m_conditionScript) {
        m_conditionScript = std::make_unique<SeqScript>(&m_conditionProxy, this, env());
        m_conditionScript->finished.connect(
            [this](int code, const Variant& value) { onConditionScriptFinished(code, value); }, this);
        m_conditionScript->setName(tr("Test item condition script"));
    }
    m_condition = text;
    if (m_conditionScript) m_conditionScript->setScriptText(text);
    notifyChanged();
}

void SeqItem::setName(const String& name) {
    m_name = name;
    notifyChanged();
}

String SeqItem::description() const { return m_description.empty() ? m_defaultDescription : m_description; }

void SeqItem::setDescription(const String& text) {
    m_description = text;
    notifyChanged();
}

void SeqItem::setDefaultDescription(const String& text) {
    m_defaultDescription = text;
    if (m_description.empty()) notifyChanged();
}

void SeqItem::setRepeatCount(uint32_t count) {
    m_repeatCount = count;
    notifyChanged();
}

void SeqItem::setFailMode(SeqItemFailMode mode) {
    m_failMode = mode;
    notifyChanged();
    notifyPropertiesChanged();
}

void SeqItem::setFailGoto(const String& target) {
    m_failGoto = target;
    notifyChanged();
}

void SeqItem::trace(const String& text) {
    if (SequencerModel* model = m_model.get()) model->trace(text);
}

void SeqItem::traceOutput(const String& text) {
    if (SequencerModel* model = m_model.get()) model->traceOutput(text);
}

void SeqItem::traceOutputLeftOut(std::size_t characters) {
    if (SequencerModel* model = m_model.get()) model->traceOutputLeftOut(characters);
}

void SeqItem::notifyChanged() {
    if (SequencerModel* model = m_model.get()) model->itemChanged(this);
}

void SeqItem::notifyPropertiesChanged() {
    if (SequencerModel* model = m_model.get()) model->itemPropertiesChanged(this);
}

RefCountedGuardedPtr<SeqItem> archiveStep(Archive& archive, SeqItem* item, SequencerModel* model) {
    if (!archive.isLoading()) {
        if (!item) return RefCountedGuardedPtr<SeqItem>();
        String name = SeqItemFactory::instance().className(*item);
        if (name.empty())
            throw ArchiveException(
                String(tr("Unrecognized type when writing, '%1'").arg(std::string(typeid(*item).name()))));
        Archive::serializeNamed(archive, L"class", name);
        item->archive(archive);
        return RefCountedGuardedPtr<SeqItem>(item);
    }
    String name;
    Archive::serializeNamed(archive, L"class", name);
    RefCountedGuardedPtr<SeqItem> made(SeqItemFactory::instance().create(name, static_cast<CreationContext*>(model)));
    // Releasing the only reference destroys a step that failed to read.
    if (made) made->archive(archive);
    return made;
}

}  // namespace vorn
