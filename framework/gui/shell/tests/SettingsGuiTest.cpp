/*
 * Checks how settings reach the windows, the disk and the application's store. A broadcast visits
 * a window tree from the leaves up, a burst of changes ends in one deferred save that is announced
 * to the top window, and properties are written to and read from the registered store. The fixture
 * installs the services before each test and clears the four global hooks afterwards, since that
 * state is shared between tests.
 */
#include "framework/gui/shell/AppSettings.h"

#include "framework/core/FsPath.h"
#include "framework/gui/shell/App.h"

#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;

// The program's environment (CallAfterTest.cpp) runs a vorn::gui::wx::App.
using testing_support::runLoopFor;
using testing_support::runLoopUntil;

class SettingsGuiTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(dynamic_cast<App*>(wxTheApp), nullptr);
        installSettingsServices();
    }
    void TearDown() override {
        // A test may have registered a Settings object from its own stack, which is gone by now.
        // Clearing the hooks keeps the next test from reaching it.
        setAppSettings(nullptr);
        setDeferredCallHandler(nullptr);
        setSettingsChangedBroadcast(nullptr);
        setAppSettingsAccessor(nullptr);
    }
    String path(const char* name) const { return fromNativePath(m_root + "/" + name); }

    testing_support::TempFolder m_folder{"calvix-gui-settings"};
    // Members are initialised in the order of their declaration, so this has to stay below
    // m_folder.
    const std::string m_root = m_folder.str();
};

void record(wxWindow* window, const std::string& name, std::vector<std::string>& log) {
    // The name is copied because the argument may be a temporary; the log is held by reference and
    // has to outlive the window's events.
    window->Bind(VORN_EVT_SETTINGS_CHANGED, [&log, name](SettingsChangedEvent&) { log.push_back(name); });
}

TEST_F(SettingsGuiTest, BroadcastReachesChildrenBeforeTheirParents) {
    std::vector<std::string> log;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "top");
    auto* panel = new wxPanel(frame);
    auto* inner = new wxPanel(panel);
    auto* leafA = new wxWindow(inner, wxID_ANY);
    auto* leafB = new wxWindow(panel, wxID_ANY);
    record(frame, "frame", log);
    record(panel, "panel", log);
    record(inner, "inner", log);
    record(leafA, "leafA", log);
    record(leafB, "leafB", log);
    SettingsChangedEvent::broadcast(frame);
    // Children come in the order of their creation, each with its own subtree first: panel leads
    // to inner, inner to leafA, and only then is leafB reached.
    EXPECT_EQ(log, (std::vector<std::string>{"leafA", "inner", "leafB", "panel", "frame"}));
    frame->Destroy();
    // Destroy() leaves the deletion of a frame to the event loop, so the loop runs while the log
    // still exists.
    runLoopFor(10ms);
}

TEST_F(SettingsGuiTest, AutomaticSaveRunsThroughTheCallAfterQueueAndTellsTheWindows) {
    std::vector<std::string> log;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "top");
    wxTheApp->SetTopWindow(frame);
    record(frame, "frame", log);

    Settings settings(path("user_settings.xml"));
    int saves = 0;
    settings.saved.connect([&] { ++saves; });
    // The loop does not run between these ten changes, so they share one queued save, which writes
    // the last value, 9.
    for (int i = 0; i < 10; ++i) settings.setValue(String("n"), Variant(int32_t(i)));
    EXPECT_TRUE(runLoopUntil([&] { return saves > 0; })) << "never saved";
    runLoopFor(50ms);  // room for a second save, which must not come
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(settings.isModified());
    EXPECT_EQ(log, (std::vector<std::string>{"frame"}));
    // A second object reads the file, so the 9 comes from disk and not from memory.
    EXPECT_EQ(Settings(path("user_settings.xml")).value(String("n")).toInt(), 9);

    wxTheApp->SetTopWindow(nullptr);
    frame->Destroy();
    runLoopFor(10ms);
}

TEST_F(SettingsGuiTest, PropertiesReachTheApplicationsStore) {
    Settings settings;
    // This store was given no path; with saving off the test stays with values in memory.
    settings.setSaveEnabled(false);
    setAppSettings(&settings);
    int width = 320;
    SettingsProperties properties;
    properties.addLambda(String("pane/width"), [&] { return Variant(int32_t(width)); },
                         [&](const Variant& v) { width = v.toInt(); });
    properties.saveToAppSettings();
    EXPECT_EQ(settings.value(String("pane/width")).toInt(), 320);
    // Overwrites the variable, so that 320 can only come back from the store.
    width = 0;
    properties.loadFromAppSettings();
    EXPECT_EQ(width, 320);
    EXPECT_EQ(appSettings(), static_cast<ISettings*>(&settings));
    runLoopFor(10ms);
}

}  // namespace
}  // namespace vorn::gui::wx
