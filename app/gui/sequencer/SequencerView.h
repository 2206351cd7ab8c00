#pragma once
// The sequencer view ("SequencerView" in the view registry): one whole
// sequencer on a work page. It owns the step tree, the environment of
// variables, the run controller and the property model of the selected step,
// and shows them in a step grid with Run and Cancel buttons, a property grid,
// a trace of the run and a status strip. The sequence is kept in the view's
// part of the layout. GUI thread only.

#include "app/base/sequencer/SeqController.h"
#include "app/base/sequencer/SequencerEnv.h"
#include "app/base/sequencer/SequencerModel.h"
#include "app/gui/workspace/AppViewPanel.h"

#include "framework/core/GuardedPtr.h"
#include "framework/core/ModelIndex.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/String.h"

#include <chrono>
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
class LogTextView;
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

    // Lines wait in a queue and go into the trace window at most once per
    // frame (a run of many quick steps, or a child's flood of output, is
    // written and repainted once a frame, not once a line or a chunk), and
    // all at once when a run ends. Order and text are kept whole: what
    // would pass the queue's limit makes the window take what waits, and
    // the piece, at once. The window keeps the newest kTraceWindowBytes
    // bytes or kTraceWindowRows rows; the oldest lines give way to one line
    // saying how many characters were left out. A cancelled run leaves out
    // all that still waits, with such a line in its place.
    void appendTrace(const String& text, bool withTime);
    // Everything queued, into the window now.
    void flushTrace();
    void clearTrace();
    // Characters queued and not yet in the window.
    std::size_t pendingTraceLength() const { return m_pendingTrace.length(); }
    // The most characters the queue holds.
    static constexpr std::size_t kTracePendingLimit = 2 * 1024 * 1024;
    static constexpr std::size_t kTraceWindowBytes = 32 * 1024 * 1024;
    static constexpr std::size_t kTraceWindowRows = 1000000;
    // Characters left out since the trace was last cleared.
    std::size_t traceLeftOut() const;
    // The shortest time between two writes into the window.
    static constexpr int kTraceFrameMs = 16;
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
    gui::wx::LogTextView* traceWindow() const { return m_trace; }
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
    void scheduleTraceBatch();
    static wxString leftOutText(std::size_t characters);
    void writeTraceBatch();
    // Leaves out the oldest queued characters until at most `keep` wait.
    void leaveOutTrace(std::size_t keep);
    // Output a step left out itself, told in the next write's line.
    void countLeftOut(std::size_t characters);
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
    gui::wx::LogTextView* m_trace = nullptr;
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
    // The queue: text not yet in the window.
    wxString m_pendingTrace;
    std::chrono::steady_clock::time_point m_lastTraceWrite;
    // Left out since the last batch, and since the last clear.
    std::size_t m_traceLeftOut = 0;
    std::size_t m_traceLeftOutTotal = 0;
    // The count the trace's last line tells of output left out; 0 when the
    // last line is another.
    std::size_t m_leftOutLineCount = 0;
    std::unique_ptr<wxTimer> m_traceTimer;
    // The run state the status strip shows.
    SeqItemState m_shownState = SeqItemState::Stopped;
};

}  // namespace vorn
