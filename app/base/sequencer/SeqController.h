#pragma once
// Runs the steps of one sequence model on the GUI thread: picks the next
// step, starts it, waits for its final state, applies repeat counts, fail
// modes and jumps, and reports the state of the whole run and the current
// step. Steps that finish inside their run are driven from one loop rather
// than by nested calls, and after a stretch of them (256 starts and 8 ms)
// the next start waits for the timer service's next tick, so the event loop (timers and
// input too, which a chain of posted calls would starve) is served and
// Cancel can end an endless loop of jumps.

#include "app/base/sequencer/SeqItemTypes.h"

#include "framework/core/GuardedPtr.h"
#include "framework/core/ModelIndex.h"
#include "framework/core/ModelSelection.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"

#include <cstdint>
#include <vector>

namespace vorn {

class SeqItem;
class SequencerModel;
class TimerSingleShot;

class SeqController : public RefCountedGuardedObject {
public:
    enum RunMode : int { SingleStep = 0, All = 1, Selection = 2 };
    // A stretch of steps that finish at once waits for the event loop once
    // it has started this many steps and run this long.
    static constexpr int kStartsPerTurn = 256;
    static constexpr int kTurnMilliseconds = 8;

    SeqController();
    ~SeqController() override;
    SeqController(const SeqController&) = delete;
    SeqController& operator=(const SeqController&) = delete;

    void setModel(SequencerModel* model);
    SequencerModel* model() const { return m_model.get(); }

    // Each does nothing without a model or while a run goes on.
    void runAll();
    void runFrom(const ModelIndex& index);
    void runSingle(const ModelIndex& index);
    void runSelection(const ModelSelection& selection);
    void cancel();

    // Makes the one step of that name the next to run once the current
    // step has finished; false, with the reason in *error when given, when
    // no step or several have the name.
    bool gotoItem(const String& name, String* error = nullptr);

    SeqItem* currentItem() const;
    const ModelIndex& currentIndex() const { return m_current; }
    SeqItemState runState() const { return m_runState; }
    bool running() const { return m_running; }
    int runMode() const { return m_runMode; }

    Signal<SeqItemState> runStateChanged;
    Signal<const ModelIndex&> currentItemChanged;

private:
    struct Entry {
        uint32_t remaining = 0;
        ModelIndex step;
    };

    void resetStates();
    void runFromIndex(const ModelIndex& index);
    void startItem(const ModelIndex& index);
    void drive();
    void startNow(const ModelIndex& index);
    void advance();
    void onItemStateChanged(SeqItem* item, SeqItemState state);
    void setRunState(SeqItemState state);
    void propagateToParents(SeqItemState state, const String& message);
    uint32_t repeatCountOf(const ModelIndex& index) const;
    ModelIndex nextSibling(const ModelIndex& index) const;
    bool inRunList(const ModelIndex& index) const;

    GuardedPtr<SequencerModel> m_model;
    SignalConnection m_modelConnection;
    SeqItemState m_runState = SeqItemState::Stopped;
    int m_runMode = All;
    ModelIndex m_current;
    ModelIndex m_jumpTarget;
    int m_selectionCursor = -1;
    bool m_running = false;
    std::vector<Entry> m_stack{Entry{}};
    std::size_t m_depth = 0;
    std::vector<ModelIndex> m_runList;

    // The start that the driving loop takes next.
    ModelIndex m_queued;
    bool m_hasQueued = false;
    bool m_driving = false;
    bool m_advancing = false;
    RefCountedGuardedPtr<TimerSingleShot> m_resume;
    SignalConnection m_resumeConnection;
};

}  // namespace vorn
