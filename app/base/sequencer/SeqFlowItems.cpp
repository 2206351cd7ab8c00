#include "app/base/sequencer/SeqFlowItems.h"

#include "app/base/core/ClassRegistries.h"
#include "app/base/sequencer/SeqController.h"
#include "app/base/sequencer/SeqProperties.h"
#include "app/base/sequencer/SeqScript.h"
#include "app/base/sequencer/SequencerEnv.h"
#include "app/base/sequencer/SequencerModel.h"
#include "framework/core/Archive.h"
#include "framework/core/JsonParser.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/Translator.h"
#include "framework/services/threads/Timer.h"

#include <string>

namespace vorn {
namespace {

template <class Kind>
void registerKind(const char* name) {
    SeqItemFactory::instance().registerClass(typeid(Kind), String(name), [](CreationContext* context) -> SeqItem* {
        return new Kind(dynamic_cast<SequencerModel*>(context));
    });
}

PropertyCategory* parameters(PropertyModel& model) { return model.findOrAddCategory(String("params"), tr("Parameters")); }

const char* const kDefaultScript = "function run() {\n    return true;\n}\n";

}  // namespace

CALVIX_REGISTER(registerKind<SeqItemGoto>("SeqItemGoto"))
CALVIX_REGISTER(registerKind<SeqItemGroup>("SeqItemGroup"))
CALVIX_REGISTER(registerKind<SeqItemSetVariable>("SeqItemSetVariable"))
CALVIX_REGISTER(registerKind<SeqItemScript>("SeqItemScript"))
CALVIX_REGISTER(registerKind<SeqItemWait>("SeqItemWait"))

// ---- Goto ----

SeqItemGoto::SeqItemGoto(SequencerModel* model) : SeqItem(model) { setDefaultDescription(String("Goto Test")); }

void SeqItemGoto::setTargetName(const String& name) {
    m_target = name;
    setDefaultDescription(tr("Goto Test: %0").arg(name));
}

void SeqItemGoto::defineProperties(PropertyModel& model) {
    SeqItem::defineProperties(model);
    model.addProperty(makeSeqTextProperty("goto_name", tr("Goto Item Name"), tr("Name of the test to jump to."),
                                          PropertyPolicy::SaveIfChanged, [this] { return m_target; },
                                          [this](const String& name) { setTargetName(name); }),
                      parameters(model));
}

void SeqItemGoto::run() {
    String error;
    SeqController* controller = this->controller();
    // The name is taken as typed: jump targets are not expanded.
    if (controller && controller->gotoItem(m_target, &error))
        pass();
    else
        fail(controller ? error : String(tr("Goto: Item '%0' not found.").arg(m_target)));
}

void SeqItemGoto::cancel() { fail(tr("Canceled.")); }

// ---- Group ----

SeqItemGroup::SeqItemGroup(SequencerModel* model) : SeqItem(model) {
    setAcceptsChildren(true);
    setDefaultDescription(tr("Group"));
}

void SeqItemGroup::run() {
    SequencerModel* model = this->model();
    if (!model || !model->hasChildren(model->indexOf(this))) pass();
}

// ---- Set Variable ----

SeqItemSetVariable::SeqItemSetVariable(SequencerModel* model) : SeqItem(model) {
    setDefaultDescription(String("Set Variable"));
}

void SeqItemSetVariable::renewDescription() { setDefaultDescription(String("Set %0 = %1").arg(m_name).arg(m_value)); }

void SeqItemSetVariable::setVariableName(const String& name) {
    if (name == m_name) return;
    m_name = name;
    renewDescription();
    notifyChanged();
}

void SeqItemSetVariable::setValueText(const String& text) {
    if (text == m_value) return;
    m_value = text;
    renewDescription();
    notifyChanged();
}

void SeqItemSetVariable::defineProperties(PropertyModel& model) {
    SeqItem::defineProperties(model);
    PropertyCategory* params = parameters(model);
    model.addProperty(makeSeqTextProperty("var_name", tr("Variable"), tr("Name of the variable to set."),
                                          PropertyPolicy::SaveIfChanged, [this] { return m_name; },
                                          [this](const String& name) { setVariableName(name); }),
                      params);
    model.addProperty(
        makeSeqTextProperty("var_value", tr("Value"),
                            tr("Value to set.\nCan be a number (double precision), true, false, null, a string "
                               "enclosed in double quotes (\") or any valid JSON object / array.\nThis field is "
                               "subject to macro replacement."),
                            PropertyPolicy::SaveNever, [this] { return m_value; },
                            [this](const String& text) { setValueText(text); }),
        params);
}

void SeqItemSetVariable::archive(Archive& archive) {
    String text = m_value;
    Archive::serializeNamed(archive, L"var_value", text);
    if (archive.isLoading()) m_value = text;
    SeqItem::archive(archive);
    if (archive.isLoading()) renewDescription();
}

void SeqItemSetVariable::run() {
    SequencerEnv* env = this->env();
    if (!env) {
        fail(tr("Macro processing failed."));
        return;
    }
    bool ok = false;
    String expanded;
    try {
        expanded = env->expandMacros(m_value, &ok);
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok) {
        fail(tr("Macro processing failed."));
        return;
    }
    const std::string utf8(expanded.utf8_str().data());
    bool parsed = false;
    const Variant value = Variant::parseJson(utf8, &parsed);
    if (!parsed) {
        // The reader's position of the fault.
        JsonParser parser;
        const JsonParseResult result = runJsonParser(parser, utf8.data(), utf8.data() + utf8.size());
        fail(tr("Parse failure of variable value.  Line %0, col %1").arg(result.line).arg(result.column));
        return;
    }
    env->setVariable(m_name, value);
    pass();
}

void SeqItemSetVariable::cancel() { fail(tr("Canceled.")); }

// ---- Script ----

SeqItemScript::SeqItemScript(SequencerModel* model) : SeqItem(model), m_script(kDefaultScript) {
    setDefaultDescription(tr("Run Script"));
    m_scriptObject = std::make_unique<SeqScript>(static_cast<IScriptable*>(this), this, env());
    m_scriptObject->setName(tr("Item script"));
    m_scriptObject->setScriptText(m_script);
    m_scriptObject->finished.connect([this](int code, const Variant& result) { onScriptFinished(code, result); },
                                     static_cast<SeqItem*>(this));
}

SeqItemScript::~SeqItemScript() { jscript::AsyncScript::destroy(std::unique_ptr<jscript::AsyncScript>(m_scriptObject.release())); }

String SeqItemScript::title() const { return name() + String(" - Script"); }

void SeqItemScript::setScript(const String& text) {
    m_script = text;
    m_scriptObject->setScriptText(text);
    notifyChanged();
    scriptChanged();
}

void SeqItemScript::defineProperties(PropertyModel& model) {
    SeqItem::defineProperties(model);
    model.addProperty(makeSeqScriptProperty("script", tr("Script"),
                                            tr("Script to run upon execution.  If the run() function returns false "
                                               "then the test will fail."),
                                            tr("Script"), static_cast<IScriptable*>(this), [this] { return m_script; },
                                            [this](const String& text) { setScript(text); }),
                      parameters(model));
}

void SeqItemScript::archive(Archive& archive) {
    SeqItem::archive(archive);
    String text = m_script;
    Archive::serializeNamed(archive, L"script", text);
    if (archive.isLoading()) {
        m_script = text;
        m_scriptObject->setScriptText(text);
    }
}

void SeqItemScript::run() { m_scriptObject->runLater(); }

void SeqItemScript::cancel() { m_scriptObject->cancel(); }

void SeqItemScript::onScriptFinished(int code, const Variant& result) {
    if (code != 0) {
        fail(scriptErrorText(code));
        return;
    }
    bool ok = false;
    const bool value = result.toBool(&ok);
    if (ok && !value)
        fail(tr("run() returned false"));
    else
        pass();
}

// ---- Wait ----

SeqItemWait::SeqItemWait(SequencerModel* model) : SeqItem(model) {
    setDefaultDescription(tr("Wait for %0ms").arg(m_duration));
}

SeqItemWait::~SeqItemWait() = default;

void SeqItemWait::setDuration(uint32_t milliseconds) {
    m_duration = milliseconds;
    setDefaultDescription(tr("Wait for %0ms").arg(m_duration));
    notifyChanged();
}

void SeqItemWait::defineProperties(PropertyModel& model) {
    SeqItem::defineProperties(model);
    model.addProperty(makeFunctionProperty<unsigned int>(
                          "millisec", tr("Duration [ms]"), tr("Wait duration, in milliseconds."),
                          UnsignedIntPolicy(PropertyPolicy::SaveAlways), [this] { return m_duration; },
                          [this](const unsigned int& ms) { setDuration(ms); }),
                      parameters(model));
}

void SeqItemWait::dropTimer() {
    m_timerConnection.disconnect();
    m_timer.reset();
}

void SeqItemWait::run() {
    dropTimer();
    m_timer = TimerService::instance().singleShot(m_duration);
    if (!m_timer) {
        pass();
        return;
    }
    m_timerConnection = m_timer->fired.connect([this] {
        dropTimer();
        pass();
    }, this);
}

void SeqItemWait::cancel() {
    dropTimer();
    fail(tr("Canceled."));
}

}  // namespace vorn
