// The main frame's menus: every entry reaches a handler that does
// something, commands whose hook slot is empty stay out until it is filled,
// no menu opens onto nothing, and the save commands follow the open
// calibration.

#include "app/base/session/CalibrationTools.h"
#include "app/core/App.h"
#include "app/core/AppActions.h"
#include "app/core/AppMainFrame.h"
#include "app/core/MenuVisibility.h"
#include "app/gui/conversion/ConvTemplateBuilder.h"
#include "app/gui/conversion/ConversionTools.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/testsupport/frame/FrameTestSettings.h"

#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/DefinitionIdentity.h"
#include "framework/core/FsPath.h"
#include "framework/core/HookSlots.h"
#include "framework/gui/controls/Menu.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/menu.h>
#include <wx/weakref.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using vorn::String;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;
namespace gw = vorn::gui::wx;

class NoTools : public CalibrationTools {
public:
    int runConversionWizard(wxWindow*, vorncom::ICalibration*, vorncom::ICalibration*) override { return 0; }
    String scanForCalibration(wxWindow*, vorncom::ICalibration*) override { return String(); }
    void openComparison(const String&, vorncom::ICalibration*, vorncom::ICalibration*) override {}
    void compareWithDefaults(vorncom::Ecu*) override {}
    void saveAspect(wxWindow*, EcuMediator*) override {}
    void showTemplateBuilder(wxWindow*) override {}
};

// Every item of the bar, with its path of labels ("File > Save As...").
void walk(wxMenu& menu, const std::string& path,
          const std::function<void(wxMenuItem&, const std::string&)>& visit) {
    for (wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSeparator()) continue;
        const std::string label = path + " > " + item->GetItemLabelText().ToStdString();
        visit(*item, label);
        if (wxMenu* sub = item->GetSubMenu()) walk(*sub, label, visit);
    }
}

void walkBar(wxMenuBar& bar, const std::function<void(wxMenuItem*, wxMenu*, const std::string&)>& visit) {
    for (size_t i = 0; i < bar.GetMenuCount(); ++i) {
        const std::string title = wxMenuItem::GetLabelText(bar.GetMenuLabel(i)).ToStdString();
        visit(nullptr, bar.GetMenu(i), title);
        walk(*bar.GetMenu(i), title, [&visit](wxMenuItem& item, const std::string& label) {
            visit(&item, item.GetSubMenu(), label);
        });
    }
}

std::string joined(const std::vector<std::string>& labels) {
    std::string text;
    for (const std::string& label : labels) text += "\n  " + label;
    return text;
}

class MenuCommands : public ::testing::Test {
protected:
    void SetUp() override {
        m_settings = std::make_unique<FrameTestSettings>(m_folder);
        m_definition = new vorncom::Vyn();
        m_definition->setName(String("MENUTEST"));
        vorncom::setVynOpener([this](const vorncom::EcuIdentity&) { return m_definition; });
    }
    void TearDown() override {
        if (m_frame) {
            m_frame->ecuMediator()->setModified(false);
            m_frame->Destroy();
        }
        runLoopFor(std::chrono::milliseconds(20));
        setCalibrationTools(nullptr);
        vorncom::setVynOpener({});
        m_settings.reset();
    }
    AppMainFrame& makeFrame() {
        m_frame = new AppMainFrame(App::mainFrameContext());
        m_frame->Show();
        return *m_frame;
    }
    AppActions& actions() { return *m_frame->actions(); }
    // The labels of the bar's items that carry the command's id.
    std::vector<std::string> itemsOf(const gw::Action& action) {
        std::vector<std::string> found;
        walkBar(*m_frame->GetMenuBar(), [&](wxMenuItem* item, wxMenu*, const std::string& label) {
            if (item && !item->GetSubMenu() && item->GetId() == action.id()) found.push_back(label);
        });
        return found;
    }
    wxMenuItem* barItem(const gw::Action& action) { return m_frame->GetMenuBar()->FindItem(action.id()); }
    String writeCalibration(const char* name) {
        auto calibration = vorncom::Calibration::create(m_definition.get());
        const String path = vorn::fromNativePath(m_folder.file(name));
        EXPECT_EQ(calibration->save(path), vorncom::kCalibrationOk);
        return path;
    }

    vorn::testing_support::TempFolder m_folder;
    std::unique_ptr<FrameTestSettings> m_settings;
    vorn::RefCountedGuardedPtr<vorncom::Vyn> m_definition;
    wxWeakRef<AppMainFrame> m_frame;
};

TEST_F(MenuCommands, EveryCommandInTheMenusReachesAHandlerWithNoEmptySlotBehindIt) {
    AppMainFrame& frame = makeFrame();
    ASSERT_NE(frame.GetMenuBar(), nullptr);
    std::vector<std::string> silent, empty;
    int commands = 0;
    walkBar(*frame.GetMenuBar(), [&](wxMenuItem* item, wxMenu* sub, const std::string& label) {
        if (sub) {
            if (!MenuVisibility::holdsEntry(*sub)) empty.push_back(label);
            return;
        }
        ++commands;
        auto* own = dynamic_cast<gw::MenuItem*>(item);
        if (!own || !own->callback()) {
            silent.push_back(label + " (no callback)");
            return;
        }
        gw::Action* action = actions().findActionById(item->GetId());
        // Entries of their own (the definition's objects) carry their work
        // in the callback; commands of the table reach their handler.
        if (!action) return;
        if (action->owner() != &frame || !action->triggered.hasLiveSlots()) silent.push_back(label + " (no handler)");
        for (const String& slot : actions().emptySlotsOf(*action))
            silent.push_back(label + " (slot " + slot.ToStdString() + " is empty)");
    });
    EXPECT_GT(commands, 30) << "the walk saw the menus";
    EXPECT_TRUE(silent.empty()) << "entries that would do nothing:" << joined(silent);
    EXPECT_TRUE(empty.empty()) << "menus with nothing to choose:" << joined(empty);
}

TEST_F(MenuCommands, ACommandBehindAnEmptySlotStaysOutUntilTheSlotIsFilled) {
    // Without conversion and comparison tools registered.
    setCalibrationTools(nullptr);
    {
        AppMainFrame& frame = makeFrame();
        EXPECT_NE(actions().findAction("actions/compareCalibration"), nullptr) << "scripts still find it";
        EXPECT_EQ(actions().emptySlotsOf(actions().compareCalibration), std::vector<String>{String("CalibrationTools")});
        for (gw::Action* action : {&actions().compareCalibration, &actions().compareCalibrationDefaults,
                                   &actions().convertCalibration, &actions().editConversionTemplate,
                                   &actions().saveAspect})
            EXPECT_TRUE(itemsOf(*action).empty()) << action->label() << " is in the menus";
        bool logged = false;
        for (const String& name : vorn::emptyHookSlots()) logged = logged || name == "CalibrationTools";
        EXPECT_TRUE(logged) << "the slot is one the start-up lists as empty";
        frame.Destroy();
        runLoopFor(std::chrono::milliseconds(20));
    }
    setCalibrationTools(std::make_shared<NoTools>());
    makeFrame();
    EXPECT_TRUE(actions().emptySlotsOf(actions().compareCalibration).empty());
    EXPECT_EQ(itemsOf(actions().compareCalibration), std::vector<std::string>{"File > Compare Calibration..."});
    EXPECT_EQ(itemsOf(actions().convertCalibration), std::vector<std::string>{"File > Convert..."});
}

TEST_F(MenuCommands, TheProgramsToolsOfferOnlyTheCommandsTheyImplement) {
    vorncom::installConversionTools();
    makeFrame();
    EXPECT_EQ(itemsOf(actions().compareCalibration), std::vector<std::string>{"File > Compare Calibration..."});
    EXPECT_EQ(itemsOf(actions().saveAspect), std::vector<std::string>{"File > Save Calibration Aspect..."});
    EXPECT_EQ(itemsOf(actions().compareCalibrationDefaults),
              std::vector<std::string>{"File > Compare Calibration with Defaults..."});
    EXPECT_EQ(itemsOf(actions().convertCalibration), std::vector<std::string>{"File > Convert..."});
    EXPECT_EQ(itemsOf(actions().editConversionTemplate), std::vector<std::string>{"File > Build Conversion Template..."});
    // Each command opens a builder of its own beside the main window.
    for (int i = 0; i < 2; ++i) {
        gw::ActionEventArgs args;
        args.action = &actions().editConversionTemplate;
        actions().editConversionTemplate.trigger(args);
    }
    std::vector<vorncom::ConvTemplateBuilderFrame*> builders;
    EXPECT_TRUE(runLoopUntil([&] {
        builders.clear();
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* b = dynamic_cast<vorncom::ConvTemplateBuilderFrame*>(w); b && b->IsShownOnScreen()) builders.push_back(b);
        return builders.size() == 2;
    }, std::chrono::seconds(5)));
    for (vorncom::ConvTemplateBuilderFrame* builder : builders) {
        EXPECT_EQ(builder->GetParent(), m_frame);
        builder->Destroy();
    }
}

TEST_F(MenuCommands, SaveCommandsWaitForACalibrationAndSaveForItsChanges) {
    makeFrame();
    const gw::Action* const commands[] = {&actions().saveCalibration, &actions().saveCalibrationAs,
                                          &actions().saveCalibrationNewVersion, &actions().resetCalStates};
    struct Expected {
        const char* when;
        bool save, saveAs, newVersion, reset;
    };
    const auto check = [&](const Expected& e) {
        const bool states[] = {e.save, e.saveAs, e.newVersion, e.reset};
        // The menu entries follow their commands from the event loop.
        const auto shown = [&] {
            for (size_t i = 0; i < 4; ++i) {
                wxMenuItem* item = barItem(*commands[i]);
                if (!item || item->IsEnabled() != states[i]) return false;
            }
            return true;
        };
        EXPECT_TRUE(runLoopUntil(shown)) << e.when;
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(commands[i]->isEnabled(), states[i]) << commands[i]->label() << " " << e.when;
            wxMenuItem* item = barItem(*commands[i]);
            ASSERT_NE(item, nullptr) << commands[i]->label() << " is in the File menu";
            EXPECT_EQ(item->IsEnabled(), states[i]) << "the menu entry of " << commands[i]->label() << " " << e.when;
        }
    };
    check({"with no calibration", false, false, false, false});
    ASSERT_TRUE(m_frame->openFile(writeCalibration("open.ZolTune")));
    check({"with an unchanged calibration", false, true, true, true});
    m_frame->ecuMediator()->setModified(true);
    check({"with unsaved changes", true, true, true, true});
    m_frame->ecuMediator()->setModified(false);
    ASSERT_TRUE(m_frame->closeCalibrationSession(false));
    check({"once it is closed", false, false, false, false});
}

// ---- the rule itself, on a bar of the test's own ----

class MenuVisibilityTest : public ::testing::Test {
protected:
    // File: Open, sep, [Empty], sep, Exit; Tools: [Nothing: sep]; View:
    // Grid, [Later] (watched); Wizards (watched, empty); Help: About.
    void SetUp() override {
        m_bar = std::make_unique<wxMenuBar>();
        auto* file = new wxMenu;
        file->Append(wxID_OPEN, "Open");
        file->AppendSeparator();
        file->AppendSubMenu(new wxMenu, "Empty");
        file->AppendSeparator();
        file->Append(wxID_EXIT, "Exit");
        m_bar->Append(file, "File");
        auto* tools = new wxMenu;
        wxMenu* nothing = new wxMenu;
        nothing->AppendSeparator();
        tools->AppendSubMenu(nothing, "Nothing");
        m_bar->Append(tools, "Tools");
        auto* view = new wxMenu;
        view->Append(100, "Grid");
        m_later = new wxMenu;
        m_laterItem = view->AppendSubMenu(m_later, "Later");
        view->Append(101, "Graph");
        m_bar->Append(view, "View");
        m_wizards = new wxMenu;
        m_bar->Append(m_wizards, "Wizards");
        auto* help = new wxMenu;
        help->Append(wxID_ABOUT, "About");
        m_bar->Append(help, "Help");
    }
    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        for (size_t i = 0; i < m_bar->GetMenuCount(); ++i) out.push_back(m_bar->GetMenuLabel(i).ToStdString());
        return out;
    }
    static std::vector<std::string> labels(const wxMenu& menu) {
        std::vector<std::string> out;
        for (const wxMenuItem* item : menu.GetMenuItems())
            out.push_back(item->IsSeparator() ? "-" : item->GetItemLabelText().ToStdString());
        return out;
    }

    std::unique_ptr<wxMenuBar> m_bar;
    wxMenu* m_later = nullptr;
    wxMenuItem* m_laterItem = nullptr;
    wxMenu* m_wizards = nullptr;
};

TEST_F(MenuVisibilityTest, EmptySubMenusAndMenusGoWithTheSeparatorsTheyLeave) {
    MenuVisibility visibility(*m_bar);
    visibility.watch(*m_laterItem);
    visibility.watch(*m_wizards);
    visibility.removeEmpty();
    EXPECT_EQ(labels(*m_bar->GetMenu(0)), (std::vector<std::string>{"Open", "-", "Exit"}));
    EXPECT_EQ(titles(), (std::vector<std::string>{"File", "View", "Wizards", "Help"})) << "Tools held only an empty one";
    visibility.refresh();
    EXPECT_EQ(titles(), (std::vector<std::string>{"File", "View", "Help"}));
    EXPECT_EQ(labels(*m_bar->GetMenu(1)), (std::vector<std::string>{"Grid", "Graph"}));
    EXPECT_FALSE(visibility.shown(*m_later));
    EXPECT_FALSE(visibility.shown(*m_wizards));
}

TEST_F(MenuVisibilityTest, AWatchedMenuComesBackInItsPlaceOnceFilledAndGoesWhenEmptiedAgain) {
    MenuVisibility visibility(*m_bar);
    visibility.watch(*m_laterItem);
    visibility.watch(*m_wizards);
    visibility.removeEmpty();
    visibility.refresh();
    m_later->Append(200, "First");
    m_wizards->Append(201, "Manage");
    visibility.refresh();
    EXPECT_EQ(labels(*m_bar->GetMenu(1)), (std::vector<std::string>{"Grid", "Later", "Graph"}));
    EXPECT_EQ(titles(), (std::vector<std::string>{"File", "View", "Wizards", "Help"}));
    EXPECT_TRUE(visibility.shown(*m_later));
    EXPECT_NE(m_bar->FindItem(200), nullptr);

    m_later->Destroy(200);
    m_later->AppendSeparator();
    visibility.refresh();
    EXPECT_EQ(labels(*m_bar->GetMenu(1)), (std::vector<std::string>{"Grid", "Graph"})) << "a separator is no entry";
    // Still owned while off the bar: it is filled again and comes back.
    m_later->Append(202, "Second");
    visibility.refresh();
    EXPECT_EQ(labels(*m_bar->GetMenu(1)), (std::vector<std::string>{"Grid", "Later", "Graph"}));
}

TEST_F(MenuVisibilityTest, AMenuThatGoesTakesTheWatchedSubMenusInsideItAlong) {
    auto* tools = new wxMenu;
    wxMenu* later = new wxMenu;
    wxMenuItem* laterItem = tools->AppendSubMenu(later, "Later");
    m_bar->Append(tools, "Extras");
    MenuVisibility visibility(*m_bar);
    visibility.watch(*laterItem);
    visibility.refresh();
    EXPECT_FALSE(visibility.shown(*later));
    visibility.removeEmpty();
    EXPECT_EQ(m_bar->FindMenu("Extras"), wxNOT_FOUND) << "nothing left to choose in it";
    visibility.refresh();
    EXPECT_EQ(m_bar->FindMenu("Extras"), wxNOT_FOUND) << "and stays gone";
}

}  // namespace
