// The PC-logging objects through late-bound calls: what they decide
// themselves over a view that records what it is asked (refusals without the
// view, the index and rate checks, the running state, start and stop, the
// older names), and the export of a real PC log as a job.
#include "app/base/core/PcLoggingServices.h"
#include "app/gui/automation/ComApplication.h"
#include "app/gui/automation/ComFileOptions.h"
#include "app/gui/automation/tests/FakeHost.h"
#include "app/gui/automation/tests/LateBound.h"
#include "framework/core/Files.h"
#include "framework/testsupport/TempFolder.h"
#include "logdata/formats/vlo/VloWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

using namespace vorn;
using namespace vorn::automation;
using namespace vorn::automation::testing;
using com::AutomationValue;

namespace {

// Exercises the PC-logging automation object and its exporter through late-bound calls, checking
// both what the caller gets back and what reached the view behind it. The fixture installs fake
// services, takes the logging object from the application and gives it up again at the end. No
// view exists until CreateTab asks the services for one, so the tests of view members open it
// first. The view writes the requests that change something into one ordered list, which the tests
// compare as a whole. The export test needs no view: it writes a small log into a temporary
// folder, exports it, and waits on the job before looking at the output.
std::string utf8(const String& s) { return s.utf8_string(); }
// The HRESULT is not looked at, so a test that must tell failure from an empty text has to check
// it separately.
std::string textOf(const Answer& a) { return utf8(stringFromBstr(a.result.textValue())); }
int64_t integerOf(const Answer& a) { return a.result.integerValue(); }

// A channel list of names; a name starting with "?" is unknown.
struct RecordingView : PcLoggingView {
    // Tests also set this state directly: 0 must read as not running, 1 and 2 both as running.
    int loggingState() const override { return state; }
    // The request is recorded before canStart is tested, so a refused start appears in calls as
    // well. A refusal leaves state and logFile as they were.
    bool requestStart() override {
        calls.push_back("start");
        if (!canStart) return false;
        state = 1;
        logFile = String("/logs/run_0001.ZolPcLog");
        return true;
    }
    void requestStop() override {
        calls.push_back("stop");
        state = 0;
        // The name changes here on purpose: an object that asked for it only after stopping would
        // return this text instead of the run's file.
        logFile = String("after the stop");
    }
    String logFileName() const override { return logFile; }
    void addMarker() override { calls.push_back("marker"); }
    String folder() const override { return folderText; }
    // The text is stored even when the answer is false, so a refused folder still replaces the
    // earlier one in folderText.
    bool setFolder(const String& text) override {
        folderText = text;
        return !text.StartsWith("?");
    }
    String filenameFormat() const override { return format; }
    bool setFilenameFormat(const String& text) override {
        format = text;
        return true;
    }
    unsigned channelCount() const override { return unsigned(names.size()); }
    String channelName(int index) const override {
        // A row outside the list gives "?!" rather than an empty name. With two names, row 2 would
        // show "?!" if the object passed it on, while the test expects "" from the object's own
        // check.
        return index >= 0 && index < int(names.size()) ? String::FromUTF8(names[std::size_t(index)]) : String("?!");
    }
    // Answers false while addChannel and removeChannel answer true, so a test can see that the
    // view's answer is handed back unchanged. None of the three edits names, which keeps the
    // channel count at 2 throughout.
    bool setChannel(unsigned index, const String& name) override {
        calls.push_back("set " + std::to_string(index) + " " + utf8(name));
        return false;
    }
    bool addChannel(const String& name) override {
        calls.push_back("add " + utf8(name));
        return true;
    }
    bool removeChannel(unsigned index) override {
        calls.push_back("remove " + std::to_string(index));
        return true;
    }
    // at() throws for a row outside the list, and a negative row becomes a huge index and throws
    // too. A bad row let through by the object therefore cannot pass as a normal answer.
    int channelRate(int index) const override { return rates.at(std::size_t(index)); }
    void setChannelRate(int index, int rate) override { rates.at(std::size_t(index)) = rate; }
    void clearChannels() override { calls.push_back("clear"); }

    int state = 0;
    bool canStart = true;
    String logFile;
    String folderText, format;
    std::vector<std::string> names{"RPM", "Load"};
    // Runs parallel to names, one rate for each channel; keep the two the same length.
    std::vector<int> rates{3, 3};
    // Start, stop, marker and channel list requests in the order they arrive. Folder, format and
    // rate changes are not recorded here and are checked through their stored values.
    std::vector<std::string> calls;
};

// Holds the view and hands out null until showFrame has made it, which is the condition the view
// members are refused on. The playback, recording and file members are there only to satisfy the
// interface and return neutral values.
struct RecordingServices : PcLoggingServices {
    bool frameExists() override { return made != nullptr; }
    void showFrame(wxWindow* parent) override {
        shownWith.push_back(parent);
        // A later call keeps the existing view, so a reference obtained from openView stays valid,
        // while shownWith still gains an entry for every call.
        if (!made) made = std::make_unique<RecordingView>();
    }
    void startRecording() override {}
    bool stopEnabled() override { return false; }
    void stopRecording() override {}
    void addMarker() override {}
    PcLoggingView* view() override { return made.get(); }
    // Only counts. The view stays alive and reachable, which is why the channel count can still be
    // read after CloseTab.
    void closeView() override { ++closes; }
    String choosePcLogFile(wxWindow*) override { return String(); }
    void openExport(wxWindow*, const String&) override {}
    wxWindow* createTransportPanel(wxWindow*, Session*) override { return nullptr; }
    void togglePlayback(wxWindow*) override {}
    void rewind(wxWindow*) override {}
    void seek(wxWindow*, int64_t) override {}
    void setRunning(wxWindow*, bool) override {}
    void loadFile(wxWindow*, const String&) override {}
    int logFileKind(const String&) override { return 0; }

    std::unique_ptr<RecordingView> made;
    std::vector<wxWindow*> shownWith;
    int closes = 0;
};

// Owns one reference to the application and one to its logging object, and has the fake services
// installed for as long as the test runs.
struct PcLoggingWorld : ::testing::Test {
    PcLoggingWorld() {
        // The last error is kept outside the fixture, so text from an earlier test is cleared
        // first.
        setLastError(String());
        // A stand-in for the main frame, never dereferenced: the services
        // are told it as the parent.
        host.main = reinterpret_cast<wxWindow*>(&host);
        setPcLoggingServices(services);
        Answer a = get(application, "PCLogging");
        // A constructor cannot use the ASSERT macros, since they return a value-less return from
        // the function. A failure here leaves logging null, hence the null checks here and in the
        // destructor.
        EXPECT_EQ(a.hr, hresult::S_OK);
        logging = a.result.objectValue();
        // The pointer comes out of the local Answer, so the fixture takes its own reference to
        // keep the object beyond this constructor. The destructor gives it back.
        if (logging) logging->AddRef();
    }
    ~PcLoggingWorld() override {
        if (logging) logging->Release();
        application->Release();
        // Uninstalls the fake so that the next test does not start with this one's services and
        // view.
        setPcLoggingServices(nullptr);
    }
    // Passes 0 for focus, which still creates the view when there is none. The reference is good
    // for the whole test because the services never replace the view once made.
    RecordingView& openView() {
        EXPECT_EQ(method(logging, "CreateTab", {i4(0)}).hr, hresult::S_OK);
        return *services->made;
    }

    // Declared before application so that the host already exists when the application object is
    // constructed, and is destroyed after the destructor body has released it.
    FakeHost host;
    std::shared_ptr<RecordingServices> services = std::make_shared<RecordingServices>();
    ComApplication* application = new ComApplication;
    com::IDispatch* logging = nullptr;
};

using PcLoggingObject = PcLoggingWorld;

TEST_F(PcLoggingObject, WithoutTheViewItsMembersAreRefusedUntilCreateTabOpensIt) {
    ASSERT_NE(logging, nullptr);
    Answer again = get(application, "PCLogging");
    EXPECT_EQ(again.result.objectValue(), logging) << "one object, kept by the application";
    // Early-bound calls can pass a null out pointer, which is refused as a bad argument; a missing
    // frame gives the different code E_POINTER below.
    EXPECT_EQ(application->get_PCLogging(nullptr), hresult::E_INVALIDARG);
    host.frame = false;
    com::IDispatch* none = nullptr;
    EXPECT_EQ(application->get_PCLogging(&none), hresult::E_POINTER);
    EXPECT_EQ(none, nullptr);
    // Restored so that the refusals that follow come from the missing view and not from the
    // missing frame.
    host.frame = true;

    // The arguments suit each member, so the absent view is the reason for refusal. The rows mix
    // methods, property reads and a property write, under both the Channel and the older Parameter
    // names.
    const struct {
        const char* name;
        com::DispatchKind kind;
        std::vector<AutomationValue> args;
    } needsView[] = {
        {"Start", com::DispatchKind::Method, {text("x")}},
        {"Stop", com::DispatchKind::Method, {}},
        {"AddMarker", com::DispatchKind::Method, {}},
        {"LogFolder", com::DispatchKind::PropertyGet, {}},
        {"FileNameFormat", com::DispatchKind::PropertyPut, {text("%name%")}},
        {"ChannelCount", com::DispatchKind::PropertyGet, {}},
        {"GetChannel", com::DispatchKind::Method, {i4(0)}},
        {"AppendChannel", com::DispatchKind::Method, {text("RPM")}},
        {"SetChannelUpdateRateCode", com::DispatchKind::Method, {i4(0), i4(1)}},
        {"ClearChannelList", com::DispatchKind::Method, {}},
        {"ParameterCount", com::DispatchKind::PropertyGet, {}},
        {"RemoveParameter", com::DispatchKind::Method, {i4(0)}},
    };
    // member() gives the failure code whether it came back directly or inside an exception, so the
    // rows need not say which.
    for (const auto& row : needsView)
        EXPECT_EQ(lateCall(logging, row.name, row.kind, row.args).member(), hresult::E_INVALIDARG) << row.name;
    // Running is the exception among the view members: without a view it succeeds and answers 0.
    Answer running = get(logging, "Running");
    EXPECT_EQ(running.hr, hresult::S_OK);
    EXPECT_EQ(integerOf(running), 0) << "no view, nothing logging";
    EXPECT_EQ(method(logging, "CloseTab").hr, hresult::S_OK);
    EXPECT_EQ(services->closes, 0) << "nothing to close";

    // The first CreateTab makes the view under the main frame; later ones
    // bring it forward only with focus_tab.
    RecordingView& view = openView();
    EXPECT_EQ(method(logging, "CreateTab", {i4(0)}).hr, hresult::S_OK);
    EXPECT_EQ(method(logging, "CreateTab", {i4(1)}).hr, hresult::S_OK);
    // Three CreateTab calls leave two entries: the first, which made the view, and the last, which
    // asked for focus. The middle one, with 0 and a view already there, adds none.
    EXPECT_EQ(services->shownWith, (std::vector<wxWindow*>{host.main, host.main}));
    EXPECT_EQ(method(logging, "CloseTab").hr, hresult::S_OK);
    EXPECT_EQ(services->closes, 1);
    EXPECT_EQ(integerOf(get(logging, "ChannelCount")), 2);
    // Opening, focusing, closing and counting must not send the view any request that changes it.
    EXPECT_TRUE(view.calls.empty());

    // Without the logging subsystem CreateTab has nothing to open.
    setPcLoggingServices(nullptr);
    EXPECT_EQ(method(logging, "CreateTab", {i4(1)}).hr, hresult::S_OK);
    // The fixture's own pointer still keeps the services and the view alive. The refusal shows
    // that the object looks the services up again rather than holding on to the view it used
    // before.
    EXPECT_EQ(get(logging, "ChannelCount").member(), hresult::E_INVALIDARG);
}

TEST_F(PcLoggingObject, RunningIsOneFromTheStartUntilTheStop) {
    RecordingView& view = openView();
    // Each pair is the view's state and the expected Running value, so state 2 must come out as 1
    // and not as 2.
    const std::pair<int, int64_t> states[] = {{0, 0}, {1, 1}, {2, 1}};
    for (const auto& [state, running] : states) {
        view.state = state;
        EXPECT_EQ(integerOf(get(logging, "Running")), running) << state;
    }
    // The loop ends in state 2; the view goes back to idle before the start and stop steps.
    view.state = 0;

    // A start the view refuses (Start disabled) fails and names no file.
    view.canStart = false;
    Answer refused = method(logging, "Start", {text("ignored.ZolPcLog")});
    EXPECT_EQ(refused.member(), hresult::E_FAIL);
    view.canStart = true;
    // A null argument is accepted just as a text is, because the name returned is the one the view
    // reports after starting.
    Answer started = method(logging, "Start", {AutomationValue::null()});
    ASSERT_EQ(started.hr, hresult::S_OK);
    EXPECT_EQ(textOf(started), "/logs/run_0001.ZolPcLog") << "the file being written, not the argument";
    EXPECT_EQ(integerOf(get(logging, "Running")), 1);
    EXPECT_EQ(method(logging, "AddMarker").hr, hresult::S_OK);
    // Stop names the file it stops, read before the stop.
    Answer stopped = method(logging, "Stop");
    ASSERT_EQ(stopped.hr, hresult::S_OK);
    EXPECT_EQ(textOf(stopped), "/logs/run_0001.ZolPcLog");
    EXPECT_EQ(integerOf(get(logging, "Running")), 0);
    // The first "start" is the refused one, the second the one that succeeded.
    EXPECT_EQ(view.calls, (std::vector<std::string>{"start", "start", "marker", "stop"}));
}

TEST_F(PcLoggingObject, RowsPastTheEndAndRateCodesAreCheckedBeforeTheView) {
    RecordingView& view = openView();
    // Names: past the end is empty, never the view's.
    EXPECT_EQ(textOf(method(logging, "GetChannel", {i4(1)})), "Load");
    EXPECT_EQ(textOf(method(logging, "GetChannel", {i4(2)})), "");
    // As a signed 32-bit number this index is -1, so a check that compared signed values against
    // the count alone would let it through.
    EXPECT_EQ(textOf(method(logging, "GetParameter", {i4(0xFFFFFFFF)})), "");
    // What the view answers is the result, whatever the row.
    EXPECT_EQ(integerOf(method(logging, "SetChannel", {i4(2), text("Lambda")})), 0);
    EXPECT_EQ(integerOf(method(logging, "AppendParameter", {text("Lambda")})), 1);
    EXPECT_EQ(integerOf(method(logging, "RemoveChannel", {i4(7)})), 1);
    EXPECT_EQ(method(logging, "ClearParameterList").hr, hresult::S_OK);
    EXPECT_EQ(view.calls, (std::vector<std::string>{"set 2 Lambda", "add Lambda", "remove 7", "clear"}));

    // The rows run in order on one view, so after is the accumulated state. Setting channel 0 to 1
    // gives {1, 3}, which must survive the two refusals that follow, until channel 1 becomes 7.
    // Index 2 equals the count and is the first one out of range.
    const struct {
        const char* member;
        uint32_t index;
        int32_t rate;
        HRESULT hr;
        std::vector<int> after;
    } rates[] = {
        {"SetChannelUpdateRateCode", 0, 0, hresult::E_INVALIDARG, {3, 3}},
        {"SetChannelUpdateRateCode", 0, 1, hresult::S_OK, {1, 3}},
        // The list has no negative codes: refused rather than a success
        // that changed nothing.
        {"SetChannelUpdateRateCode", 1, -2, hresult::E_INVALIDARG, {1, 3}},
        {"SetChannelUpdateRateCode", 2, 2, hresult::E_INVALIDARG, {1, 3}},
        {"SetParameterUpdateRateCode", 1, 7, hresult::S_OK, {1, 7}},
        {"SetParameterUpdateRateCode", 1, 0, hresult::E_INVALIDARG, {1, 7}},
    };
    for (const auto& row : rates) {
        EXPECT_EQ(method(logging, row.member, {i4(row.index), i4(row.rate)}).member(), row.hr)
            << row.member << " " << row.index << " " << row.rate;
        EXPECT_EQ(view.rates, row.after) << row.member << " " << row.index << " " << row.rate;
    }
    // Rates written under one name are read under the other: 7 was set through the Parameter form,
    // 1 through the Channel form, so both work on the same list.
    EXPECT_EQ(integerOf(method(logging, "GetChannelUpdateRateCode", {i4(1)})), 7);
    EXPECT_EQ(integerOf(method(logging, "GetParameterUpdateRateCode", {i4(0)})), 1);
    EXPECT_EQ(method(logging, "GetChannelUpdateRateCode", {i4(2)}).member(), hresult::E_INVALIDARG);

    EXPECT_EQ(put(logging, "LogFolder", text("/data/logs")).hr, hresult::S_OK);
    EXPECT_EQ(textOf(get(logging, "LogFolder")), "/data/logs");
    // The view answers false for a text starting with "?", and the property write must turn that
    // into a failure.
    EXPECT_EQ(put(logging, "LogFolder", text("?refused")).member(), hresult::E_FAIL);
    EXPECT_EQ(put(logging, "FileNameFormat", text("run_%counter%")).hr, hresult::S_OK);
    EXPECT_EQ(textOf(get(logging, "FileNameFormat")), "run_%counter%");
}

// A PC log of one four-byte channel "Rpm" sampled every 10 ms for a second.
void writeLog(const String& path) {
    VloWriter writer;
    // A failed ASSERT leaves only this function, not the test that called it.
    ASSERT_TRUE(writer.open(path));
    VloSourceChannel source;
    source.srcName = "Rpm";
    source.size = 4;
    VloOutputChannel out;
    out.name = "Engine Speed";
    source.outputs.push_back(out);
    VloChannelSpec spec;
    spec.typeCode = 4;
    // Taken after the name, size and output are filled in, so that the description is built from
    // the complete source.
    spec.description = source.toXml();
    spec.source = source;
    const std::size_t c = writer.addChannel(spec);
    // Both ends are included, giving 101 samples from 0 to 1000 ms, each with its own time as the
    // value.
    for (uint64_t t = 0; t <= 1000; t += 10) {
        const uint64_t v = t;
        ASSERT_TRUE(writer.channel(c).writeSample(t, &v));
    }
    writer.close();
}

// Reads in binary so the bytes are compared unchanged. A file that cannot be opened gives an empty
// string.
std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(PcLoggingObject, AnExporterReadsTheLogsChannelsAndExportsThemAsAJob) {
    testing_support::TempFolder folder("calvix-pclog-export");
    const std::string log = folder.file("run.ZolPcLog");
    writeLog(String::FromUTF8(log));
    // Only builds the full path inside the temporary folder and creates nothing, so it serves for
    // missing files and new targets too.
    const auto path = [&](const char* name) {
        return AutomationValue::text(toUtf16(String::FromUTF8(folder.file(name))));
    };

    Answer missing = method(logging, "CreateExporter", {path("missing.ZolPcLog")});
    // An unreadable source and an empty path are told apart: the first is E_UNEXPECTED with a
    // description, the second E_INVALIDARG.
    EXPECT_EQ(missing.member(), hresult::E_UNEXPECTED);
    EXPECT_EQ(utf8(missing.description), "Failed to read source file.");
    EXPECT_EQ(method(logging, "CreateExporter", {text("")}).member(), hresult::E_INVALIDARG);

    Answer made = method(logging, "CreateExporter", {path("run.ZolPcLog")});
    ASSERT_EQ(made.hr, hresult::S_OK) << utf8(made.description);
    // Borrowed from made, which has to stay in scope for as long as the exporter is used.
    com::IDispatch* exporter = made.result.objectValue();
    ASSERT_NE(exporter, nullptr);
    EXPECT_EQ(textOf(get(exporter, "filename")), log);
    EXPECT_EQ(integerOf(get(exporter, "ChannelCount")), 1);
    EXPECT_EQ(integerOf(get(exporter, "ParameterCount")), 1);
    // The exporter lists the source name, not the output name "Engine Speed" that the log also
    // carries.
    EXPECT_EQ(textOf(method(exporter, "GetChannel", {i4(0)})), "Rpm");
    EXPECT_EQ(integerOf(method(exporter, "GetChannelExportRate", {i4(0)})), CalvixChannelRate_200Hz)
        << "the rate the log's 10 ms spacing suggests";

    // Rows past the end, each form: E_FAIL and "Invalid index".
    const struct {
        const char* member;
        std::vector<AutomationValue> args;
    } pastTheEnd[] = {
        {"GetChannel", {i4(1)}},
        {"GetChannelExportRate", {i4(1)}},
        {"SetChannelExportRate", {i4(1), i4(2)}},
        {"GetParameter", {i4(7)}},
        {"SetParameterExportRate", {i4(1), i4(2)}},
    };
    for (const auto& row : pastTheEnd) {
        // Cleared on every round so that a message left by one row cannot be taken for the next
        // row's.
        setLastError(String());
        Answer a = method(exporter, row.member, row.args);
        EXPECT_EQ(a.member(), hresult::E_FAIL) << row.member;
        EXPECT_EQ(utf8(a.description), "Invalid index") << row.member;
    }
    // Auto is stored as given.
    EXPECT_EQ(method(exporter, "SetChannelExportRate", {i4(0), i4(CalvixChannelRate_Auto)}).hr, hresult::S_OK);
    EXPECT_EQ(integerOf(method(exporter, "GetParameterExportRate", {i4(0)})), -1);
    // Replaces Auto with a real rate, which the successful exports below depend on.
    EXPECT_EQ(method(exporter, "SetParameterExportRate", {i4(0), i4(CalvixChannelRate_10Hz)}).hr, hresult::S_OK);
    EXPECT_EQ(integerOf(method(exporter, "GetChannelExportRate", {i4(0)})), CalvixChannelRate_10Hz);

    // Onto an existing file without OverwriteAllow: S_OK, no job, the reason.
    const std::string existing = folder.file("existing.stf");
    { std::ofstream(existing) << "keep me"; }
    // The test keeps its own reference and passes the same object to several exports, changing its
    // overwrite settings in between. It is released at the end.
    auto* options = new ComFileOptions;
    Answer refused = method(exporter, "Export", {path("existing.stf"), AutomationValue::object(options)});
    // A refused overwrite is not a failed call, so a client has to look at the returned object,
    // and then at the last error for the reason.
    EXPECT_EQ(refused.hr, hresult::S_OK);
    EXPECT_EQ(refused.result.objectValue(), nullptr);
    EXPECT_EQ(utf8(lastError()), "Overwrite of file disabled in file options.");
    EXPECT_EQ(contents(existing), "keep me");
    // No options object: the default word has no OverwriteAllow either.
    EXPECT_EQ(method(exporter, "Export", {path("existing.stf"), AutomationValue::null()}).result.objectValue(),
              nullptr);
    EXPECT_EQ(contents(existing), "keep me");
    EXPECT_TRUE(host.keptJobs.empty());

    // A new file: a job the main frame keeps, waited on, and the file.
    Answer started = method(exporter, "Export", {path("run.stf"), AutomationValue::object(options)});
    ASSERT_EQ(started.hr, hresult::S_OK) << utf8(lastError());
    com::IDispatch* job = started.result.objectValue();
    ASSERT_NE(job, nullptr) << utf8(lastError());
    EXPECT_EQ(host.keptJobs.size(), 1u);
    // The export counts as finished only after Wait, so the Failed flag and the file size are read
    // after it.
    EXPECT_EQ(method(job, "Wait").hr, hresult::S_OK) << utf8(lastError());
    EXPECT_EQ(integerOf(get(job, "Failed")), 0);
    EXPECT_GT(std::filesystem::file_size(folder.file("run.stf")), 0u);

    // Allowed but not silent: the question is answered No (no one to ask
    // here), so nothing starts and the reason is kept.
    ASSERT_EQ(options->put_OverwriteAllow(1), hresult::S_OK);
    ASSERT_EQ(options->put_OverwriteSilent(0), hresult::S_OK);
    Answer asked = method(exporter, "Export", {path("existing.stf"), AutomationValue::object(options)});
    EXPECT_EQ(asked.hr, hresult::S_OK);
    EXPECT_EQ(asked.result.objectValue(), nullptr);
    EXPECT_EQ(utf8(lastError()), "Overwrite of file cancelled by user.");
    EXPECT_EQ(contents(existing), "keep me");

    // Allowed and silent: the existing file is replaced.
    ASSERT_EQ(options->put_OverwriteSilent(1), hresult::S_OK);
    Answer replaced = method(exporter, "Export", {path("existing.stf"), AutomationValue::object(options)});
    ASSERT_NE(replaced.result.objectValue(), nullptr) << utf8(lastError());
    EXPECT_EQ(method(replaced.result.objectValue(), "Wait").hr, hresult::S_OK);
    EXPECT_NE(contents(existing), "keep me");

    // Auto reaches the export, which has no period for it: the job fails
    // and says why.
    ASSERT_EQ(method(exporter, "SetChannelExportRate", {i4(0), i4(-1)}).hr, hresult::S_OK);
    // The unusable rate is accepted when set and again when the export starts, so a job does come
    // back. The failure first shows in Wait.
    Answer automatic = method(exporter, "Export", {path("auto.stf"), AutomationValue::object(options)});
    ASSERT_NE(automatic.result.objectValue(), nullptr) << utf8(lastError());
    Answer failed = method(automatic.result.objectValue(), "Wait");
    EXPECT_EQ(failed.member(), hresult::E_FAIL);
    EXPECT_NE(utf8(lastError()).find("Invalid export rate -1"), std::string::npos) << utf8(lastError());

    EXPECT_EQ(method(exporter, "Export", {text(""), AutomationValue::object(options)}).member(), hresult::E_INVALIDARG);
    host.frame = false;
    EXPECT_EQ(method(exporter, "Export", {path("late.stf"), AutomationValue::object(options)}).member(),
              hresult::E_POINTER);
    // The export refused for want of a frame must not have created its target either.
    EXPECT_FALSE(fileExists(String::FromUTF8(folder.file("late.stf"))));
    options->Release();
}

}  // namespace
