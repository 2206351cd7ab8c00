// The signal generator view on a real window over a session: the knob's
// logarithmic law over half the chosen rate, a waveform drawn on the graph
// with the mouse and carried through a layout file with its output
// settings, and the frequency changes reaching the view's script and its
// "frequency_changed" event; fractional and negative samples in both
// outputs, and a frequency below the range. Audio devices come from a list of the test's
// own, so no sound library is loaded.
#include "app/gui/controls/SignalGenView.h"

#include "app/gui/controls/tests/PageViewWorld.h"

#include "app/base/controls/AudioDevice.h"
#include "app/base/controls/GeneratorValueOutput.h"
#include "app/base/core/AutomationBoxes.h"
#include "app/base/core/ClassRegistries.h"
#include "app/gui/browser/MetaObjectSelector.h"
#include "app/gui/graphs/TableGraphPanel.h"
#include "app/testsupport/scripting/ScriptEngineForTests.h"
#include "app/testsupport/scripting/ScriptTestSupport.h"
#include "ecu/definition/Var.h"
#include "framework/core/ArchiveXmlDoc.h"
#include "framework/gui/controls/Knob.h"
#include "framework/gui/controls/NumberEdit.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/filename.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

namespace vorn {
namespace {

using namespace std::chrono_literals;
using testing_support::runLoopUntil;

struct GeneratorWorld : PageViewWorld {
    GeneratorWorld() {
        SignalGenDevice card;
        card.index = 3;
        card.hostApi = String(L"ALSA");
        card.name = String(L"Bench card");
        card.inputs = 0;
        card.outputs = 2;
        card.rates = {22050, 44100, 48000};
        SignalGenView::setDeviceLister([card] { return std::vector<SignalGenDevice>{card}; });
        page->Hide();
    }
    ~GeneratorWorld() { SignalGenView::setDeviceLister({}); }

    SignalGenView* make(int y = 0) {
        auto* view = dynamic_cast<SignalGenView*>(ViewRegistry::instance().create(String("SignalGenView"), frame.frame));
        EXPECT_NE(view, nullptr) << "registered as SignalGenView";
        if (!view) return nullptr;
        view->SetSize(wxRect(wxPoint(0, y), wxSize(780, 240)));
        view->setSession(session.get());
        return view;
    }
};

TEST(SignalGenView, TheKnobSpansATenthOfAHertzToHalfTheChosenRate) {
    GeneratorWorld w;
    SignalGenView* view = w.make();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->deviceTexts(), (std::vector<String>{String(L"[QV] Value"), String(L"[ALSA] (I:0 O:2) Bench card")}));

    ASSERT_TRUE(view->chooseDevice(String(L"[ALSA] (I:0 O:2) Bench card")));
    EXPECT_EQ(view->sampleRate(), 44100);
    EXPECT_DOUBLE_EQ(view->knob()->position(), 0.5);
    EXPECT_DOUBLE_EQ(view->frequency(), 46.96) << "0.1 x sqrt(220500)";
    EXPECT_EQ(view->audioChannel(), 0);
    EXPECT_EQ(view->audioDevice(), nullptr) << "no device is opened before the output is switched on";

    const struct {
        double asked, position, shown;
    } audio[] = {{22050.0, 1.0, 22050.0}, {0.1, 0.0, 0.1}, {1000.0, std::log(10000.0) / std::log(220500.0), 1000.0}};
    for (const auto& c : audio) {
        view->setFrequency(c.asked);
        EXPECT_NEAR(view->knob()->position(), c.position, 1e-12) << c.asked;
        EXPECT_DOUBLE_EQ(view->frequency(), c.shown) << c.asked;
        EXPECT_DOUBLE_EQ(view->frequencyEdit()->value(), c.shown) << "the value edit follows";
    }

    ASSERT_TRUE(view->chooseDevice(String(L"[QV] Value")));
    EXPECT_TRUE(view->valueOutputChosen());
    EXPECT_EQ(view->sampleRate(), 100);
    view->setFrequency(80.0);
    EXPECT_DOUBLE_EQ(view->frequency(), 50.0) << "value output ends at 50 Hz";
    EXPECT_DOUBLE_EQ(view->knob()->position(), 1.0);
    EXPECT_TRUE(view->objectSelector()->IsShown());
    EXPECT_FALSE(view->chooseDevice(String(L"[JACK] nothing")));
}

// A drag with Alt held draws the curve at the mouse, as the user draws.
void drawAcross(TableGraphPanel* graph, const std::vector<wxPoint>& points) {
    for (std::size_t i = 0; i < points.size(); ++i) {
        const wxEventType type = i == 0 ? wxEVT_LEFT_DOWN : i + 1 == points.size() ? wxEVT_LEFT_UP : wxEVT_MOTION;
        wxMouseEvent event(type);
        event.SetEventObject(graph);
        event.SetPosition(points[i]);
        event.SetAltDown(true);
        event.SetLeftDown(type != wxEVT_LEFT_UP);
        if (type == wxEVT_LEFT_UP) {
            // The last point is reached before the button is let go.
            wxMouseEvent move(wxEVT_MOTION);
            move.SetEventObject(graph);
            move.SetPosition(points[i]);
            move.SetAltDown(true);
            move.SetLeftDown(true);
            graph->GetEventHandler()->ProcessEvent(move);
        }
        graph->GetEventHandler()->ProcessEvent(event);
    }
}

TEST(SignalGenView, AWaveformDrawnWithTheMouseRoundTripsThroughALayoutFile) {
    GeneratorWorld w;
    SignalGenView* view = w.make();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->chooseDevice(String(L"[QV] Value")));
    view->objectSelector()->chooseObject(w.load);
    ASSERT_EQ(view->outputObject(), w.load);
    view->setNumCells(8);
    view->setInterpolate(true);
    view->setFrequency(2.5);
    view->Layout();
    TableGraphPanel* graph = view->graph();
    ASSERT_TRUE(runLoopUntil([&] { return graph->IsShownOnScreen() && graph->plotRect().width > 0; }, 10s))
        << "the graph is drawn";
    const wxRect plot = graph->plotRect();

    // A line from the top left to the bottom right of the plot.
    std::vector<wxPoint> line;
    for (int step = 0; step <= 20; ++step)
        line.emplace_back(plot.x + plot.width * step / 20, plot.y + plot.height * step / 20);
    drawAcross(graph, line);
    // The calibration's change report hands the drawn waveform over.
    EXPECT_TRUE(runLoopUntil([&] { return view->waveform().samples.front() != 0.0f; }, 30s));
    const std::vector<float> drawn = view->waveform().samples;
    ASSERT_EQ(drawn.size(), 8u);
    EXPECT_TRUE(view->waveform().interpolate);
    EXPECT_GT(drawn.front(), drawn.back());
    for (std::size_t i = 1; i < drawn.size(); ++i) EXPECT_LT(drawn[i], drawn[i - 1]) << "falls at sample " << i;
    EXPECT_NE(drawn.front(), 0.0f) << "the drag wrote the table";
    EXPECT_EQ(view->valueOutput(), nullptr) << "nothing plays while the output is off";
#ifdef VORN_CONTROLS_SCREENSHOT_FOLDER
    wxFileName::Mkdir(VORN_CONTROLS_SCREENSHOT_FOLDER, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    testing_support::ScreenPixels(view).image().SaveFile(
        String(VORN_CONTROLS_SCREENSHOT_FOLDER) + L"/signal-generator-drawn.png", wxBITMAP_TYPE_PNG);
#endif

    testing_support::TempFolder folder("signal-generator-layout");
    const std::string path = folder.file("generator.ZolLayout");
    {
        ArchiveXmlDoc out(String::FromUTF8(path.c_str()), Archive::Save);
        ArchiveElement root(out, L"view");
        view->serialize(out);
    }
    SignalGenView* copy = w.make(250);
    ASSERT_NE(copy, nullptr);
    {
        ArchiveXmlDoc in(String::FromUTF8(path.c_str()), Archive::Load);
        ASSERT_TRUE(in.openChild(L"view"));
        copy->serialize(in);
    }
    // The layout reader's session, as the program hands it over.
    copy->setSession(w.session.get());
    EXPECT_TRUE(copy->valueOutputChosen());
    EXPECT_EQ(copy->outputObject(), w.load);
    EXPECT_EQ(copy->numCells(), 8);
    EXPECT_TRUE(copy->interpolates());
    EXPECT_DOUBLE_EQ(copy->frequency(), 2.5);
    EXPECT_EQ(copy->waveform().samples, drawn) << "the samples come back exactly";
    EXPECT_TRUE(copy->waveform().interpolate);
}

// The samples are 32-bit floats from -1 to 1 (in value output, over the
// chosen object's range): fractions and negative values are kept exactly,
// whether set, read from a layout, drawn or handed to the output.
TEST(SignalGenView, FractionalAndNegativeSamplesAreKeptInAudioAndValueOutput) {
    GeneratorWorld w;
    // A signed, scaled target: -327.68 to 327.67.
    w.load->setSigned(true);
    w.load->setMultiplier(vorncom::Var(0.01));
    w.load->setFloatingPoint(true);
    SignalGenView* view = w.make();
    ASSERT_NE(view, nullptr);
    testing_support::TempFolder folder("signal-generator-samples");

    struct Case {
        const wchar_t* device;
        std::vector<float> samples;
    };
    const Case cases[] = {
        {L"[ALSA] (I:0 O:2) Bench card", {0.5f, -0.5f, 1.0f, -1.0f, 0.125f, -0.875f}},
        {L"[QV] Value", {12.5f, -7.25f, 300.0f, -300.0f, 0.01f, -0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(String(c.device).utf8_string());
        ASSERT_TRUE(view->chooseDevice(String(c.device)));
        if (view->valueOutputChosen()) {
            view->objectSelector()->chooseObject(w.load);
            ASSERT_EQ(view->outputObject(), w.load);
        }
        view->setNumCells(int(c.samples.size()));
        view->setWaveformSamples(c.samples);
        EXPECT_EQ(view->waveform().samples, c.samples) << "what the output is handed";

        const std::string path = folder.file("samples.ZolLayout");
        {
            ArchiveXmlDoc out(String::FromUTF8(path.c_str()), Archive::Save);
            ArchiveElement root(out, L"view");
            view->serialize(out);
        }
        SignalGenView* copy = w.make(250);
        ASSERT_NE(copy, nullptr);
        {
            ArchiveXmlDoc in(String::FromUTF8(path.c_str()), Archive::Load);
            ASSERT_TRUE(in.openChild(L"view"));
            copy->serialize(in);
        }
        copy->setSession(w.session.get());
        EXPECT_EQ(copy->waveform().samples, c.samples) << "through the layout";
        copy->Destroy();
    }

    // In value output the running device gets the same samples.
    view->setOutputEnabled(true);
    ASSERT_NE(view->valueOutput(), nullptr);
    EXPECT_EQ(view->valueOutput()->device().waveform().table, cases[1].samples);
    view->setOutputEnabled(false);
}

// A layout's two-cell square wave, as a layout written by hand holds it.
TEST(SignalGenView, ALayoutsSquareWaveReadsBackWithItsNegativeHalf) {
    GeneratorWorld w;
    SignalGenView* view = w.make();
    ASSERT_NE(view, nullptr);
    testing_support::TempFolder folder("signal-generator-square");
    const std::string path = folder.file("square.ZolLayout");
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("<view><signalgen device=\"[ALSA] (I:0 O:2) Bench card\"><waveform><size>2</size>"
                   "<data>1 -1</data></waveform></signalgen></view>",
                   f);
        std::fclose(f);
    }
    {
        ArchiveXmlDoc in(String::FromUTF8(path.c_str()), Archive::Load);
        ASSERT_TRUE(in.openChild(L"view"));
        view->serialize(in);
    }
    EXPECT_EQ(view->numCells(), 2);
    EXPECT_EQ(view->waveform().samples, (std::vector<float>{1.0f, -1.0f}));
}

// Over the audio range a line drawn from the top left to the bottom right
// falls from +1 through 0 to -1 in fractional steps.
TEST(SignalGenView, ALineDrawnAcrossTheAudioRangeFallsFromPlusOneToMinusOne) {
    GeneratorWorld w;
    SignalGenView* view = w.make();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->chooseDevice(String(L"[ALSA] (I:0 O:2) Bench card")));
    view->setNumCells(8);
    view->Layout();
    TableGraphPanel* graph = view->graph();
    ASSERT_TRUE(runLoopUntil([&] { return graph->IsShownOnScreen() && graph->plotRect().width > 0; }, 10s))
        << "the graph is drawn";
    const wxRect plot = graph->plotRect();
    std::vector<wxPoint> line;
    for (int step = 0; step <= 20; ++step)
        line.emplace_back(plot.x + plot.width * step / 20, plot.y + plot.height * step / 20);
    drawAcross(graph, line);
    EXPECT_TRUE(runLoopUntil([&] { return view->waveform().samples.back() < -0.5f; }, 30s));
    const std::vector<float> drawn = view->waveform().samples;
    ASSERT_EQ(drawn.size(), 8u);
    EXPECT_GT(drawn.front(), 0.5f);
    EXPECT_LT(drawn.back(), -0.5f);
    for (std::size_t i = 1; i < drawn.size(); ++i) EXPECT_LT(drawn[i], drawn[i - 1]) << "falls at sample " << i;
    for (float v : drawn) {
        EXPECT_GE(v, -1.0f);
        EXPECT_LE(v, 1.0f);
    }
    EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [](float v) { return v != std::round(v); }))
        << "the steps between hold fractions";
}

// A typed frequency below the knob's range is held at its minimum, as 0 is.
TEST(SignalGenView, ANegativeFrequencyIsHeldAtTheRangesMinimum) {
    GeneratorWorld w;
    SignalGenView* view = w.make();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->chooseDevice(String(L"[ALSA] (I:0 O:2) Bench card")));
    for (double asked : {-5.0, 0.0, -1e300}) {
        view->setFrequency(1000.0);
        view->setFrequency(asked);
        EXPECT_DOUBLE_EQ(view->knob()->position(), 0.0) << asked;
        EXPECT_DOUBLE_EQ(view->frequency(), 0.1) << asked;
        EXPECT_DOUBLE_EQ(view->frequencyEdit()->value(), 0.1) << asked;
    }
}

TEST(SignalGenView, FrequencyChangesCallTheScriptAndAlwaysFireFrequencyChanged) {
    GeneratorWorld w;
    scripting_test::TestScriptEngine engine;
    scripting_test::TestScriptClass ecuClass{L"Ecu"};
    scripting_test::TestScriptClass definitionClass{L"EcuDefinition"};
    SignalGenView* view = w.make();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->chooseDevice(String(L"[QV] Value")));
    script_tests::ScriptTestContext listeners;
    listeners.run("var heard = [];");
    view->setScriptId("generator");
    listeners.context->addEventListener(view, listeners.object(), "frequency_changed",
                                        listeners.run("(function(f) { heard.push(f); })"));

    view->setFrequency(5.0);
    EXPECT_EQ(listeners.text("heard.join(',')"), "5") << "an empty script runs nothing and the event fires";

    view->setScript(String(L"var calls = 0;\nfunction onFrequencyChanged() { calls += 1; }\n"));
    view->setFrequency(7.0);
    view->setFrequency(7.0);  // no change, no call
    EXPECT_EQ(listeners.text("heard.join(',')"), "5,7");
    ValueScript* script = view->valueScript();
    ASSERT_NE(script, nullptr);
    double calls = -1;
    {
        jscript::ContextScope scope(*script->context());
        jscript::ScriptValue value;
        if (script->context()->getGlobal(String(L"calls"), value)) calls = value.number;
    }
    EXPECT_EQ(calls, 1.0) << "onFrequencyChanged ran once: " << script->errorText();
    listeners.context->removeAllEventListeners(view);
    view->Destroy();
}


// A stand-in audio library for the output switch: one device of two
// outputs whose open waits until the test lets it go (or a minute has
// passed), as a device that is listed but does not answer does, and then
// answers with the code the test chose.
struct SlowLibrary {
    std::mutex lock;
    std::condition_variable wake;
    bool released = false;
    bool opening = false;
    PaError answer = paNoError;
    int started = 0;
    int closed = 0;
    PaDeviceInfo info{};
};
SlowLibrary* g_slow = nullptr;
int g_slowStream = 0;

PortAudioApi slowApi() {
    PortAudioApi api;
    api.initialize = [] { return PaError(paNoError); };
    api.terminate = [] { return PaError(paNoError); };
    api.errorText = [](PaError code) { return code == paInvalidDevice ? "Invalid device" : "stand-in error"; };
    api.deviceCount = [] { return PaDeviceIndex(1); };
    api.defaultOutputDevice = [] { return PaDeviceIndex(0); };
    api.deviceInfo = [](PaDeviceIndex device) -> const PaDeviceInfo* { return device == 0 ? &g_slow->info : nullptr; };
    api.openStream = [](PaStream** stream, const PaStreamParameters*, const PaStreamParameters*, double, unsigned long,
                        PaStreamFlags, PaStreamCallback*, void*) -> PaError {
        std::unique_lock lock(g_slow->lock);
        g_slow->opening = true;
        g_slow->wake.wait_for(lock, std::chrono::minutes(1), [] { return g_slow->released; });
        g_slow->opening = false;
        if (g_slow->answer != paNoError) return g_slow->answer;
        *stream = &g_slowStream;
        return paNoError;
    };
    api.startStream = [](PaStream*) {
        std::lock_guard lock(g_slow->lock);
        ++g_slow->started;
        return PaError(paNoError);
    };
    api.stopStream = [](PaStream*) { return PaError(paNoError); };
    api.closeStream = [](PaStream*) {
        std::lock_guard lock(g_slow->lock);
        ++g_slow->closed;
        return PaError(paNoError);
    };
    api.streamInfo = [](PaStream*) -> const PaStreamInfo* { return nullptr; };
    return api;
}

// Switching the audio output on never waits for the device: the switch
// comes back while the library is still opening, the view says so and
// later what became of it, and value output goes on meanwhile and after.
TEST(SignalGenView, SwitchingAudioOnComesBackWhileTheDeviceIsStillOpening) {
    SlowLibrary slow;
    slow.info.name = "Stand-in";
    slow.info.maxOutputChannels = 2;
    slow.info.defaultSampleRate = 44100;
    g_slow = &slow;
    std::unique_ptr<PortAudioBinding> library = PortAudioBinding::start(slowApi());
    SignalGenView::setBindingSource([&library]() -> const PortAudioBinding& { return *library; });
    setUnattendedRun([] { return true; });
    GeneratorWorld w;
    SignalGenDevice listed;
    listed.index = 0;
    listed.hostApi = String(L"ALSA");
    listed.name = String(L"Stand-in");
    listed.outputs = 2;
    listed.rates = {44100};
    SignalGenView::setDeviceLister([listed] { return std::vector<SignalGenDevice>{listed}; });
    const String device(L"[ALSA] (I:0 O:2) Stand-in");
    auto waitForOpen = [&] {
        return runLoopUntil([&] {
            std::lock_guard lock(slow.lock);
            return slow.opening;
        }, 20s);
    };
    auto release = [&](PaError answer) {
        std::lock_guard lock(slow.lock);
        slow.answer = answer;
        slow.released = true;
        slow.wake.notify_all();
    };

    struct Case {
        const char* name;
        PaError answer;
        const wchar_t* status;
    };
    const Case cases[] = {{"answers", paNoError, L"Playing on the audio device"},
                          {"refuses", paInvalidDevice, L"Invalid device"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard lock(slow.lock);
            slow.released = false;
        }
        SignalGenView* view = w.make();
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(view->chooseDevice(device));
        view->setOutputEnabled(true);
        // The switch has come back, and the library is still opening.
        ASSERT_TRUE(waitForOpen());
        EXPECT_TRUE(view->isOutputEnabled());
        EXPECT_EQ(view->audioStatus(), String(L"Opening the audio device..."));
        EXPECT_TRUE(runLoopUntil([&] { return view->audioStatus().Find(L"does not answer") != wxNOT_FOUND; }, 20s))
            << "after a while the view says the device does not answer: " << view->audioStatus().utf8_string();

        // Value output works while the device still does not answer.
        ASSERT_TRUE(view->chooseDevice(String(L"[QV] Value")));
        view->objectSelector()->chooseObject(w.load);
        view->setOutputEnabled(true);
        ASSERT_NE(view->valueOutput(), nullptr);
        EXPECT_TRUE(view->valueOutput()->isRunning());
        view->setOutputEnabled(false);

        // Back on the device: the late answer of the first open is dropped,
        // and a new open waits behind it on the worker.
        ASSERT_TRUE(view->chooseDevice(device));
        view->setOutputEnabled(true);
        release(c.answer);
        EXPECT_TRUE(runLoopUntil([&] { return view->audioStatus() == String(c.status); }, 20s))
            << view->audioStatus().utf8_string();
        EXPECT_EQ(view->audioDevice() && view->audioDevice()->isOpen(), c.answer == paNoError);
        if (c.answer != paNoError) {
            EXPECT_EQ(lastAutomationError(), String(c.status)) << "the failure is reported";
        }
        view->Destroy();
        // Whatever the worker opened is closed there.
        EXPECT_TRUE(runLoopUntil([&] {
            std::lock_guard lock(slow.lock);
            return slow.closed == slow.started;
        }, 20s));
    }
    EXPECT_TRUE(runLoopUntil([] { return !AudioWorker::instance().busy(); }, 20s));
    SignalGenView::setBindingSource({});
    setUnattendedRun({});
    g_slow = nullptr;
}

// Without a test's list the view asks the library for its devices on the
// worker, offering value output meanwhile; a layout read before the list
// came gets its device, channel, rate and frequency once it comes.
TEST(SignalGenView, TheLibrarysDevicesComeFromTheWorkerAndALayoutsChoiceWaitsForThem) {
    SlowLibrary slow;
    slow.info.name = "Stand-in";
    slow.info.maxOutputChannels = 2;
    slow.info.defaultSampleRate = 44100;
    g_slow = &slow;
    std::unique_ptr<PortAudioBinding> library = PortAudioBinding::start(slowApi());
    // The listing waits until the test lets the library answer.
    std::mutex gate;
    std::condition_variable opened;
    bool open = false;
    SignalGenView::setBindingSource([&]() -> const PortAudioBinding& {
        std::unique_lock held(gate);
        opened.wait_for(held, std::chrono::minutes(1), [&] { return open; });
        return *library;
    });
    GeneratorWorld w;
    SignalGenView::setDeviceLister({});
    SignalGenView* view = w.make();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->listingDevices());
    EXPECT_EQ(view->deviceTexts(), std::vector<String>{String(L"[QV] Value")}) << "value output is offered meanwhile";

    testing_support::TempFolder folder("signal-generator-late-list");
    const std::string path = folder.file("late.ZolLayout");
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("<view><signalgen device=\"[] (I:0 O:2) Stand-in\" freq=\"440\"><channel>1</channel>"
                   "<samplerate>48000</samplerate></signalgen></view>",
                   f);
        std::fclose(f);
    }
    {
        ArchiveXmlDoc in(String::FromUTF8(path.c_str()), Archive::Load);
        ASSERT_TRUE(in.openChild(L"view"));
        view->serialize(in);
    }
    {
        std::lock_guard held(gate);
        open = true;
    }
    opened.notify_all();
    ASSERT_TRUE(runLoopUntil([&] { return !view->listingDevices(); }, 20s));
    EXPECT_EQ(view->deviceTexts(),
              (std::vector<String>{String(L"[QV] Value"), String(L"[] (I:0 O:2) Stand-in")}));
    EXPECT_EQ(view->deviceChooser()->GetStringSelection(), wxString(L"[] (I:0 O:2) Stand-in"));
    EXPECT_EQ(view->audioChannel(), 1);
    EXPECT_EQ(view->sampleRate(), 48000);
    EXPECT_DOUBLE_EQ(view->frequency(), 440.0);
    view->Destroy();
    EXPECT_TRUE(runLoopUntil([] { return !AudioWorker::instance().busy(); }, 20s));
    SignalGenView::setBindingSource({});
    g_slow = nullptr;
}

}  // namespace
}  // namespace vorn
