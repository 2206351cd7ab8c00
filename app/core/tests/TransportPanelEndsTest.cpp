// The one Log Transport panel of the main frame ends soundly whichever way
// it goes: closed from its docked window, with the program, moved onto a
// work page by a layout and gone with the page or the program, and with the
// docked window that holds it released first. Each way keeps the panel's
// layout in its settings file; the sanitized build catches a panel that
// reads its docked window while that window is being destroyed.
//
// Each one-per-program panel the frame docks (and a layout can put on a
// work page) lives in one docked window at a time, and the command that
// shows it finds it wherever it is now.
#include "app/base/core/ClassRegistries.h"
#include "app/base/core/PcLoggingServices.h"
#include "app/core/App.h"
#include "app/core/AppMainFrame.h"
#include "app/core/LoggingCommands.h"
#include "app/core/commands/ViewMenuCommands.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/docking/WorkspaceDockArea.h"
#include "app/gui/layouts/LayoutHierarchyPanel.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/pclog/LogTransportPanel.h"
#include "app/gui/pclog/PcLogging.h"
#include "app/gui/workspace/DescriptionsPanel.h"
#include "app/gui/workspace/MainDocumentPanel.h"
#include "app/gui/workspace/PropertiesPanel.h"
#include "app/gui/workspace/UndoHistoryPanel.h"
#include "app/gui/workspace/ViewsPanel.h"
#include "app/gui/workspace/WorkPage.h"
#include "app/testsupport/frame/FrameTestSettings.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "framework/core/AppFolders.h"
#include "framework/core/FsPath.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/weakref.h>

#include <chrono>
#include <functional>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>

namespace {

using namespace std::chrono_literals;
using vorn::String;
using vorn::testing_support::runLoopUntil;

enum class Ending {
    ClosedFromItsDock,
    WithTheProgram,
    OnAPageClosed,
    OnAPageWithTheProgram,
    ItsDockedWindowReleasedFirst,
    BackFromAPageWithTheProgram,
    MadeOnAPageClosed,
    MadeOnAPageWithTheProgram,
};

std::string endingName(const testing::TestParamInfo<Ending>& info) {
    switch (info.param) {
    case Ending::ClosedFromItsDock: return "ClosedFromItsDock";
    case Ending::WithTheProgram: return "WithTheProgram";
    case Ending::OnAPageClosed: return "OnAPageClosed";
    case Ending::OnAPageWithTheProgram: return "OnAPageWithTheProgram";
    case Ending::ItsDockedWindowReleasedFirst: return "ItsDockedWindowReleasedFirst";
    case Ending::BackFromAPageWithTheProgram: return "BackFromAPageWithTheProgram";
    case Ending::MadeOnAPageClosed: return "MadeOnAPageClosed";
    case Ending::MadeOnAPageWithTheProgram: return "MadeOnAPageWithTheProgram";
    }
    return "Unknown";
}

std::string readFile(const String& path) {
    std::ifstream in(path.utf8_string(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The program's main frame with a calibration open.
class ProgramFrame : public ::testing::Test {
protected:
    void SetUp() override {
        m_settings = std::make_unique<FrameTestSettings>(m_folder);
        vorn::setAppFolderOverride(1, vorn::fromNativePath(m_folder.file("appdata")));
        setPcLoggingServices(vorn::makePcLoggingServices());
        m_frame = new AppMainFrame(App::mainFrameContext());
        m_frame->Show();
        ASSERT_TRUE(runLoopUntil([&] { return m_frame->IsShownOnScreen(); }));
        // A calibration open, so that the document area takes work pages.
        m_definition->setName(String("TRANSPORTENDS"));
        m_calibration = vorncom::Calibration::create(m_definition.get());
        ASSERT_TRUE(m_frame->ecuMediator()->setCal(
                String(), vorn::RefCountedGuardedPtr<vorncom::ICalibration>(m_calibration.get())));
    }
    void TearDown() override {
        destroyFrame();
        setPcLoggingServices(nullptr);
        vorn::setAppFolderOverride(1, String());
        m_settings.reset();
    }
    void destroyFrame() {
        if (!m_frame) return;
        m_frame->ecuMediator()->setModified(false);
        m_frame->Destroy();
        ASSERT_TRUE(runLoopUntil([&] { return !m_frame; }));
    }
    vorn::WorkPage* page() {
        vorn::MainDocumentPanel* area = m_frame->documentArea();
        if (area->tabCount() == 0) area->addWorkPage(String("Page"));
        return area->currentWorkPage();
    }
    // A view of the registry's kind docked on the page in a window of its own.
    wxWindow* dockOnPage(vorn::WorkPage* onto, const char* kind, const char* title) {
        wxWindow* window = vorn::ViewRegistry::instance().create(String(kind), onto);
        if (!window) return nullptr;
        vorn::RefCountedGuardedPtr<vorn::DockedWindow> docked(
            new vorn::DockedWindow(window, String(title), vorn::gui::wx::Icon(), 0));
        onto->addWindow(docked.get());
        return window;
    }
    // What a layout that holds the panel does: the registry hands out the one
    // panel under the page, and the page docks it in a window of its own,
    // between the page's other views.
    void moveOntoAPage(const char* kind = "LogTransportPanel", wxWindow* expected = nullptr) {
        vorn::WorkPage* onto = page();
        ASSERT_NE(onto, nullptr);
        ASSERT_NE(dockOnPage(onto, "NotesView", "Notes"), nullptr);
        ASSERT_NE(dockOnPage(onto, "NotesView", "More Notes"), nullptr);
        wxWindow* window = vorn::ViewRegistry::instance().create(String(kind), onto);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(window, expected ? expected : vorn::LogTransportPanel::existing()) << "the one panel, moved";
        ASSERT_EQ(window->GetParent(), onto);
        vorn::RefCountedGuardedPtr<vorn::DockedWindow> docked(
            new vorn::DockedWindow(window, String(kind), vorn::gui::wx::Icon(), 0));
        onto->addWindow(docked.get());
        ASSERT_NE(dockOnPage(onto, "NotesView", "Last Notes"), nullptr);
        m_frame->Layout();
        ASSERT_TRUE(runLoopUntil([&] { return window->IsShownOnScreen(); }));
    }

    vorn::testing_support::TempFolder m_folder;
    std::unique_ptr<FrameTestSettings> m_settings;
    wxWeakRef<AppMainFrame> m_frame;
    vorn::RefCountedGuardedPtr<vorncom::Vyn> m_definition{new vorncom::Vyn()};
    vorn::RefCountedGuardedPtr<vorncom::Calibration> m_calibration;
};

class TransportPanelEnds : public ProgramFrame, public ::testing::WithParamInterface<Ending> {};

TEST_P(TransportPanelEnds, AndKeepsItsLayout) {
    // Made by the Logging menu's command in the frame's dock, or first by a
    // layout on a page.
    const bool madeOnAPage = GetParam() == Ending::MadeOnAPageClosed || GetParam() == Ending::MadeOnAPageWithTheProgram;
    if (madeOnAPage) {
        ASSERT_NO_FATAL_FAILURE(moveOntoAPage());
    }
    wxWindow* shown = madeOnAPage ? vorn::LogTransportPanel::existing() : showLogTransportPanel(*m_frame);
    auto* panel = dynamic_cast<vorn::LogTransportPanel*>(shown);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(runLoopUntil([&] { return panel->IsShownOnScreen(); }));
    wxWeakRef<wxWindow> alive(panel);
    const String settings = vorn::LogTransportPanel::settingsFilePath();
    ASSERT_FALSE(wxFileName::FileExists(settings));

    switch (GetParam()) {
    case Ending::ClosedFromItsDock: {
        vorn::DockedWindow* docked = panel->dockedWindow();
        ASSERT_NE(docked, nullptr);
        ASSERT_TRUE(docked->closeWindow(panel));
        break;
    }
    case Ending::WithTheProgram:
        destroyFrame();
        break;
    case Ending::MadeOnAPageClosed:
    case Ending::OnAPageClosed: {
        if (!madeOnAPage) {
            ASSERT_NO_FATAL_FAILURE(moveOntoAPage());
        }
        vorn::MainDocumentPanel* area = m_frame->documentArea();
        area->closeTab(area->currentTab());
        break;
    }
    case Ending::MadeOnAPageWithTheProgram:
        destroyFrame();
        break;
    case Ending::OnAPageWithTheProgram:
        ASSERT_NO_FATAL_FAILURE(moveOntoAPage());
        destroyFrame();
        break;
    case Ending::ItsDockedWindowReleasedFirst: {
        vorn::DockedWindow* docked = panel->dockedWindow();
        ASSERT_NE(docked, nullptr);
        vorn::RefCountedGuardedPtr<vorn::DockedWindow> held(docked);
        docked->removeFromParent();
        held = nullptr;
        break;
    }
    case Ending::BackFromAPageWithTheProgram:
        ASSERT_NO_FATAL_FAILURE(moveOntoAPage());
        ASSERT_EQ(showLogTransportPanel(*m_frame), panel);
        destroyFrame();
        break;
    }
    EXPECT_TRUE(runLoopUntil([&] { return !alive; })) << "the panel is gone";
    EXPECT_EQ(vorn::LogTransportPanel::existing(), nullptr);
    EXPECT_TRUE(wxFileName::FileExists(settings)) << "the panel saved its layout on the way out";
    EXPECT_NE(readFile(settings).find("log_transport_setup"), std::string::npos) << readFile(settings);
}

INSTANTIATE_TEST_SUITE_P(EveryWay, TransportPanelEnds,
                         testing::Values(Ending::ClosedFromItsDock, Ending::WithTheProgram, Ending::OnAPageClosed,
                                         Ending::OnAPageWithTheProgram, Ending::ItsDockedWindowReleasedFirst,
                                         Ending::BackFromAPageWithTheProgram, Ending::MadeOnAPageClosed,
                                         Ending::MadeOnAPageWithTheProgram),
                         endingName);

// ---- one docked window at a time, found by its command -----------------------

struct SinglePanel {
    const char* name;
    const char* kind;  // the view registry's name, as a layout stores it
    std::function<wxWindow*(AppMainFrame&)> show;
    std::function<wxWindow*()> existing;
};

void PrintTo(const SinglePanel& panel, std::ostream* out) { *out << panel.name; }

std::vector<SinglePanel> singlePanels() {
    using namespace vorn;
    return {
        {"LogTransport", "LogTransportPanel", [](AppMainFrame& f) { return showLogTransportPanel(f); },
         [] { return static_cast<wxWindow*>(LogTransportPanel::existing()); }},
        {"UndoHistory", "UndoHistoryPanel",
         [](AppMainFrame& f) {
             showUndoHistory(f);
             return static_cast<wxWindow*>(UndoHistoryPanel::instance());
         },
         [] { return static_cast<wxWindow*>(UndoHistoryPanel::instance()); }},
        {"ViewExplorer", "ViewsPanel",
         [](AppMainFrame& f) {
             showViewExplorer(f);
             return static_cast<wxWindow*>(ViewsPanel::instance());
         },
         [] { return static_cast<wxWindow*>(ViewsPanel::instance()); }},
        {"Properties", "PropertiesPanel",
         [](AppMainFrame& f) {
             showProperties(f);
             return static_cast<wxWindow*>(PropertiesPanel::existing());
         },
         [] { return static_cast<wxWindow*>(PropertiesPanel::existing()); }},
        {"Description", "DescriptionsPanel",
         [](AppMainFrame& f) {
             showDescriptions(f);
             return static_cast<wxWindow*>(DescriptionsPanel::instance());
         },
         [] { return static_cast<wxWindow*>(DescriptionsPanel::instance()); }},
        {"LayoutHierarchy", "LayoutHierarchy",
         [](AppMainFrame& f) {
             showLayoutHierarchy(f);
             return static_cast<wxWindow*>(LayoutHierarchyPanel::instance());
         },
         [] { return static_cast<wxWindow*>(LayoutHierarchyPanel::instance()); }},
    };
}

// How many docked windows, in every area alive, list the window.
int dockedWindowsHolding(wxWindow* window) {
    int count = 0;
    for (vorn::DockArea* area : vorn::DockArea::allAreas())
        if (area->findComponentOfWindow(window)) ++count;
    return count;
}

class SinglePanelPlace : public ProgramFrame, public ::testing::WithParamInterface<SinglePanel> {
protected:
    bool inTheFrame(wxWindow* panel) { return m_frame->dockArea()->findComponentOfWindow(panel) != nullptr; }
    bool onPage(wxWindow* panel, vorn::WorkPage* onto) {
        return onto->dockArea().findComponentOfWindow(panel) != nullptr;
    }
};

TEST_P(SinglePanelPlace, HasOneDockedWindowAndItsCommandFindsItWhereItIsNow) {
    const SinglePanel& kind = GetParam();
    wxWindow* panel = kind.show(*m_frame);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(inTheFrame(panel));
    ASSERT_TRUE(runLoopUntil([&] { return panel->IsShownOnScreen(); }));

    // A layout puts it on a page: the frame's docked window lets it go.
    ASSERT_NO_FATAL_FAILURE(moveOntoAPage(kind.kind, panel));
    vorn::WorkPage* first = m_frame->documentArea()->currentWorkPage();
    EXPECT_FALSE(inTheFrame(panel)) << "the frame keeps no record of a panel moved onto a page";
    EXPECT_TRUE(onPage(panel, first));
    EXPECT_EQ(dockedWindowsHolding(panel), 1);

    // Another page in front: the command brings the panel's page forward.
    vorn::MainDocumentPanel* documents = m_frame->documentArea();
    documents->addWorkPage(String("Other"));
    vorn::WorkPage* other = documents->currentWorkPage();
    ASSERT_NE(other, first);
    EXPECT_EQ(kind.show(*m_frame), panel) << "the one panel";
    EXPECT_EQ(documents->currentWorkPage(), first) << "its page comes to the front";
    EXPECT_TRUE(onPage(panel, first)) << "and the panel stays on it";
    EXPECT_FALSE(inTheFrame(panel));
    EXPECT_TRUE(runLoopUntil([&] { return panel->IsShownOnScreen(); }));

    // The frame's own layout makes it in its docks again: the page lets it go.
    wxWindow* back = vorn::ViewRegistry::instance().create(String(kind.kind), m_frame->dockArea());
    ASSERT_EQ(back, panel);
    vorn::RefCountedGuardedPtr<vorn::DockedWindow> docked(
        new vorn::DockedWindow(back, String(kind.name), vorn::gui::wx::Icon(), 0));
    ASSERT_TRUE(m_frame->dockArea()->dockComponent(docked.get(), vorn::DockTop, nullptr));
    docked = nullptr;
    EXPECT_FALSE(onPage(panel, first)) << "the page keeps no record of a panel moved back";
    EXPECT_TRUE(inTheFrame(panel));
    EXPECT_EQ(dockedWindowsHolding(panel), 1);
    EXPECT_EQ(kind.show(*m_frame), panel);
    EXPECT_TRUE(runLoopUntil([&] { return panel->IsShownOnScreen(); }));

    // Gone with its page, the command makes it again in the frame.
    documents->selectTab(vorn::gui::wx::TabPage::ofWindow(first));
    ASSERT_NO_FATAL_FAILURE(moveOntoAPage(kind.kind, panel));
    wxWeakRef<wxWindow> alive(panel);
    documents->closeTab(documents->currentTab());
    ASSERT_TRUE(runLoopUntil([&] { return !alive; })) << "the panel went with its page";
    wxWindow* again = kind.show(*m_frame);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again, kind.existing());
    EXPECT_TRUE(inTheFrame(again));
    EXPECT_EQ(dockedWindowsHolding(again), 1);
    EXPECT_TRUE(runLoopUntil([&] { return again->IsShownOnScreen(); }));
}

INSTANTIATE_TEST_SUITE_P(EachPanel, SinglePanelPlace, testing::ValuesIn(singlePanels()),
                         [](const testing::TestParamInfo<SinglePanel>& info) { return std::string(info.param.name); });

}  // namespace
