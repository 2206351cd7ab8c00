// The channel properties dialog over a small PC log opened in a real log
// context, driven through the X server.
#include "logdata/view/gui/ChannelPropertiesDialog.h"

#include "framework/core/FsPath.h"
#include "framework/gui/colour/ColourPicker.h"
#include "framework/gui/controls/Button.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"
#include "framework/testsupport/TempFolder.h"
#include "logdata/config/ChannelsModel.h"
#include "logdata/config/context/LogContextImpl.h"
#include "logdata/config/gui/UnitSelector.h"
#include "logdata/files/LogChannelInfo.h"
#include "logdata/files/LogFile.h"
#include "logdata/formats/LogFileTypes.h"
#include "logdata/formats/vlo/VloWriter.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace yev {
namespace {

using vorn::String;
using vorn::testing_support::focusAndWait;
using vorn::testing_support::runLoopUntil;
using vorn::testing_support::TempFolder;

// Notes the end of loading for runLoopUntil() to poll. The success flag means something only once
// loaded is true.
struct LoadWatch : vorn::GuardedObject, vorn::EventHandler<events::LogLoaded> {
    void handle(const events::LogLoaded& e) override {
        loaded = true;
        success = e.success;
    }
    bool loaded = false;
    bool success = false;
};

// Answers that B's maths may be edited, and records the requests.
class MathsContext : public LogContextImpl {
public:
    // For other channels the answer is no, so a dialog for A has no edit button while one for B
    // has.
    bool mayEditMaths(LogChannel& channel) override { return channel.name() == L"B"; }
    void editMaths(LogChannel& channel, wxWindow* parent) override { edits.emplace_back(channel.name(), parent); }
    std::vector<std::pair<String, wxWindow*>> edits;
};

// One PC-log channel: its outputs (name and units) and 16-bit samples every
// 10 ms.
struct Plan {
    // All outputs of one source share its samples, which is how A and B come to have identical
    // values.
    const char* source;
    std::vector<std::pair<const char*, const char*>> outputs;
    std::vector<uint16_t> values;
};

// Channels A and B with 100 samples each, C with 70, written by the
// program's own PC-log writer.
bool writeSmallLog(const String& path) {
    std::vector<Plan> plans(2);
    plans[0].source = "ObjA";
    plans[0].outputs = {{"A", "temperature:degC"}, {"B", "temperature:degC"}};
    // A and B run from 1000 up to 1099, the range that the calculated scale is checked against
    // later. C falls from 500 to 431.
    for (uint16_t i = 0; i < 100; ++i) plans[0].values.push_back(uint16_t(1000 + i));
    plans[1].source = "ObjC";
    plans[1].outputs = {{"C", "pressure:kPa"}};
    for (uint16_t i = 0; i < 70; ++i) plans[1].values.push_back(uint16_t(500 - i));
    vorn::VloWriter writer;
    if (!writer.open(path)) return false;
    bool ok = true;
    for (const Plan& plan : plans) {
        vorn::VloSourceChannel description;
        description.srcName = plan.source;
        for (const auto& [name, units] : plan.outputs) {
            vorn::VloOutputChannel output;
            output.name = name;
            output.units = units;
            description.outputs.push_back(output);
        }
        vorn::VloChannelSpec spec;
        spec.typeCode = 2;
        spec.offsetSize = vorn::kVloAutomaticOffsetSize;
        // A tick is 1/1000 s, so the step of 10 ticks below makes the 10 ms between samples.
        spec.tickNumerator = 1;
        spec.tickDenominator = 1000;
        spec.description = description.toXml();
        spec.source = description;
        const std::size_t c = writer.addChannel(spec);
        uint64_t tick = 0;
        for (const uint16_t v : plan.values) {
            // Low byte first: 1000 is 0x03E8 and becomes E8, 03. The remaining bytes are zero.
            uint8_t bytes[8] = {uint8_t(v), uint8_t(v >> 8)};
            // The write stands before "&& ok", so that it still runs for the later samples after
            // one has failed, while the failure is kept.
            ok = writer.channel(c).writeSample(tick, bytes) && ok;
            tick += 10;
        }
    }
    // Closed before returning, because the tests open the same file straight afterwards.
    writer.close();
    return ok;
}

// Gives each test its own log file, context and owner window, with the log fully loaded before the
// test body starts. TearDown takes them apart in the opposite direction: dialogs, logs, context,
// then the owner.
class ChannelPropertiesDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The formats must be registered before the log is opened below.
        registerLogFormats();
        const String path = vorn::fromNativePath(folder.file("small.ZolPcLog"));
        ASSERT_TRUE(writeSmallLog(path));
        context = std::make_unique<MathsContext>();
        // Added before the file is opened, so that the loaded event cannot be missed.
        context->addListener(&watch);
        file = context->openFiles().openLogFile(path);
        ASSERT_TRUE(runLoopUntil([&] { return watch.loaded; }));
        ASSERT_TRUE(watch.success);
        // The tests look channels up by name and use the result unchecked, so a missing one stops
        // the setup here.
        for (const char* name : {"A", "B", "C"}) ASSERT_TRUE(model().findChannel(String(name))) << name;
        owner = new wxFrame(nullptr, wxID_ANY, "owner", wxPoint(20, 20), wxSize(200, 100));
        owner->Show();
    }
    void TearDown() override {
        // Loops over a copy, since a dialog that goes away also leaves the list of open dialogs.
        for (ChannelPropertiesDialog* d : std::vector<ChannelPropertiesDialog*>(ChannelPropertiesDialog::openDialogs()))
            d->Destroy();
        // Destroy() on a top-level window only schedules its deletion, so the loop has to run
        // before the logs and the context go.
        runLoopUntil([] { return ChannelPropertiesDialog::openDialogs().empty(); });
        // The context is already null after the test that resets it itself.
        if (context) context->openFiles().closeAll();
        file.reset();
        context.reset();
        // A SetUp that failed before the frame leaves none to destroy.
        if (owner) owner->Destroy();
        // Waits for the owner too, so that the next test does not start with windows left from
        // this one.
        runLoopUntil([] { return wxTopLevelWindows.empty(); });
    }

    ChannelsModel& model() { return context->channelsModel(); }
    LogChannelPtr channel(const char* name) { return model().findChannel(String(name)); }
    // Returns null when none of the names is a channel. Otherwise it waits until the dialog is on
    // the screen, because simulated clicks need a visible window. The result may be a dialog that
    // was already open.
    ChannelPropertiesDialog* openFor(std::vector<String> names) {
        ChannelPropertiesDialog* d = ChannelPropertiesDialog::openForNames(*context, owner, names);
        if (d) runLoopUntil([&] { return d->IsShownOnScreen(); });
        return d;
    }
    static void click(wxWindow* window) {
        wxUIActionSimulator sim;
        const wxRect r = window->GetScreenRect();
        // Aims 8 pixels in from the left at half height, to hit the box of a check box and not the
        // empty space after a short label.
        sim.MouseMove(r.GetPosition() + wxPoint(8, r.height / 2));
        sim.MouseClick();
    }

    // Members are destroyed in reverse order, so the folder goes last, after whatever may still
    // use the file in it, and the watch outlives the context it listens to.
    TempFolder folder{"calvix-properties"};
    LoadWatch watch;
    std::unique_ptr<MathsContext> context;
    LogFilePtr file;
    wxFrame* owner = nullptr;
};

TEST_F(ChannelPropertiesDialogTest, SummaryAgreesOnAllOrSaysMixed) {
    struct Case {
        std::vector<String> names;
        const wchar_t *name, *type, *samples;
    } cases[] = {
        {{L"A"}, L"A", L"Logged", L"100"},
        {{L"A", L"B"}, L"[Multiple Selection]", L"", L"100 [on all]"},
        {{L"A", L"C"}, L"[Multiple Selection]", L"", L"Mixed"},
        {{L"A", L"nowhere"}, L"A", L"Logged", L"100"},
    };
    // A and B both have 100 samples, hence "[on all]"; A with 100 and C with 70 gives "Mixed". The
    // unknown name is dropped, so that case has to look just like A alone.
    for (const Case& c : cases) {
        ChannelPropertiesDialog* d = openFor(c.names);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->nameLabel()->GetLabel(), c.name);
        EXPECT_EQ(d->typeLabel()->GetLabel(), c.type);
        EXPECT_EQ(d->samplesLabel()->GetLabel(), c.samples);
        EXPECT_EQ(d->GetTitle(), "Channel Properties");
        // Counts the channels found, not the names asked for.
        const bool several = c.names.size() > 1 && c.names[1] != L"nowhere";
        // One colour cannot stand for several channels, so the picker is off for them, and "Auto"
        // is left undetermined.
        EXPECT_EQ(d->colourPicker()->IsEnabled(), !several);
        EXPECT_EQ(d->maximumAuto()->Get3StateValue() == wxCHK_UNDETERMINED, several);
        d->Destroy();
        // Without this wait the next case could be handed the dialog that is just closing.
        ASSERT_TRUE(runLoopUntil([] { return ChannelPropertiesDialog::openDialogs().empty(); }));
    }
    // With no channel left there is nothing to show, and no dialog is made.
    EXPECT_EQ(openFor({L"nowhere"}), nullptr);
    EXPECT_EQ(ChannelPropertiesDialog::open(*context, {}, owner), nullptr);
}

TEST_F(ChannelPropertiesDialogTest, OneDialogPerChannelSet) {
    ChannelPropertiesDialog* a = openFor({L"A"});
    EXPECT_EQ(openFor({L"A"}), a);
    ChannelPropertiesDialog* ab = openFor({L"A", L"B"});
    EXPECT_NE(ab, a);
    // The order of the names counts: B, A is a different set from A, B and gets a dialog of its
    // own.
    ChannelPropertiesDialog* ba = openFor({L"B", L"A"});
    EXPECT_NE(ba, ab);
    // B alone: the dialog whose first channel is B is raised.
    EXPECT_EQ(openFor({L"B"}), ba);
    // Five requests so far have made three dialogs: A, then A with B, then B with A.
    EXPECT_EQ(ChannelPropertiesDialog::openDialogs().size(), 3u);
    a->Close(true);
    ASSERT_TRUE(runLoopUntil([] { return ChannelPropertiesDialog::openDialogs().size() == 2; }));
    // With A's own dialog gone, the first dialog whose first channel is A.
    EXPECT_EQ(openFor({L"A"}), ab);
}

TEST_F(ChannelPropertiesDialogTest, TwoChannelsGetOnlyWhatTheUserSet) {
    // The two minimum bounds differ on purpose: if the dialog wrote its minimum to both channels,
    // at least one of them would change.
    BoundSetting lowA{true, -7.0, 3}, lowB{true, -9.0, 3}, high{false, 0.0, 0};
    model().setViewRange(L"A", lowA, high);
    model().setViewRange(L"B", lowB, high);
    // Set for A alone, so that a stored value for B would show that the dialog had written the
    // decimals.
    model().setDecimalPlaces(L"A", 2);
    ChannelPropertiesDialog* d = openFor({L"A", L"B"});
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->minimumEdit()->IsEnabled());
    EXPECT_FALSE(d->maximumEdit()->IsEnabled());

    // A click settles the maximum's "Auto"; it comes out unchecked or checked.
    click(d->maximumAuto());
    ASSERT_TRUE(runLoopUntil([&] { return d->maximumAuto()->Get3StateValue() != wxCHK_UNDETERMINED; }));
    // A click on an undetermined box may settle it either way; only the unchecked state lets the
    // maximum be typed.
    if (d->maximumAuto()->Get3StateValue() == wxCHK_CHECKED) {
        click(d->maximumAuto());
        ASSERT_TRUE(runLoopUntil([&] { return d->maximumAuto()->Get3StateValue() == wxCHK_UNCHECKED; }));
    }
    ASSERT_TRUE(runLoopUntil([&] { return d->maximumEdit()->IsEnabled(); }));
    // Settling one bound must leave the other undetermined and its field disabled.
    EXPECT_FALSE(d->minimumEdit()->IsEnabled());
    ASSERT_TRUE(focusAndWait(d->maximumEdit()));
    d->maximumEdit()->SelectAll();
    wxUIActionSimulator().Text("250");
    // Text is applied while it is typed, so the model may hold 2 and 25 first; the wait is for the
    // whole 250.
    ASSERT_TRUE(runLoopUntil([&] { return model().settings(L"B").viewMaximum.value == 250.0; }));
    for (const wchar_t* name : {L"A", L"B"}) {
        const ChannelSettings& s = model().settings(name);
        EXPECT_TRUE(s.viewMaximum.set) << name;
        EXPECT_EQ(s.viewMaximum.value, 250.0) << name;
        EXPECT_EQ(s.viewMaximum.mode, 3) << name;
    }
    // The minimum bounds and the decimal places were left as they were.
    EXPECT_EQ(model().settings(L"A").viewMinimum, lowA);
    EXPECT_EQ(model().settings(L"B").viewMinimum, lowB);
    EXPECT_EQ(model().storedDecimalPlaces(L"A"), 2);
    EXPECT_EQ(model().storedDecimalPlaces(L"B"), -1);

    // The calculated range is the recorded one, from every sample.
    for (const char* name : {"A", "B"}) {
        // The statistics are computed here so that the range read below covers all 100 samples.
        channel(name)->computeStatistics();
        ASSERT_EQ(channel(name)->info()->rangeMaximum(), 1099.0) << name;
    }
    d->calculatedScaleViewRange();
    // Both channels hold the same samples, so one pair of numbers, 1000 and 1099, fits both.
    EXPECT_EQ(d->minimumEdit()->GetValue(), "1000");
    EXPECT_EQ(d->maximumEdit()->GetValue(), "1099");
    for (const wchar_t* name : {L"A", L"B"}) {
        const ChannelSettings& s = model().settings(name);
        // The mode goes back from 3 to 0 on both bounds, which tells the calculated range from the
        // typed one.
        EXPECT_EQ(s.viewMinimum.mode, 0) << name;
        EXPECT_EQ(s.viewMaximum.mode, 0) << name;
        EXPECT_TRUE(s.viewMinimum.set) << name;
        EXPECT_EQ(s.viewMinimum.value, 1000.0) << name;
    }
}

TEST_F(ChannelPropertiesDialogTest, OneChannelWritesUnitsAndAlarms) {
    ChannelPropertiesDialog* d = openFor({L"C"});
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->baseUnits()->units(), vorn::units::UnitID(L"kPa", L"pressure"));
    ASSERT_TRUE(d->displayUnits()->IsEnabled());
    // Only units of the channel's own quantity are offered.
    EXPECT_EQ(d->displayUnits()->quantityFilter(), L"pressure");
    EXPECT_FALSE(d->alarmMaximumEdit()->IsEnabled());
    click(d->alarmMaximumEnabled());
    // Checking the box alone already sets the alarm in the model, before any number is typed.
    ASSERT_TRUE(runLoopUntil([&] { return model().settings(L"C").alarmMaximum.set; }));
    ASSERT_TRUE(d->alarmMaximumEdit()->IsEnabled());
    ASSERT_TRUE(focusAndWait(d->alarmMaximumEdit()));
    d->alarmMaximumEdit()->SelectAll();
    wxUIActionSimulator().Text("480");
    ASSERT_TRUE(runLoopUntil([&] { return model().settings(L"C").alarmMaximum.value == 480.0; }));
    // The minimum alarm has its own box and must not follow the maximum.
    EXPECT_FALSE(model().settings(L"C").alarmMinimum.set);

    d->displayUnits()->setUnits(vorn::units::UnitID(L"bar", L"pressure"));
    // Checked without running the event loop: the new units have to be in the model when
    // setUnits() returns.
    EXPECT_EQ(model().settings(L"C").displayUnits, vorn::units::UnitID(L"bar", L"pressure"));
}

TEST_F(ChannelPropertiesDialogTest, EditAsksTheContextAndOkAppliesWhileEscapeOnlyCloses) {
    ChannelPropertiesDialog* a = openFor({L"A"});
    // For a channel whose maths may not be edited the button is missing altogether, not just
    // disabled.
    EXPECT_EQ(a->editMathsButton(), nullptr);
    ChannelPropertiesDialog* b = openFor({L"B"});
    ASSERT_NE(b->editMathsButton(), nullptr);
    click(b->editMathsButton());
    ASSERT_TRUE(runLoopUntil([&] { return !context->edits.empty(); }));
    // The context must get the dialog as parent window, so that an editor it opens can belong to
    // that dialog.
    EXPECT_EQ(context->edits.front(), std::make_pair(String(L"B"), static_cast<wxWindow*>(b)));

    // Escape closes; what was already applied stays.
    b->decimalPlaces()->SetValue(4);
    b->decimalsAuto()->Set3StateValue(wxCHK_UNCHECKED);
    // Puts the focus into B's dialog, so that Escape reaches it and not the one for A.
    ASSERT_TRUE(focusAndWait(b->globalColourOnAll()));
    wxUIActionSimulator().Char(WXK_ESCAPE);
    ASSERT_TRUE(runLoopUntil([] { return ChannelPropertiesDialog::openDialogs().size() == 1; }));
    // The model answers -1 for a channel without stored decimal places, so the 4 was not written.
    EXPECT_EQ(model().storedDecimalPlaces(L"B"), -1);

    // OK writes the controls, then closes.
    a->decimalPlaces()->SetValue(5);
    a->decimalsAuto()->Set3StateValue(wxCHK_UNCHECKED);
    wxWindow* ok = a->FindWindow(wxID_OK);
    ASSERT_NE(ok, nullptr);
    click(ok);
    ASSERT_TRUE(runLoopUntil([] { return ChannelPropertiesDialog::openDialogs().empty(); }));
    EXPECT_EQ(model().storedDecimalPlaces(L"A"), 5);
}

TEST_F(ChannelPropertiesDialogTest, GlobalColourOnAllFollowsTheModelBothWays) {
    ChannelPropertiesDialog* d = openFor({L"A", L"B"});
    EXPECT_FALSE(d->globalColourOnAll()->GetValue());
    model().setGlobalColourOnAll(true);
    // The model's change reaches the dialog within the call, without the event loop.
    EXPECT_TRUE(d->globalColourOnAll()->GetValue());
    click(d->globalColourOnAll());
    // The other direction starts from a real click, so here the loop has to run first.
    ASSERT_TRUE(runLoopUntil([&] { return !model().globalColourOnAll(); }));
    EXPECT_FALSE(d->globalColourOnAll()->GetValue());
    // Several channels: neither colour nor the global-colour flag is written.
    EXPECT_FALSE(model().settings(L"A").useGlobalColour);
    EXPECT_FALSE(d->globalColour()->IsEnabled());
}

TEST_F(ChannelPropertiesDialogTest, ClosingTheContextDestroysItsDialogs) {
    ASSERT_NE(openFor({L"A"}), nullptr);
    ASSERT_NE(openFor({L"A", L"C"}), nullptr);
    // The logs are still open: the context's going alone closes the dialogs.
    file.reset();
    // The last owner goes while two dialogs are open, so they must let go of the context by
    // themselves.
    context.reset();
    // The dialogs may be gone at once or only after the loop has run; both are accepted.
    EXPECT_TRUE(ChannelPropertiesDialog::openDialogs().empty() ||
                runLoopUntil([] { return ChannelPropertiesDialog::openDialogs().empty(); }));
    // Runs only if the wait above failed, and then checks that no leftover dialog still points to
    // the destroyed context.
    for (ChannelPropertiesDialog* d : ChannelPropertiesDialog::openDialogs()) EXPECT_EQ(d->context(), nullptr);
}

TEST_F(ChannelPropertiesDialogTest, ClosingTheLogDropsItsChannelsAndThenTheDialog) {
    ChannelPropertiesDialog* d = openFor({L"A", L"C"});
    ASSERT_NE(d, nullptr);
    // Both channels come from the one log, so the dialog loses all it shows and has to close by
    // itself.
    context->openFiles().closeAll();
    EXPECT_TRUE(runLoopUntil([] { return ChannelPropertiesDialog::openDialogs().empty(); }));
}

TEST_F(ChannelPropertiesDialogTest, ZeroOffsetAndUnitsFollowWhatTheChannelsShare) {
    // A keeps its default, which is on, so the pair A and B disagrees.
    model().setZeroOffset(L"B", false);
    struct Case {
        std::vector<String> names;
        wxCheckBoxState zeroOffset;
        bool displayEnabled;
        vorn::units::UnitID base;
    } cases[] = {
        {{L"A"}, wxCHK_CHECKED, true, vorn::units::UnitID(L"degC", L"temperature")},
        {{L"B"}, wxCHK_UNCHECKED, true, vorn::units::UnitID(L"degC", L"temperature")},
        {{L"A", L"B"}, wxCHK_UNDETERMINED, true, vorn::units::UnitID(L"degC", L"temperature")},
        {{L"A", L"C"}, wxCHK_CHECKED, false, vorn::units::UnitID()},
    };
    // Zero offset and units are judged apart: A and C agree on the offset but not on the quantity,
    // so their box is checked while the display units are disabled and the base units empty.
    for (const Case& c : cases) {
        ChannelPropertiesDialog* d = openFor(c.names);
        ASSERT_NE(d, nullptr);
        ASSERT_NE(d->zeroOffset(), nullptr);
        EXPECT_EQ(d->zeroOffset()->Get3StateValue(), c.zeroOffset) << c.names.size();
        EXPECT_EQ(d->displayUnits()->IsEnabled(), c.displayEnabled) << c.names.size();
        EXPECT_EQ(d->baseUnits()->units(), c.base) << c.names.size();
        // The base units can be changed for a single channel only, even where two channels share
        // them.
        EXPECT_EQ(d->baseUnits()->IsEnabled(), c.names.size() == 1);
        d->Destroy();
        ASSERT_TRUE(runLoopUntil([] { return ChannelPropertiesDialog::openDialogs().empty(); }));
    }
    // The box acts at once on every selected channel.
    ChannelPropertiesDialog* d = openFor({L"A", L"B"});
    // A and B disagree here, so the box starts undetermined.
    click(d->zeroOffset());
    ASSERT_TRUE(runLoopUntil([&] { return d->zeroOffset()->Get3StateValue() != wxCHK_UNDETERMINED; }));
    // The click may settle the box either way, so the model is compared with the state it took and
    // not with a fixed value.
    const bool on = d->zeroOffset()->Get3StateValue() == wxCHK_CHECKED;
    EXPECT_EQ(model().settings(L"A").zeroOffset, on);
    EXPECT_EQ(model().settings(L"B").zeroOffset, on);
}

}  // namespace
}  // namespace yev
