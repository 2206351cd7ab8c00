#pragma once
// A whole sequencer for tests (environment, controller, model) and a small
// language for trees of flow steps: one row per step with its depth, kind,
// name and common settings. Kinds: "ok" sets the variable of its name to 1
// at once, "bad" fails at once (its value is no JSON), "group", "goto"
// (param: the target), "wait" (param: milliseconds). The log lists the
// names of steps as they start.

#include "app/base/sequencer/SeqController.h"
#include "app/base/sequencer/SeqFlowItems.h"
#include "app/base/sequencer/SequencerEnv.h"
#include "app/base/sequencer/SequencerModel.h"

#include "app/base/scripting/JScriptContext.h"
#include "app/testsupport/scripting/ScriptTestSupport.h"
#include "framework/core/FromString.h"

#include <string>
#include <vector>

namespace vorn::seq_tests {

inline std::string utf8(const String& text) { return std::string(text.utf8_str().data()); }

struct StepRow {
    int depth;
    const char* kind;
    const char* name;
    bool enabled = true;
    uint32_t repeat = 0;
    SeqItemFailMode failMode = SeqItemFailMode::FailSequence;
    const char* param = "";
};

class Sequencer : public GuardedObject {
public:
    Sequencer() : engine(startEngine()), model(new SequencerModel(env.get(), controller.get())) {
        model->stateChanged.connect([this](SeqItem* item, SeqItemState state) {
            if (state == SeqItemState::Running) started.push_back(utf8(item->name()));
        }, this);
        model->traceLine.connect([this](const String& text, bool) { traces.push_back(utf8(text)); }, this);
    }
    ~Sequencer() override { model->clear(); }

    void build(const std::vector<StepRow>& rows) {
        std::vector<ModelIndex> parents;
        for (const StepRow& row : rows) {
            SeqItemPtr item = make(row);
            parents.resize(std::size_t(row.depth));
            const ModelIndex parent = parents.empty() ? ModelIndex() : parents.back();
            model->appendItem(item, parent);
            parents.push_back(model->indexOf(item.get()));
        }
    }

    SeqItemPtr make(const StepRow& row) {
        const std::string kind = row.kind;
        SeqItemPtr item;
        if (kind == "ok" || kind == "bad") {
            auto* step = new SeqItemSetVariable(model.get());
            step->setVariableName(String(row.name));
            step->setValueText(String(kind == "ok" ? "1" : "abc"));
            item = step;
        } else if (kind == "group") {
            item = new SeqItemGroup(model.get());
        } else if (kind == "goto") {
            auto* step = new SeqItemGoto(model.get());
            step->setTargetName(String(row.param));
            item = step;
        } else if (kind == "wait") {
            auto* step = new SeqItemWait(model.get());
            step->setDuration(fromString<uint32_t>(String(row.param)));
            item = step;
        }
        item->setName(String(row.name));
        item->setEnabled(row.enabled);
        item->setRepeatCount(row.repeat);
        item->setFailMode(row.failMode);
        if (row.failMode == SeqItemFailMode::Goto && kind != "wait") item->setFailGoto(String(row.param));
        return item;
    }

    SeqItem* item(const char* name) const {
        std::vector<ModelIndex> found;
        model->findByName(String(name), found);
        return found.size() == 1 ? model->itemAt(found.front()) : nullptr;
    }
    ModelIndex index(const char* name) const { return model->indexOf(item(name)); }

    std::string startedText() const {
        std::string text;
        for (const std::string& name : started) text += (text.empty() ? "" : ",") + name;
        return text;
    }
    // "name:State" of every step, depth first.
    std::string statesText() const {
        std::string text;
        for (SeqItem* step : model->allItems())
            text += (text.empty() ? "" : " ") + utf8(step->name()) + ":" + utf8(seqItemStateText(step->state()));
        return text;
    }
    bool traced(const std::string& text) const {
        for (const std::string& line : traces)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    // Steps with condition scripts need the script engine.
    static bool startEngine() {
        script_tests::mainIsolate();
        jscript::setContextMaker(jscript::applicationContextMaker());
        return true;
    }

    bool engine;
    RefCountedGuardedPtr<SequencerEnv> env{new SequencerEnv()};
    RefCountedGuardedPtr<SeqController> controller{new SeqController()};
    RefCountedGuardedPtr<SequencerModel> model;
    std::vector<std::string> started;
    std::vector<std::string> traces;
};

}  // namespace vorn::seq_tests
