#pragma once
// The sequencer view ("SequencerView" in the view registry): one whole
// sequencer on a work page. It owns the step tree, the environment of
// variables, the run controller and the property model of the selected step,
// and shows them in a step grid with Run and Cancel buttons, a property grid,
// a trace of the run and a status strip. The sequence is kept in the view's
// part of the layout. GUI thread only.

#include "app/automation/sequencer/SeqController.h"
#include "app/automation/sequencer/SequencerEnv.h"
#include "app/automation/sequencer/SequencerModel.h"
#include "app/workspace/views/AppViewPanel.h"

#include "framework/core/GuardedPtr.h"
#include "framework/core/ModelIndex.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/String.h"

#include <cstddef>
#include <functional>
#include <memory>

class wxTimer;

namespace vorn {

class SeqVarDialog;
class SequencerTreeGrid;

namespace gui::wx {
class Button;
class Label;
class Panel;
class PropertyGridPanel;
class RichTextEdit;
class Splitter;
}  // namespace gui::wx

class SequencerView : public AppViewPanel {
public:
    explicit SequencerView(wxWindow* parent);
    ~SequencerView() override;
    // The environment's steps work on the view's session.
    void setSession(Session* session) override;

    // ---- runs ----
    void runAll();
    void runSelection();
    void runFromStep(const ModelIndex& index);
    void runSingleStep(const ModelIndex& index);
    void cancel();

    // ---- editing ----
    // Through the step-kind picker; each does nothing on a locked view or
    // when the picker is cancelled.
    void addItem();
    void insertItem(const ModelIndex& before);
    void addChildItem(const ModelIndex& parent);
    // Names the step and places it: at the end of the top level, before the
    // step at index, or as the last child of the step at index.
    enum class Placement { End, Before, Child };
    bool placeStep(const SeqItemPtr& step, Placement placement, const ModelIndex& index);
    String newStepName();
    void showVariables();
    void setPropertiesShown(bool shown);
    bool propertiesShown() const;

    // Lines wait in a queue and go into the trace window in batches from a
    // short timer: a run of many quick steps writes once per batch, and a
    // child's flood of output goes in a bounded piece per event-loop turn,
    // so the window never holds the loop up for long. Order and text are
    // kept whole up to the queue's limit; past it the oldest part waiting
    // is left out (cut at a line end where there is one), and one line
    // saying how many characters were left out goes into the window in
    // their place. A cancelled run leaves out all that still waits.
    void appendTrace(const String& text, bool withTime);
    // Everything queued, into the window now.
    void flushTrace();
    void clearTrace();
    // Characters queued and not yet in the window.
    std::size_t pendingTraceLength() const { return m_pendingTrace.length() - m_pendingStart; }
    // The most one batch puts into the window; a batch ends at a line end
    // when the queue has one within the limit.
    static constexpr std::size_t kTraceBatchChars = 16 * 1024;
    // The most characters the queue holds.
    static constexpr std::size_t kTracePendingLimit = 2 * 1024 * 1024;
    // Characters left out since the trace was last cleared.
    std::size_t traceLeftOut() const { return m_traceLeftOutTotal; }
    // The delay before the first batch (which gathers quick lines) and
    // between batches.
    static constexpr int kTraceFirstBatchMs = 10;
    static constexpr int kTraceNextBatchMs = 1;
    void refreshProperties();

    // The step the grid's current row shows (an index of the step model),
    // invalid for none.
    ModelIndex currentIndex() const;
    ModelSelection selectedSteps() const;

    // ---- parts ----
    SequencerModel& stepModel() { return *m_model; }
    SequencerEnv& env() { return *m_env; }
    SeqController& controller() { return *m_controller; }
    PropertyModel& stepProperties() { return m_properties; }
    SequencerTreeGrid* grid() const { return m_grid; }
    gui::wx::RichTextEdit* traceWindow() const { return m_trace; }
    gui::wx::Label* statusLabel() const { return m_statusLabel; }
    gui::wx::Panel* statusPanel() const { return m_statusPanel; }
    gui::wx::Button* runButton() const { return m_runButton; }
    gui::wx::Button* cancelButton() const { return m_cancelButton; }
    gui::wx::PropertyGridPanel* propertyGrid() const { return m_propertyGrid; }
    gui::wx::Splitter* xSplitter() const { return m_xSplitter; }
    gui::wx::Splitter* ySplitter() const { return m_ySplitter; }
    SeqVarDialog* variablesDialog() const;

    // Runs the picker; tests replace it. Returns the new step or empty.
    using StepPicker = std::function<SeqItemPtr(SequencerView&)>;
    void setStepPicker(StepPicker picker) { m_picker = std::move(picker); }

    // The trace time text of now: ISO 8601 local time, or a fixed text in
    // an automated help-generation run.
    static String traceTimestamp();

    // ---- AppView ----
    void serialize(Archive& archive) override;
    void selectAll() override;
    void selectNone() override;
    void cut() override;
    void copy() override;
    void paste() override;
    bool deleteSelection() override;
    gui::wx::Icon icon() const override;
    void addContextMenuItems(gui::wx::MenuPopup& menu, MenuStyle style, wxContextMenuEvent* event) override;
    String defaultTitle() override;

private:
    void addThrough(Placement placement, const ModelIndex& index);
    SeqItemPtr pickStep();
    void setEnvironmentSession(Session* session);
    void onStateChanged(SeqItemState state);
    void updateStatusText();
    void startRunTrace(bool clear);
    void copyToClipboard();
    void pasteFromClipboard();
    void scheduleTraceBatch(int delayMs);
    void writeTraceBatch();
    // Leaves out the oldest queued characters until at most `keep` wait.
    void leaveOutTrace(std::size_t keep);
    // A step changed state: a run state the controller stored without
    // telling (its Canceling) is shown now.
    void onStepStateChanged();

    int m_counter = 1;
    gui::wx::Splitter* m_xSplitter = nullptr;
    gui::wx::Splitter* m_ySplitter = nullptr;
    gui::wx::Panel* m_leftPanel = nullptr;
    gui::wx::Panel* m_itemPanel = nullptr;
    SequencerTreeGrid* m_grid = nullptr;
    gui::wx::Panel* m_buttonPanel = nullptr;
    gui::wx::Button* m_runButton = nullptr;
    gui::wx::Button* m_cancelButton = nullptr;
    gui::wx::RichTextEdit* m_trace = nullptr;
    gui::wx::Panel* m_statusPanel = nullptr;
    gui::wx::Label* m_statusLabel = nullptr;
    gui::wx::PropertyGridPanel* m_propertyGrid = nullptr;
    PropertyModel m_properties;
    RefCountedGuardedPtr<SequencerEnv> m_env;
    RefCountedGuardedPtr<SeqController> m_controller;
    RefCountedGuardedPtr<SequencerModel> m_model;
    GuardedPtr<GuardedObject> m_variables;
    StepPicker m_picker;
    bool m_refreshQueued = false;
    // The queue: the text from m_pendingStart on is not yet in the window.
    wxString m_pendingTrace;
    std::size_t m_pendingStart = 0;
    // Left out since the last batch, and since the last clear.
    std::size_t m_traceLeftOut = 0;
    std::size_t m_traceLeftOutTotal = 0;
    std::unique_ptr<wxTimer> m_traceTimer;
    // The run state the status strip shows.
    SeqItemState m_shownState = SeqItemState::Stopped;
};

}  // namespace vorn
