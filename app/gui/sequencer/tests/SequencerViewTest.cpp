// The sequencer view on a real window: its first trace line and status
// strip, steps built through the real step-kind picker and run, the
// context menu by state and lock, copy and paste of a subtree, drops by row
// third, the variables dialog and the layout archive.
#include "app/base/core/AutomationBoxes.h"
#include "app/base/core/ClassRegistries.h"
#include "app/base/scripting/JScriptContext.h"
#include "app/base/sequencer/SeqFlowItems.h"
#include "app/base/sequencer/SeqItem.h"
#include "app/base/sequencer/SeqProcessItems.h"
#include "app/gui/sequencer/SeqDialogs.h"
#include "app/gui/sequencer/SequencerTreeGrid.h"
#include "app/gui/sequencer/SequencerView.h"
#include "app/testsupport/scripting/ScriptTestSupport.h"

#include "framework/core/ArchiveXml.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Action.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/LogTextView.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/grids/PropertyGrid.h"
#include "framework/gui/shell/DragDrop.h"
#include "framework/gui/shell/Splitter.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TempFolder.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace vorn {
namespace {

namespace gw = gui::wx;
using testing_support::ModalDriver;
using testing_support::runLoopUntil;
using testing_support::TestFrame;

// The buffer from utf8_str() is a temporary, so its bytes are copied into the std::string before
// the statement ends. The copy reads up to the first zero byte.
std::string utf8(const wxString& text) { return std::string(text.utf8_str().data()); }

// Splits what the trace window shows. Lines come back without their line ends: "a\n\nb\n" gives
// "a", "" and "b", with no empty entry for the final line end, while an unfinished last line is
// still returned.
std::vector<std::string> traceLines(SequencerView& view) {
    std::vector<std::string> lines;
    // Trace text waits in a queue of the view before it reaches the window, so without this flush
    // the latest lines could be missing from what is read below.
    view.flushTrace();
    std::string text = utf8(view.traceWindow()->GetValue());
    std::size_t start = 0;
    // The condition itself sets end, so start always points just past the last line end found when
    // the loop stops.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// A work page whose layout the test locks.
struct LockablePage : wxPanel, IViewPage {
    explicit LockablePage(wxWindow* parent) : wxPanel(parent) {}
    // The answer is read from the flag at each call, so a test can lock and unlock the page under
    // a view that already exists.
    bool isPageLayoutLocked() const override { return locked; }
    void pageLayoutChanged() override {}
    bool locked = false;
};

// A view filling a page of a shown frame.
struct ShownView {
    // Builds frame, page and view in that order, each the parent of the next. The wx parents
    // destroy their children, so page and view are plain pointers that are good only as long as
    // the frame.
    explicit ShownView(wxSize size = wxSize(760, 520)) : frame("sequencer", size) {
        // The script isolate and the context maker are set up before the view is constructed, so
        // it never exists without them.
        script_tests::mainIsolate();
        jscript::setContextMaker(jscript::applicationContextMaker());
        page = new LockablePage(frame.frame);
        view = new SequencerView(page);
        auto* inner = new wxBoxSizer(wxVERTICAL);
        inner->Add(view, 1, wxEXPAND);
        page->SetSizer(inner);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(page, 1, wxEXPAND);
        frame.frame->SetSizer(sizer);
        frame.frame->Layout();
        // Tests read screen pixels and click at screen positions, which needs a grid that is
        // really shown. An ASSERT cannot be used in a constructor because it returns a value, so a
        // failure here is recorded and the test body still runs.
        EXPECT_TRUE(runLoopUntil([this] { return view->grid()->IsShownOnScreen(); }));
    }

    // Makes a step that is not yet in the sequence. The step model is passed as the creation
    // context, cast to the base type the factory takes.
    SeqItemPtr make(const char* className) {
        return SeqItemPtr(SeqItemFactory::instance().create(String(className),
                                                            static_cast<CreationContext*>(&view->stepModel())));
    }
    // Makes a step and puts it in the model; by default it goes to the end, and the index matters
    // for placements relative to another step. The pointer returned owns nothing, so the step has
    // to stay in the model while the test uses it.
    SeqItem* add(const char* className, SequencerView::Placement placement = SequencerView::Placement::End,
                 const ModelIndex& at = ModelIndex()) {
        SeqItemPtr step = make(className);
        EXPECT_TRUE(view->placeStep(step, placement, at));
        return step.get();
    }
    // Looked up afresh at each use, because an index kept from before a move or a paste may name
    // another row.
    ModelIndex indexOf(const SeqItem* step) { return view->stepModel().indexOf(step); }
    // Replaces the grid's selection. The indexes are those of the step model, not the grid's own,
    // hence setRootSelection.
    void select(std::initializer_list<const SeqItem*> steps) {
        ModelSelection selection;
        for (const SeqItem* step : steps) selection.add(indexOf(step));
        view->grid()->setRootSelection(selection);
    }
    // Writes the sequence as one string for comparison, such as "Item1 >Item2 Item3" for a group
    // with one child and a step after it. The ">" says only that a step has a parent: a grandchild
    // would get one ">" too.
    std::string names() {
        std::string text;
        for (SeqItem* step : view->stepModel().allItems()) {
            const ModelIndex parent = view->stepModel().parent(indexOf(step));
            text += (text.empty() ? "" : " ") + std::string(parent.isInvalid() ? "" : ">") + utf8(step->name());
        }
        return text;
    }
    // Fills a new menu at each call, so the labels follow the selection and lock of that moment.
    // Separators are skipped, and GetItemLabelText drops mnemonics and shortcut text, leaving the
    // plain words. Entries inside submenus are not visited.
    std::vector<std::string> menuLabels() {
        gw::MenuPopup menu;
        view->addContextMenuItems(menu, MenuStyleOwn, nullptr);
        std::vector<std::string> labels;
        for (wxMenuItem* item : menu.GetMenuItems())
            if (!item->IsSeparator()) labels.push_back(utf8(item->GetItemLabelText()));
        return labels;
    }
    // The colour the screen shows inside the cell of a step's row.
    wxColour cellColour(const SeqItem* step, int column) {
        // The grid numbers its rows by what it shows, so the model index is mapped before its row
        // is used to find the cell.
        const ModelIndex shown = view->grid()->fromRoot(indexOf(step));
        const wxRect cell = view->grid()->clientCellRect(shown.row(), column);
        const wxPoint screen = view->grid()->viewport()->ClientToScreen(cell.GetTopLeft());
        testing_support::ScreenPixels pixels(wxRect(screen, cell.GetSize()));
        // The sample lies three pixels in from the right edge at half height, to hit the
        // background and not a short text at the left.
        return pixels.at(cell.width - 3, cell.height / 2);
    }

    TestFrame frame;
    LockablePage* page = nullptr;
    SequencerView* view = nullptr;
};

// Compares exactly and ignores alpha. An invalid colour gives false, so a failed read cannot pass
// as a match.
bool rgbIs(const wxColour& colour, int r, int g, int b) {
    return colour.IsOk() && colour.Red() == r && colour.Green() == g && colour.Blue() == b;
}

TEST(SequencerView, ANewViewTracesReadyOnceOnTheStoppedColour) {
    ShownView shown;
    const std::vector<std::string> lines = traceLines(*shown.view);
    // Exactly one line: a second "Ready" written while the view is built would fail here.
    ASSERT_EQ(lines.size(), 1u);
    // regex_match has to cover the whole line, so nothing may stand before the timestamp or after
    // "Ready".
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d - Ready)"))) << lines[0];
    EXPECT_EQ(utf8(shown.view->statusLabel()->GetLabel()), "Ready");
    // The expected colour is taken from the same state table and not written out as numbers, so a
    // new palette does not break this test.
    const uint32_t stopped = seqItemStateColour(SeqItemState::Stopped);
    const ColourRgba c = unpackRgba(stopped);
    EXPECT_EQ(shown.view->statusPanel()->GetBackgroundColour(), wxColour(c.red, c.green, c.blue));
    // On the screen too: the strip's right end, past its text.
    wxPanel* strip = shown.view->statusPanel();
    // Setting a background colour does not paint it at once, so the screen is captured again on
    // each turn of the loop until the colour appears.
    EXPECT_TRUE(runLoopUntil([&] {
        testing_support::ScreenPixels pixels(strip);
        return rgbIs(pixels.at(strip->GetSize().x - 3, strip->GetSize().y / 2), c.red, c.green, c.blue);
    }));
    for (gw::Button* button : {shown.view->runButton(), shown.view->cancelButton()})
        EXPECT_FALSE(button->GetToolTipText().empty());
}

TEST(SequencerView, StepsBuiltThroughThePickerAreNamedInTurnAndRunAllShowsPassed) {
    ShownView shown;
    // The picker opens with its first row selected and OK enabled; each
    // run picks one kind and accepts (the last by double-clicking its row).
    std::vector<std::string> firstRows;
    bool okEnabled = false;
    const char* kinds[] = {"SeqItemSetVariable", "SeqItemGroup", "SeqItemWait"};
    for (const char* kind : kinds) {
        // The driver has to exist before addItem() is called: that call stays inside the dialog's
        // modal loop, and the callback is what ends it.
        ModalDriver<SeqItemTypeDialog> driver({[&](SeqItemTypeDialog* d) {
            // The list is copied from the first dialog only; the later two would add the same
            // names again.
            if (firstRows.empty())
                for (const String& name : d->classNames()) firstRows.push_back(utf8(name));
            okEnabled = d->okButton()->IsEnabled();
            ASSERT_TRUE(d->selectClass(String(kind)));
            d->endDialog(wxID_OK);
        }});
        shown.view->addItem();
    }
    ASSERT_GE(firstRows.size(), 5u);
    EXPECT_EQ(firstRows.front(), "SeqItemGoto");
    EXPECT_EQ(firstRows.back(), "SeqItemWait");
    EXPECT_TRUE(okEnabled);
    EXPECT_EQ(shown.names(), "Item1 Item2 Item3");

    // A cancelled picker adds nothing and leaves the counter.
    {
        ModalDriver<SeqItemTypeDialog> driver({[](SeqItemTypeDialog* d) { d->endDialog(wxID_CANCEL); }});
        shown.view->addItem();
    }
    EXPECT_EQ(shown.names(), "Item1 Item2 Item3");
    // Asking for the next name shows that the cancelled dialog used none up: three steps exist, so
    // the fourth name is still free.
    EXPECT_EQ(utf8(shown.view->newStepName()), "Item4");

    // The steps stand in the order they were added, so index 0 is the variable step, 1 the group
    // and 2 the wait.
    std::vector<SeqItem*> steps = shown.view->stepModel().allItems();
    auto* set = dynamic_cast<SeqItemSetVariable*>(steps[0]);
    ASSERT_NE(set, nullptr);
    set->setVariableName(String("answer"));
    set->setValueText(String("42"));
    dynamic_cast<SeqItemWait*>(steps[2])->setDuration(1);
    // Fires the button's handler directly, without a mouse event. The run goes on in the event
    // loop, so its end has to be waited for.
    shown.view->runButton()->clicked();
    ASSERT_TRUE(runLoopUntil([&] { return shown.view->controller().runState() == SeqItemState::Passed; }));
    EXPECT_EQ(utf8(shown.view->statusLabel()->GetLabel()), "Passed");
    // The value is compared as text, so the check does not depend on the type the variable was
    // stored with.
    EXPECT_EQ(shown.view->env().lookup(String("answer")).toString(), String("42"));
    const std::vector<std::string> lines = traceLines(*shown.view);
    ASSERT_GE(lines.size(), 3u);
    // The first line is now "Started", not the "Ready" of a new view: running the whole sequence
    // empties the trace first.
    EXPECT_NE(lines.front().find(" - Started"), std::string::npos);
    EXPECT_NE(lines.back().find(" - Passed"), std::string::npos);
    bool sawRunning = false;
    // Item3 is the last step, so its line shows that the run went through to the end of the
    // sequence.
    for (const std::string& line : lines) sawRunning = sawRunning || line.find(" - Running: Item3") != std::string::npos;
    EXPECT_TRUE(sawRunning);

    // The Status cell shows green even in a selected row; the Name cell takes
    // the selection colours there.
    shown.select({steps[0]});
    shown.view->grid()->Refresh();
    // Column 2 is Status and column 1 is Name. The wait gives the refresh time to paint; the Name
    // check comes after it, so it reads a row that is already drawn.
    EXPECT_TRUE(runLoopUntil([&] { return rgbIs(shown.cellColour(steps[0], 2), 51, 170, 51); }))
        << utf8(shown.cellColour(steps[0], 2).GetAsString());
    EXPECT_FALSE(rgbIs(shown.cellColour(steps[0], 1), 51, 170, 51));
}

TEST(SequencerView, ThePickerOffersEveryStepKindAndEachMakesItsOwnClass) {
    ShownView shown;
    SeqItemTypeDialog picker(shown.frame.frame, &shown.view->stepModel());
    std::vector<std::string> offered;
    for (const String& name : picker.classNames()) offered.push_back(utf8(name));
    std::vector<std::string> all;
    for (const SeqItemKindRow& row : seqItemKindRows()) all.push_back(row.className);
    // The twelve kinds that act outside the sequence among them.
    EXPECT_EQ(all.size(), 17u);
    // Vector equality covers the order too: the picker has to list the kinds in the order of the
    // table.
    EXPECT_EQ(offered, all);
    for (const std::string& kind : all) {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(picker.selectClass(String(kind.c_str())));
        SeqItemPtr made = picker.createSelectedStep();
        ASSERT_TRUE(made);
        // Goes from name to object and back to name, so a kind registered to create another kind's
        // class is caught.
        EXPECT_EQ(utf8(SeqItemFactory::instance().className(*made)), kind);
    }
}

TEST(SequencerView, ADoubleClickedStepRunsAloneWithoutClearingTheTrace) {
    ShownView shown;
    SeqItem* first = shown.add("SeqItemSetVariable");
    SeqItem* second = shown.add("SeqItemSetVariable");
    dynamic_cast<SeqItemSetVariable*>(first)->setVariableName(String("a"));
    dynamic_cast<SeqItemSetVariable*>(first)->setValueText(String("1"));
    dynamic_cast<SeqItemSetVariable*>(second)->setVariableName(String("b"));
    dynamic_cast<SeqItemSetVariable*>(second)->setValueText(String("2"));
    // The count before the run is also the index of the first line the run will add, which is how
    // it is used at the end of this test.
    const std::size_t before = traceLines(*shown.view).size();
    // The grid expects one of its own indexes here, so the model index is mapped first.
    shown.view->grid()->doubleClicked(shown.view->grid()->fromRoot(shown.indexOf(second)));
    ASSERT_TRUE(runLoopUntil([&] { return second->state() == SeqItemState::Passed; }));
    EXPECT_EQ(first->state(), SeqItemState::Stopped);
    // The first step would have set "a"; that the variable does not exist proves it did not run,
    // beyond its state still being Stopped.
    EXPECT_FALSE(shown.view->env().hasVariable(String("a")));
    const std::vector<std::string> lines = traceLines(*shown.view);
    ASSERT_GT(lines.size(), before);
    // The old first line is still there and "Started" follows the earlier lines, so a single-step
    // run appends to the trace.
    EXPECT_NE(lines[0].find(" - Ready"), std::string::npos);
    EXPECT_NE(lines[before].find(" - Started"), std::string::npos);
}

TEST(SequencerView, ALongRunKeepsEveryTraceLineInOrder) {
    ShownView shown;
    constexpr int kSteps = 600;
    for (int i = 0; i < kSteps; ++i) {
        // Each of the steps writes the same variable, so its final value tells which step ran
        // last.
        auto* set = dynamic_cast<SeqItemSetVariable*>(shown.add("SeqItemSetVariable"));
        set->setVariableName(String("v"));
        set->setValueText(String(wxString::Format("%d", i)));
    }
    shown.view->runAll();
    ASSERT_TRUE(runLoopUntil([&] { return shown.view->controller().runState() == SeqItemState::Passed; }));
    const std::vector<std::string> lines = traceLines(*shown.view);
    int running = 0;
    for (const std::string& line : lines) {
        const std::size_t at = line.find(" - Running: Item");
        if (at == std::string::npos) continue;
        ++running;
        // The searched text is 16 characters long, so the rest of the line is the step's number.
        // For "... - Running: Item37" that is "37", and it has to equal the running count: a lost,
        // doubled or swapped line fails here.
        EXPECT_EQ(line.substr(at + 16), std::to_string(running));
    }
    EXPECT_EQ(running, kSteps);
    EXPECT_NE(lines.back().find(" - Passed"), std::string::npos);
    // With 600 steps numbered from 0, the last value written is "599".
    EXPECT_EQ(shown.view->env().lookup(String("v")).toString(), String(wxString::Format("%d", kSteps - 1)));
}

// The longest gap between the ticks of a 5 ms timer while it runs.
class TickGaps : public wxTimer {
public:
    TickGaps() {
        // The start time is set before the timer starts, so the first tick already measures a real
        // gap.
        m_last = std::chrono::steady_clock::now();
        Start(5);
    }
    double longestMs() {
        // Calling Notify() by hand closes the gap that is still open. Without it, a loop blocked
        // since the last tick would go unnoticed.
        Notify();
        return m_longest;
    }
    // Overriding Notify() handles the tick here, with no timer event sent to a window. The steady
    // clock keeps a change of the system time out of the measured gaps.
    void Notify() override {
        const auto now = std::chrono::steady_clock::now();
        m_longest = std::max(m_longest, std::chrono::duration<double, std::milli>(now - m_last).count());
        m_last = now;
    }

private:
    std::chrono::steady_clock::time_point m_last;
    double m_longest = 0;
};

// A child that floods the trace: the window takes its output at most once
// a frame, so the event loop keeps turning (a timer keeps its pace), and
// the moment the run ends the trace holds every byte in order and the last
// status line.
TEST(SequencerView, AFloodOfChildOutputReachesTheTraceWholeWhileTheLoopKeepsTurning) {
    ShownView shown;
    testing_support::TempFolder folder{"seq-view-flood"};
    // 12,000 lines of 100 characters, each numbered: 1.2 MB.
    constexpr int kLines = 12000;
    const std::string body(88, 'x');
    // seq takes only floating-point formats. %g keeps six significant digits, so numbers up to
    // 12000 print in full, padded with zeros to ten places: 7 becomes 0000000007. A count of a
    // million or more would turn into exponent form.
    folder.put("flood.sh", "#!/bin/sh\nseq -f '%010g" + body + "' 1 " + std::to_string(kLines) + "\n");
    namespace fs = std::filesystem;
    // The script is started as a program itself, so it needs the execute permission.
    fs::permissions(folder.file("flood.sh"), fs::perms::owner_all);
    std::string expected;
    for (int i = 1; i <= kLines; ++i) {
        const std::string number = std::to_string(i);
        // Builds the same text as the script, but without line ends, because the comparison below
        // removes them from the trace as well.
        expected += std::string(10 - number.size(), '0') + number + body;
    }

    auto* step = dynamic_cast<SeqItemRunProcess*>(shown.add("SeqItemRunProcess"));
    ASSERT_NE(step, nullptr);
    step->setProgram(String::FromUTF8(folder.file("flood.sh").c_str()));
    step->setTraceOutput(true);
    // Lines already queued are written out first, so that the length taken next marks exactly
    // where this run's text begins.
    shown.view->flushTrace();
    const std::size_t before = shown.view->traceWindow()->GetValue().length();

    // What the window holds the moment the run ends (the view hears of the
    // end first).
    bool ended = false;
    std::size_t pendingAtEnd = 0;
    std::string traceAtEnd;
    // Declared after the variables the handler writes to, so it is destroyed before them when the
    // test ends.
    GuardedObject receiver;
    shown.view->controller().runStateChanged.connect([&](SeqItemState) {
        // State changes during the run are ignored, and once the end has been recorded a later
        // signal cannot overwrite it.
        if (ended || shown.view->controller().running()) return;
        ended = true;
        // Nothing is flushed here on purpose: the handler records what the view has done on its
        // own by the time the run ends.
        pendingAtEnd = shown.view->pendingTraceLength();
        traceAtEnd = utf8(shown.view->traceWindow()->GetValue().Mid(before));
    }, &receiver);
    // The timer starts before the run, so a stall while the child is being launched counts too.
    TickGaps gaps;
    shown.view->runSingleStep(shown.indexOf(step));
    ASSERT_TRUE(runLoopUntil([&] { return !shown.view->controller().running(); }, std::chrono::seconds(60)));
    ASSERT_EQ(step->state(), SeqItemState::Passed) << utf8(step->resultMessage());
    // Read before the assertions below and before the timer stops, so their time is not measured.
    const double longest = gaps.longestMs();
    gaps.Stop();
    // Generous: a frame's write is a few milliseconds, the whole flood into
    // a rich-text field took seconds.
    EXPECT_LT(longest, 500.0);
    ASSERT_TRUE(ended);
    // An empty queue means the view wrote out what was waiting as soon as the run ended, not with
    // a later frame.
    EXPECT_EQ(pendingAtEnd, 0u);
    const std::string passedLine = " - Passed\n";
    ASSERT_GE(traceAtEnd.size(), passedLine.size());
    EXPECT_EQ(traceAtEnd.substr(traceAtEnd.size() - passedLine.size()), passedLine);

    // Each chunk of output loses one line end and the trace adds its own, so
    // the bytes are compared with the line ends taken out.
    const std::string& added = traceAtEnd;
    std::string output;
    for (const char c : added)
        if (c != '\n') output += c;
    // Skips the status lines at the start of the run by looking for the first padded number. From
    // there the output has to match without a break; the closing "Passed" line lies past the
    // compared length.
    const std::size_t first = output.find("0000000001");
    ASSERT_NE(first, std::string::npos);
    // Compared inside EXPECT_TRUE so that a failure prints one sentence instead of two texts of
    // over a megabyte.
    EXPECT_TRUE(output.compare(first, expected.size(), expected) == 0) << "the output is not whole and in order";
}

// A child that never stops writing: the queue of the trace stays within its
// limit, a line tells what was left out, and Cancel shows "Cancelling" with
// the step's name at once and drops what still waits.
TEST(SequencerView, AnEndlessChildKeepsTheTraceBoundedAndCancelStopsItAtOnce) {
    ShownView shown;
    testing_support::TempFolder folder{"seq-view-endless"};
    // Deaf to the close request, so the step stays cancelling until the kill.
    folder.put("endless.sh", "#!/bin/sh\ntrap '' TERM\nexec yes\n");
    namespace fs = std::filesystem;
    fs::permissions(folder.file("endless.sh"), fs::perms::owner_all);
    auto* step = dynamic_cast<SeqItemRunProcess*>(shown.add("SeqItemRunProcess"));
    ASSERT_NE(step, nullptr);
    step->setProgram(String::FromUTF8(folder.file("endless.sh").c_str()));
    // The delay leaves a time between the close request and the kill in which the step can be seen
    // cancelling.
    step->setKillDelay(500);
    shown.view->runSingleStep(shown.indexOf(step));

    std::size_t mostPending = 0;
    // The loop calls this again and again, so it also samples the queue length on the way; the
    // limit is then checked against the largest value seen.
    const auto leftOut = [&] {
        mostPending = std::max(mostPending, shown.view->pendingTraceLength());
        return shown.view->traceLeftOut() > 0;
    };
    ASSERT_TRUE(runLoopUntil(leftOut, std::chrono::seconds(60)));
    EXPECT_LE(mostPending, SequencerView::kTracePendingLimit);
    EXPECT_EQ(utf8(shown.view->statusLabel()->GetLabel()), "Running: " + utf8(step->name()));

    shown.view->cancel();
    // Checked without turning the event loop in between, so the label has to change inside
    // cancel() itself.
    EXPECT_EQ(utf8(shown.view->statusLabel()->GetLabel()), "Cancelling: " + utf8(step->name()));
    // Only the new status line waits.
    EXPECT_LT(shown.view->pendingTraceLength(), 200u);
    ASSERT_TRUE(runLoopUntil([&] { return !shown.view->controller().running(); }, std::chrono::seconds(30)));
    EXPECT_EQ(step->state(), SeqItemState::Canceled);
    EXPECT_EQ(utf8(step->resultMessage()), "Process killed");
    EXPECT_EQ(utf8(shown.view->statusLabel()->GetLabel()), "Canceled: " + utf8(step->name()));
    const std::vector<std::string> lines = traceLines(*shown.view);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find(" - Canceled: " + utf8(step->name())), std::string::npos) << lines.back();
    // The number in the line depends on timing, so only its fixed ending is searched for.
    const auto omitted = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("characters of output left out ...]") != std::string::npos;
    });
    EXPECT_GE(omitted, 1);
}

// A click on Cancel stops the trace of a child that goes on writing until it
// is killed: nothing more of its output is traced, and the line of what was
// left out counts what it wrote meanwhile.
TEST(SequencerView, AClickOnCancelStopsTheTraceOfAChildThatWritesOnUntilItIsKilled) {
    ShownView shown;
    testing_support::TempFolder folder{"seq-view-deaf"};
    folder.put("deaf.sh", "#!/bin/sh\ntrap '' TERM\nexec yes\n");
    namespace fs = std::filesystem;
    fs::permissions(folder.file("deaf.sh"), fs::perms::owner_all);
    auto* step = dynamic_cast<SeqItemRunProcess*>(shown.add("SeqItemRunProcess"));
    ASSERT_NE(step, nullptr);
    step->setProgram(String::FromUTF8(folder.file("deaf.sh").c_str()));
    // A longer delay than in the test above, so the child goes on writing for a while after the
    // click.
    step->setKillDelay(1500);
    shown.view->runSingleStep(shown.indexOf(step));
    // The child's output reaches the window.
    ASSERT_TRUE(runLoopUntil([&] {
        // yes writes lines of a single "y". Waiting for more than ten of them makes sure output is
        // really being traced before the click.
        const std::vector<std::string> lines = traceLines(*shown.view);
        return std::count(lines.begin(), lines.end(), "y") > 10;
    }, std::chrono::seconds(30)));

    gui::wx::Button* cancel = shown.view->cancelButton();
    const wxRect r = cancel->GetScreenRect();
    // Simulated input travels through the window system and the event loop, so the click is
    // handled while output keeps arriving, unlike a direct call to cancel().
    wxUIActionSimulator click;
    click.MouseMove(r.x + r.width / 2, r.y + r.height / 2);
    click.MouseClick();
    ASSERT_TRUE(runLoopUntil([&] { return step->state() == SeqItemState::Canceling; }, std::chrono::seconds(10)));
    // The queue is emptied before the baseline is taken, so the difference computed later covers
    // only what was left out after this point.
    shown.view->flushTrace();
    const std::size_t leftOutAtCancel = shown.view->traceLeftOut();
    ASSERT_TRUE(runLoopUntil([&] { return !shown.view->controller().running(); }, std::chrono::seconds(30)));
    EXPECT_EQ(utf8(step->resultMessage()), "Process killed");
    const std::vector<std::string> lines = traceLines(*shown.view);
    const std::string cancelling = " - Cancelling: " + utf8(step->name());
    // Finds the first "Cancelling" line; the checks below look only at what follows it, since "y"
    // lines before it are expected.
    const auto at = std::find_if(lines.begin(), lines.end(),
                                 [&](const std::string& line) { return line.find(cancelling) != std::string::npos; });
    ASSERT_NE(at, lines.end()) << "no line" << cancelling;
    std::string after;
    for (auto line = at + 1; line != lines.end(); ++line) {
        EXPECT_NE(*line, "y") << "output traced after the cancel";
        // One report is enough: without the break, each further line of output would add a failure
        // of its own.
        if (*line == "y") break;
        after += *line + "\n";
    }
    // What the child wrote while it was being stopped is counted in one
    // line of its own among the lines after the cancel, brought up to date
    // batch after batch, not in a new line for each batch.
    const std::size_t leftOutSinceCancel = shown.view->traceLeftOut() - leftOutAtCancel;
    EXPECT_GT(leftOutSinceCancel, 0u);
    std::vector<std::string> leftOutLines;
    for (auto line = at + 1; line != lines.end(); ++line)
        if (line->find("characters of output left out ...]") != std::string::npos) leftOutLines.push_back(*line);
    ASSERT_EQ(leftOutLines.size(), 1u) << after;
    EXPECT_EQ(leftOutLines[0], "[... " + std::to_string(leftOutSinceCancel) + " characters of output left out ...]")
        << after;
}

TEST(SequencerView, TheContextMenuOffersEntriesByCurrentStepAndLock) {
    ShownView shown;
    SeqItem* plain = shown.add("SeqItemSetVariable");
    SeqItem* group = shown.add("SeqItemGroup");
    auto has = [](const std::vector<std::string>& labels, const char* label) {
        return std::find(labels.begin(), labels.end(), label) != labels.end();
    };
    struct Case {
        const SeqItem* current;
        bool locked;
        // Each flag is what the menu should list. runSelected stands for "Run From Here" as well,
        // and add for "Variables..." too, because those entries appear together.
        bool insert, child, runSelected, add, cut;
    } cases[] = {
        {nullptr, false, false, false, false, true, true},
        {plain, false, true, false, true, true, true},
        {group, false, true, true, true, true, true},
        {group, true, false, false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.current ? utf8(c.current->name()) : "none") << " locked " << c.locked);
        if (c.current)
            shown.select({c.current});
        else
            shown.view->selectNone();
        // The lock is set before the menu is filled, as the entries are chosen at that time.
        shown.page->locked = c.locked;
        const std::vector<std::string> labels = shown.menuLabels();
        EXPECT_EQ(has(labels, "Insert Item..."), c.insert);
        EXPECT_EQ(has(labels, "Add Child Item..."), c.child);
        EXPECT_EQ(has(labels, "Run Selected"), c.runSelected);
        EXPECT_EQ(has(labels, "Run From Here"), c.runSelected);
        EXPECT_EQ(has(labels, "Add Item..."), c.add);
        EXPECT_EQ(has(labels, "Variables..."), c.add);
        EXPECT_EQ(has(labels, "Cut"), c.cut);
        EXPECT_TRUE(has(labels, "Run All"));
        EXPECT_TRUE(has(labels, "Select All"));
    }
}

// The edit entries are the edit commands' own: their help ids, and the
// shortcuts the menu bar shows for them.
TEST(SequencerView, TheEditEntriesAreTheCommandsWithTheirShortcuts) {
    ShownView shown;
    shown.add("SeqItemSetVariable");
    gw::MenuPopup menu;
    shown.view->addContextMenuItems(menu, MenuStyleOwn, nullptr);
    std::map<std::string, std::string> shortcuts;
    for (wxMenuItem* item : menu.GetMenuItems())
        if (auto* own = dynamic_cast<gw::MenuItem*>(item); own && !own->helpId().empty())
            shortcuts[own->helpId()] = utf8(String(gw::shownShortcutText(*item)));
    const std::map<std::string, std::string> want{
            {"actions/editCut", "Ctrl+X"},    {"actions/editCopy", "Ctrl+C"},  {"actions/editPaste", "Ctrl+V"},
            {"actions/editDelete", "Delete"}, {"actions/selectAll", "Ctrl+A"}, {"actions/selectNone", "Escape"}};
    // Only the six listed ids are required; further entries in the menu do no harm. The presence
    // check comes first because operator[] would add an empty entry for a missing id.
    for (const auto& [id, key] : want) {
        ASSERT_TRUE(shortcuts.count(id)) << id << " is in the menu";
        EXPECT_EQ(shortcuts[id], key) << id;
    }
}

TEST(SequencerView, ACopiedGroupWithItsChildPastesOnceAndNamesGoOnAfterThePaste) {
    ShownView shown;
    SeqItem* group = shown.add("SeqItemGroup");
    SeqItem* child = shown.add("SeqItemWait", SequencerView::Placement::Child, shown.indexOf(group));
    SeqItem* last = shown.add("SeqItemWait");
    EXPECT_EQ(shown.names(), "Item1 >Item2 Item3");

    // The child is selected together with its group, which already contains it. It has to be
    // copied only as part of the group; otherwise the paste would bring a second Item2.
    shown.select({group, child});
    shown.view->copy();
    // The paste goes in front of the current step, and the pasted steps keep their names, so two
    // steps called Item1 are allowed.
    shown.select({last});
    shown.view->paste();
    EXPECT_EQ(shown.names(), "Item1 >Item2 Item1 >Item2 Item3");
    // The counter is past Item3 already: the next name skips what exists.
    EXPECT_EQ(utf8(shown.view->newStepName()), "Item4");

    // Clipboard text that is no archive with "items" pastes nothing.
    {
        // The block closes the clipboard again before paste() needs it. The locker offers only
        // operator!, hence the double negative in the assertion.
        wxClipboardLocker locker;
        ASSERT_FALSE(!locker);
        // The clipboard takes over the data object, so it is not deleted here.
        wxTheClipboard->SetData(new wxTextDataObject("<other><test/></other>"));
    }
    shown.view->paste();
    EXPECT_EQ(shown.names(), "Item1 >Item2 Item1 >Item2 Item3");

    // A damaged sequence, cut short or nested past what a file may hold, is
    // refused whole with a message, as such a file is.
    shown.select({group, child});
    // The clipboard now holds the foreign text, so the group is copied once more to get a genuine
    // archive to damage.
    shown.view->copy();
    wxString copied;
    {
        wxClipboardLocker locker;
        ASSERT_FALSE(!locker);
        wxTextDataObject data;
        ASSERT_TRUE(wxTheClipboard->GetData(data));
        copied = data.GetText();
    }
    std::string deep;
    // 20,000 open levels that are never closed: deep enough to exhaust a reader that recursed
    // without a limit.
    for (int i = 0; i < 20000; ++i) deep += "<items><item class=\"SeqItemGroup\"><properties/>";
    for (const wxString& damaged : {copied.Left(copied.length() / 2), wxString::FromUTF8(deep.c_str())}) {
        {
            wxClipboardLocker locker;
            ASSERT_FALSE(!locker);
            wxTheClipboard->SetData(new wxTextDataObject(damaged));
        }
        // Collects the message box's text, which the check below reads. It is made anew for each
        // damaged text, so the second check cannot be met by the first message.
        AutomationCallScope boxes;
        shown.view->paste();
        EXPECT_NE(boxes.text().find("Corrupted XML text"), std::string::npos) << boxes.text();
        EXPECT_EQ(shown.names(), "Item1 >Item2 Item1 >Item2 Item3");
    }
}

TEST(SequencerView, ARowTakesADropIntoAGroupOnlyInItsMiddleThird) {
    // The row covers y 30 to 59. For a group, 41 to 48 means into it, up to 40 before it and from
    // 49 after it. A plain step has no middle zone and splits at half height: 44 is before, 45 is
    // after.
    const wxRect row(0, 30, 100, 30);
    struct Case {
        int y;
        bool group;
        SequencerTreeGrid::DropMode mode;
    } cases[] = {
        {30, true, SequencerTreeGrid::DropBefore}, {40, true, SequencerTreeGrid::DropBefore},
        {41, true, SequencerTreeGrid::DropInto},   {48, true, SequencerTreeGrid::DropInto},
        {49, true, SequencerTreeGrid::DropAfter},  {59, true, SequencerTreeGrid::DropAfter},
        {44, false, SequencerTreeGrid::DropBefore}, {45, false, SequencerTreeGrid::DropAfter},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SequencerTreeGrid::dropModeAt(c.y, row, c.group), c.mode) << c.y << (c.group ? " group" : "");
}

TEST(SequencerView, DraggedStepsMoveIntoAGroupOrBesideAStep) {
    ShownView shown;
    SeqItem* group = shown.add("SeqItemGroup");
    SeqItem* a = shown.add("SeqItemWait");
    SeqItem* b = shown.add("SeqItemWait");
    SequencerTreeGrid* grid = shown.view->grid();
    // Gives a screen point inside a step's Name cell, the fraction counting down from the cell's
    // top. The row is looked up at each call because every move changes it.
    auto screenPoint = [&](const SeqItem* step, double fraction) {
        const wxRect cell = grid->clientCellRect(grid->fromRoot(shown.indexOf(step)).row(), 1);
        return grid->viewport()->ClientToScreen(
            wxPoint(cell.x + cell.width / 2, cell.y + int(cell.height * fraction)));
    };
    // Plays a whole drag by calling the grid's handlers, without mouse movement. finishDrag runs
    // whether or not the drop was accepted, so the next drag starts from a finished one.
    auto drag = [&](const SeqItem* moved, const wxPoint& to) {
        shown.select({moved});
        gw::startDrag(grid, 1, screenPoint(moved, 0.5), grid);
        grid->onDragStart(screenPoint(moved, 0.5));
        const bool dropped = grid->onDrop(false, to);
        gw::DragEventHandler::instance().finishDrag(true);
        return dropped;
    };
    // Half height is the middle third of the group's row, so Item3 becomes its child.
    EXPECT_TRUE(drag(b, screenPoint(group, 0.5)));
    EXPECT_EQ(shown.names(), "Item1 >Item3 Item2");
    // A tenth of the height lies in the upper third, so Item2 goes before the group and not into
    // it.
    EXPECT_TRUE(drag(a, screenPoint(group, 0.1)));
    EXPECT_EQ(shown.names(), "Item2 Item1 >Item3");
    // Below the last row nothing moves.
    const wxPoint below = grid->viewport()->ClientToScreen(wxPoint(20, grid->viewport()->GetClientSize().y - 2));
    EXPECT_FALSE(drag(a, below));
    EXPECT_EQ(shown.names(), "Item2 Item1 >Item3");
}

TEST(SequencerView, VariablesShowInOneLiveDialog) {
    ShownView shown;
    shown.view->showVariables();
    SeqVarDialog* dialog = shown.view->variablesDialog();
    ASSERT_NE(dialog, nullptr);
    // A second request has to return the dialog that is already open, which the pointer comparison
    // confirms.
    shown.view->showVariables();
    EXPECT_EQ(shown.view->variablesDialog(), dialog);
    EXPECT_EQ(dialog->model().rowCount(ModelIndex()), 0);
    EXPECT_EQ(dialog->model().columnHeaderText(0, ModelIndex()), String("Name"));
    EXPECT_EQ(dialog->model().columnHeaderText(1, ModelIndex()), String("Value"));
    // The variable is set while the dialog is open and nothing asks it to reload, so the new row
    // shows that it follows the environment.
    shown.view->env().setVariable(String("speed"), Variant(int32_t(7)));
    ASSERT_TRUE(runLoopUntil([&] { return dialog->table()->rowCount() == 1; }));
    EXPECT_EQ(dialog->table()->cellText(0, 0), String("speed"));
    EXPECT_EQ(dialog->table()->cellText(0, 1), String("7"));
    dialog->Close();
    // The view has to forget a closed dialog; otherwise the next showVariables() would hand out a
    // pointer to a destroyed window.
    ASSERT_TRUE(runLoopUntil([&] { return shown.view->variablesDialog() == nullptr; }));
    shown.view->showVariables();
    EXPECT_NE(shown.view->variablesDialog(), nullptr);
}

// A view placed low on a page keeps its step rows in sight: the trace gives
// up its height before the steps do, and the buttons sit below the rows.
TEST(SequencerView, ALowViewShowsItsStepsAboveTheButtons) {
    ShownView shown(wxSize(516, 185));
    std::vector<SeqItem*> steps;
    for (const char* kind : {"SeqItemSetVariable", "SeqItemGroup", "SeqItemWait"}) steps.push_back(shown.add(kind));
    // The window gets its size through events, so the positions are read only once the low height
    // has taken effect.
    ASSERT_TRUE(runLoopUntil([&] { return shown.view->GetClientSize().y <= 185; }));
    SequencerTreeGrid* grid = shown.view->grid();
    const wxRect last = grid->clientCellRect(grid->fromRoot(shown.indexOf(steps[2])).row(), 2);
    const wxRect rows = grid->viewport()->GetScreenRect();
    const wxRect button = shown.view->runButton()->GetScreenRect();
    // The cell is measured in viewport coordinates and the grid and button in screen coordinates,
    // so each comparison stays within one system.
    EXPECT_LE(last.GetBottom(), grid->viewport()->GetClientSize().y);
    EXPECT_LE(rows.GetBottom(), button.GetTop());
}

TEST(SequencerView, ALayoutKeepsSplittersColumnsThePropertyGridAndTheSequence) {
    // These outlive the first view, so the second one can get the layout only through the saved
    // text.
    String saved;
    std::string names;
    String xsplit;
    {
        ShownView shown;
        SeqItem* group = shown.add("SeqItemGroup");
        shown.add("SeqItemWait", SequencerView::Placement::Child, shown.indexOf(group));
        shown.add("SeqItemSetVariable");
        shown.view->xSplitter()->setSashPosition(321, -1);
        shown.view->setPropertiesShown(false);
        names = shown.names();
        xsplit = shown.view->xSplitter()->saveState();
        ArchiveXml archive(Archive::Save);
        {
            ArchiveElement element(archive, L"view");
            shown.view->serialize(archive);
        }
        archive.toString(saved, false);
    }
    EXPECT_NE(utf8(saved).find("show_properties"), std::string::npos);
    EXPECT_NE(utf8(saved).find("columns"), std::string::npos);
    ShownView loaded;
    loaded.add("SeqItemWait");  // replaced by what the layout holds
    ArchiveXml archive(Archive::Load);
    archive.fromString(saved);
    {
        // The element name has to be the one used when saving, and it is opened only after the
        // text has been read in.
        ArchiveElement element(archive, L"view");
        loaded.view->serialize(archive);
    }
    EXPECT_EQ(loaded.names(), names);
    EXPECT_FALSE(loaded.view->propertiesShown());
    // The splitter is compared through its saved state, so the test does not depend on the exact
    // position the window accepted.
    EXPECT_EQ(loaded.view->xSplitter()->saveState(), xsplit);
}

}  // namespace
}  // namespace vorn
