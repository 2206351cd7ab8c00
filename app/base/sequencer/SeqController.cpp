#include "app/base/sequencer/SeqController.h"

#include "app/base/sequencer/SeqItem.h"
#include "app/base/sequencer/SequencerEnv.h"
#include "app/base/sequencer/SequencerModel.h"
#include "framework/core/Translator.h"
#include "framework/services/threads/Timer.h"

#include <algorithm>
#include <chrono>
#include <exception>

namespace vorn {

SeqController::SeqController() = default;

SeqController::~SeqController() = default;

void SeqController::setModel(SequencerModel* model) {
    m_modelConnection.disconnect();
    m_model = model;
    if (model)
        m_modelConnection = model->stateChanged.connect(
            [this](SeqItem* item, SeqItemState state) { onItemStateChanged(item, state); }, this);
}

SeqItem* SeqController::currentItem() const {
    SequencerModel* model = m_model.get();
    return model ? model->itemAt(m_current) : nullptr;
}

void SeqController::runAll() {
    SequencerModel* model = m_model.get();
    if (!model || m_running) return;
    resetStates();
    m_runMode = All;
    m_jumpTarget = ModelIndex();
    m_runList.clear();
    runFromIndex(model->index(0, 0, ModelIndex()));
}

void SeqController::runFrom(const ModelIndex& index) {
    if (!m_model || m_running) return;
    resetStates();
    m_runMode = All;
    m_jumpTarget = ModelIndex();
    m_runList.clear();
    runFromIndex(index);
}

void SeqController::runSingle(const ModelIndex& index) {
    if (!m_model || m_running) return;
    resetStates();
    m_runMode = SingleStep;
    m_jumpTarget = ModelIndex();
    m_runList.assign(1, index);
    runFromIndex(index);
}

void SeqController::runSelection(const ModelSelection& selection) {
    SequencerModel* model = m_model.get();
    if (!model || m_running) return;
    ModelSelection rows = selection;
    rows.toRowSelection();
    std::vector<ModelIndex> list;
    for (const ModelIndex& index : rows) {
        ModelIndex row = index;
        row.setColumn(0);
        if (model->itemAt(row) && std::find(list.begin(), list.end(), row) == list.end()) list.push_back(row);
    }
    std::stable_sort(list.begin(), list.end(),
                     [](const ModelIndex& a, const ModelIndex& b) { return a.row() < b.row(); });
    if (list.empty()) return;
    m_runList = std::move(list);
    resetStates();
    m_selectionCursor = 0;
    m_runMode = Selection;
    m_jumpTarget = ModelIndex();
    runFromIndex(m_runList.front());
}

void SeqController::cancel() {
    if (!m_running) return;
    m_runState = SeqItemState::Canceling;
    if (m_hasQueued) {
        // The driving loop ends the run before its next start; a start that
        // waits for the event loop never comes.
        if (!m_driving) {
            m_hasQueued = false;
            m_resumeConnection.disconnect();
            m_resume.reset();
            setRunState(SeqItemState::Canceled);
        }
        return;
    }
    SeqItem* item = currentItem();
    // A step that is gone or no longer running would never end the run.
    if (!item || (item->state() != SeqItemState::Running && item->state() != SeqItemState::Canceling)) {
        setRunState(SeqItemState::Canceled);
        return;
    }
    item->requestCancel();
}

bool SeqController::gotoItem(const String& name, String* error) {
    std::vector<ModelIndex> found;
    if (SequencerModel* model = m_model.get()) model->findByName(name, found);
    if (found.size() == 1) {
        m_jumpTarget = found.front();
        return true;
    }
    if (error)
        *error = found.empty() ? String(tr("Goto: Item '%0' not found.").arg(name))
                               : String(tr("There are multiple items named '%0'.").arg(name));
    return false;
}

void SeqController::resetStates() {
    m_current = ModelIndex();
    SequencerModel* model = m_model.get();
    if (!model) return;
    for (SeqItem* item : model->allItems()) item->setState(SeqItemState::Stopped);
}

void SeqController::runFromIndex(const ModelIndex& index) {
    m_depth = 0;
    SequencerModel* model = m_model.get();
    if (!model || !model->itemAt(index)) return;
    m_current = ModelIndex();
    m_stack.assign(1, Entry{0, index});
    startItem(index);
}

void SeqController::startItem(const ModelIndex& index) {
    m_queued = index;
    m_hasQueued = true;
    // Inside the loop below the start waits for its turn there.
    if (!m_driving) drive();
}

void SeqController::drive() {
    if (m_driving || !m_hasQueued) return;
    if (m_runState == SeqItemState::Canceling) {
        m_hasQueued = false;
        setRunState(SeqItemState::Canceled);
        return;
    }
    GuardedPtr<SeqController> alive(this);
    m_driving = true;
    int started = 0;
    const auto turnStart = std::chrono::steady_clock::now();
    while (m_hasQueued) {
        // The clock is read once per stretch of starts.
        if (started >= kStartsPerTurn && started % kStartsPerTurn == 0 &&
            std::chrono::steady_clock::now() - turnStart >= std::chrono::milliseconds(kTurnMilliseconds)) {
            m_driving = false;
            // One millisecond, not none: a timer always due would keep the
            // event loop from ever finding itself idle or ending.
            m_resume = TimerService::instance().singleShot(1);
            m_resumeConnection = m_resume->fired.connect([this] {
                m_resume.reset();
                drive();
            }, this);
            return;
        }
        const ModelIndex index = m_queued;
        m_hasQueued = false;
        if (m_runState == SeqItemState::Canceling) {
            setRunState(SeqItemState::Canceled);
            break;
        }
        startNow(index);
        if (!alive) return;
        ++started;
    }
    m_driving = false;
}

void SeqController::startNow(const ModelIndex& index) {
    SequencerModel* model = m_model.get();
    if (!model) return;
    setRunState(SeqItemState::Running);
    if (index != m_current) {
        m_current = index;
        currentItemChanged(index);
    } else {
        m_current = index;
    }
    SeqItem* item = model->itemAt(index);
    if (!item) return;
    RefCountedGuardedPtr<SeqItem> hold(item);
    try {
        item->setState(SeqItemState::Stopped);
        if (m_runMode == All || !inRunList(index))
            item->startIfEnabled();
        else
            item->start();
        // A started group leads into its children; a step that finished at
        // once has already chosen the next start.
        if (!m_hasQueued && m_running && m_current == index && model->hasChildren(index)) advance();
    } catch (const std::exception& error) {
        if (hold) hold->failWithException(error);
    }
}

bool SeqController::inRunList(const ModelIndex& index) const {
    return std::find(m_runList.begin(), m_runList.end(), index) != m_runList.end();
}

uint32_t SeqController::repeatCountOf(const ModelIndex& index) const {
    SequencerModel* model = m_model.get();
    SeqItem* item = model ? model->itemAt(index) : nullptr;
    return item ? item->repeatCount() : 0;
}

ModelIndex SeqController::nextSibling(const ModelIndex& index) const {
    SequencerModel* model = m_model.get();
    if (!model || index.isInvalid()) return ModelIndex();
    const ModelIndex parent = model->parent(index);
    if (index.row() + 1 >= model->rowCount(parent)) return ModelIndex();
    return model->index(index.row() + 1, 0, parent);
}

void SeqController::advance() {
    SequencerModel* model = m_model.get();
    if (!model) return;
    // The steps this passes must not lead here again.
    struct Advancing {
        bool& flag;
        bool previous;
        explicit Advancing(bool& f) : flag(f), previous(f) { flag = true; }
        ~Advancing() { flag = previous; }
    };

    if (!m_jumpTarget.isInvalid()) {
        const ModelIndex target = m_jumpTarget;
        m_jumpTarget = ModelIndex();
        std::vector<ModelIndex> ancestors;
        for (ModelIndex p = model->parent(target); !p.isInvalid(); p = model->parent(p)) ancestors.push_back(p);
        std::reverse(ancestors.begin(), ancestors.end());
        std::size_t kept = 0;
        while (kept < ancestors.size() && kept < m_depth && m_stack[kept].step == ancestors[kept]) ++kept;
        m_stack.resize(ancestors.size() + 1);
        m_depth = ancestors.size();
        for (std::size_t i = kept; i < m_depth; ++i) m_stack[i] = Entry{repeatCountOf(ancestors[i]), ancestors[i]};
        m_stack[m_depth] = Entry{repeatCountOf(target), target};
        startItem(target);
        return;
    }

    Entry& entry = m_stack[m_depth];
    const bool hasChildren = model->hasChildren(m_current);
    if (entry.remaining != 0 && !hasChildren) {
        --entry.remaining;
        startItem(m_current);
        return;
    }

    ModelIndex next;
    if (hasChildren) {
        ++m_depth;
        if (m_stack.size() <= m_depth) m_stack.resize(m_depth + 1);
        next = model->index(0, 0, m_current);
    } else {
        Advancing guard(m_advancing);
        if (SeqItem* item = model->itemAt(m_current); item && item->state() == SeqItemState::Running) item->pass();
        next = nextSibling(m_current);
        while (m_depth > 0 && next.isInvalid()) {
            --m_depth;
            Entry& group = m_stack[m_depth];
            if (group.remaining != 0) {
                --group.remaining;
                startItem(group.step);
                return;
            }
            if (SeqItem* item = model->itemAt(group.step); item && item->state() == SeqItemState::Running)
                item->pass();
            next = nextSibling(group.step);
        }
    }

    if (m_depth == 0) {
        if (m_runMode == SingleStep) {
            next = ModelIndex();
        } else if (m_runMode == Selection) {
            ++m_selectionCursor;
            next = m_selectionCursor >= 0 && std::size_t(m_selectionCursor) < m_runList.size()
                       ? m_runList[std::size_t(m_selectionCursor)]
                       : ModelIndex();
        }
    }
    if (next.isInvalid() || !model->itemAt(next)) {
        setRunState(SeqItemState::Passed);
        return;
    }
    m_stack[m_depth] = Entry{repeatCountOf(next), next};
    startItem(next);
}

void SeqController::onItemStateChanged(SeqItem* item, SeqItemState state) {
    if (m_advancing || !m_running || !item || item != currentItem()) return;
    if (state == SeqItemState::Canceled) {
        setRunState(SeqItemState::Canceled);
        return;
    }
    if (state != SeqItemState::Passed && state != SeqItemState::Failed && state != SeqItemState::Skipped) return;
    if (m_runState == SeqItemState::Canceling) {
        setRunState(SeqItemState::Canceled);
        return;
    }
    if (state != SeqItemState::Failed) {
        advance();
        return;
    }
    switch (item->failMode()) {
    case SeqItemFailMode::Continue: advance(); return;
    case SeqItemFailMode::Goto: {
        String error;
        bool ok = false;
        String target;
        try {
            SequencerEnv* env = m_model ? m_model->env() : nullptr;
            target = env ? env->expandMacros(item->failGoto(), &ok) : item->failGoto();
            if (!env) ok = true;
        } catch (const std::exception&) {
            ok = false;
        }
        if (!ok)
            error = tr("Failed to format macros in On Fail Goto");
        else
            gotoItem(target, &error);
        if (!error.empty()) {
            if (SequencerModel* model = m_model.get()) model->trace(error);
            setRunState(SeqItemState::Failed);
            return;
        }
        advance();
        return;
    }
    default: setRunState(SeqItemState::Failed); return;
    }
}

void SeqController::setRunState(SeqItemState state) {
    if (state == m_runState) return;
    m_runState = state;
    m_running = state == SeqItemState::Running || state == SeqItemState::Canceling;
    if (state == SeqItemState::Failed)
        propagateToParents(state, String("Child test failed"));
    else if (state == SeqItemState::Canceled)
        propagateToParents(state, String("Child test canceled"));
    runStateChanged(state);
}

void SeqController::propagateToParents(SeqItemState state, const String& message) {
    SequencerModel* model = m_model.get();
    if (!model) return;
    for (std::size_t i = std::min(m_depth, m_stack.size()); i-- > 0;)
        if (SeqItem* group = model->itemAt(m_stack[i].step)) group->setStateWithMessage(state, message);
}

}  // namespace vorn
