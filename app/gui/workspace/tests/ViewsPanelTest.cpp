// The views catalogue panel in real windows over fake view classes
// registered under the real class names: merged additions to the current
// tab, the question before large ones, the refusals of locked layouts,
// Cancel while a new tab fills, drags of several entries onto a page, the
// split view and the expansion state kept per definition.
#include "app/base/browser/ModelManager.h"
#include "app/base/browser/UserLogMap.h"
#include "app/base/core/ClassRegistries.h"
#include "app/base/session/Session.h"
#include "app/gui/docking/DockCaption.h"
#include "app/gui/docking/DockDrop.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/workspace/AppViewPanel.h"
#include "app/gui/workspace/MainDocumentPanel.h"
#include "app/gui/workspace/PropertiesPanel.h"
#include "app/gui/workspace/ViewCatalogue.h"
#include "app/gui/workspace/ViewCreation.h"
#include "app/gui/workspace/ViewsPanel.h"
#include "app/gui/workspace/WorkPage.h"
#include "ecu/definition/Category.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "ecu/session/LogMap.h"
#include "ecu/testsupport/SessionFixture.h"
#include "framework/core/Archive.h"
#include "framework/core/ArchiveXml.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/shell/App.h"
#include "framework/gui/shell/DragDrop.h"
#include "framework/gui/shell/Splitter.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vorn {
namespace {

namespace gw = gui::wx;

// Counts every fake view made since the fixture reset it, including views that were removed again.
// Tests use it to show that nothing was created at all, which the windows left on a page could not
// prove.
int g_created = 0;
// Runs inside the constructor of each fake view, which lets a test act in the middle of adding
// several views. The fixture clears it first on teardown, since the function may refer to locals
// of a test that has ended.
std::function<void()> g_onCreate;

// A view of any class name that keeps the objects handed to it.
class CatalogueFakeView : public AppViewPanel, public ICreatedView {
public:
    // The registered name is kept in className, as the base gets a fixed one. The counter rises
    // before the hook runs, so the hook already sees this view counted.
    CatalogueFakeView(wxWindow* parent, const String& name) : AppViewPanel(parent, "CatalogueFakeView"), className(name) {
        SetMinSize(wxSize(120, 80));
        ++g_created;
        if (g_onCreate) g_onCreate();
    }
    void setChannel(vorncom::MetaObject* object) override { objects.push_back(object); }
    // The model is only remembered as a raw pointer, so that a test can ask which object the view
    // was given. The fake neither owns it nor reads cells from it.
    void setObjectModel(IMetaObjectModel* m) override { model = m; }
    IMetaObjectModel* objectModel() const override { return model; }
    // Records the request to show targets. A view of a log map's target gets the log map itself as
    // its model, and this flag is what sets it apart from a plain view of the log map.
    void showTargets() override { targets = true; }

    String className;
    std::vector<vorncom::MetaObject*> objects;
    IMetaObjectModel* model = nullptr;
    bool targets = false;
};

// Registers a fake for each catalogue kind and for the named table, map and log map views.
// Collecting the names in a set first means a name found in both sources is registered once. The
// factories capture className by value because they outlive the loop.
void registerFakes() {
    std::set<std::string> names;
    for (const ViewKind& kind : viewKinds()) names.insert(kind.className);
    for (const char* name : {"MapGridPanel", "TableGridPanel", "MapGraphWin", "Graph3D", "TableGraphView", "MapSliceView",
                             "MapSiteTargetView", "LogMapControlView"})
        names.insert(name);
    for (const std::string& name : names) {
        const String className = String::FromUTF8(name);
        ViewRegistry::instance().registerClass(typeid(void), className,
                                               [className](wxWindow* p) { return new CatalogueFakeView(p, className); });
    }
}

// The definition (ten channels, two tables, a map with its log map), its
// calibration and a main session, whose catalogue the panel shows.
struct World {
    World() {
        // Makes 25 channels, "Channel 00" to "Channel 24". The two-digit number keeps alphabetical
        // order equal to index order, so the first child of the Channels folder is Channel 00.
        // Several tests rely on the count of 25.
        for (int i = 0; i < 25; ++i) {
            auto* channel = new vorncom::Parameter(definition.get(), String::Format("Channel %02d", i),
                                                   vorncom::EcuDataRef{uint32_t(0x1000 + i), 1, 0});
            definition->channels().append(channel);
        }
        definition->tables().append(
            new vorncom::Table(definition.get(), String("Warmup"), vorncom::EcuDataRef{0x80, 1, 0}));
        definition->tables().append(
            new vorncom::Table(definition.get(), String("Cranking"), vorncom::EcuDataRef{0x90, 1, 0}));
        // The version goes into the name of the file that keeps the tree's expansion: the
        // definition "Catalogue" with version "1.0" is expected to give "Catalogue.1.0.xml".
        definition->setVersion(String("1.0"));
        vorncom::Category* engine = definition->addCategory();
        engine->setName(String("Engine"));
        static_cast<vorncom::VynItem*>(definition->channels().at(0))->addCategory(0);
        calibration = vorncom::Calibration::create(definition.get());
        ecu.setVyn(definition.get());
        ecu.setCalibration(calibration.get());
        session = std::make_unique<Session>(&ecu, nullptr, 0);
    }
    // The session is declared last and so destroyed first, before the ecu, the calibration and the
    // definition it works on.
    vorncom::test::Definition definition{"Catalogue", "1.0"};
    RefCountedGuardedPtr<vorncom::Calibration> calibration;
    vorncom::Ecu ecu;
    std::unique_ptr<Session> session;
};

struct Fixture {
    Fixture() {
        // The home and the configuration and data folders are pointed into a temporary folder
        // before any panel exists, so state saved by a test neither reaches the user's files nor
        // affects another test.
        environment.set("HOME", home.str());
        environment.set("XDG_CONFIG_HOME", home.file("config"));
        environment.set("XDG_DATA_HOME", home.file("data"));
        registerFakes();
        g_created = 0;
        // The hooks are global and capture this fixture, so the destructor has to replace each of
        // them with an empty set.
        WorkPageHooks pageHooks;
        pageHooks.currentSession = [this] { return world.session.get(); };
        setWorkPageHooks(pageHooks);
        ViewCreationHooks hooks;
        // With noPage set the hook answers that there is no current page, which lets a test reach
        // that refusal without taking the document apart.
        hooks.currentWorkPage = [this] { return noPage ? nullptr : document->currentWorkPage(); };
        setViewCreationHooks(hooks);
        ViewsPanelHooks panelHooks;
        // Stands in for the modal message box: it records the text and the style and returns the
        // prepared answer at once, so a question never blocks the test.
        panelHooks.messageBox = [this](const String& text, long style) {
            boxes.push_back(text);
            styles.push_back(style);
            return answer;
        };
        setViewsPanelHooks(panelHooks);

        frame = new wxFrame(nullptr, wxID_ANY, "views panel", wxPoint(20, 20), wxSize(1000, 700));
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        panel = new ViewsPanel(frame);
        document = new MainDocumentPanel(frame);
        row->Add(panel, 0, wxEXPAND);
        row->Add(document, 1, wxEXPAND);
        panel->SetMinSize(wxSize(260, 400));
        frame->SetSizer(row);
        // The document gets its session and a selected tab before the panel gets its session, so
        // there is a current work page as soon as views can be opened.
        document->setSession(world.session.get());
        document->ensureTab();
        document->selectTabIndex(0);
        panel->setSession(world.session.get());
        frame->Show();
        frame->Layout();
        // Lets the shown frame handle its pending size and paint events, so tests start from
        // settled windows.
        testing_support::runLoopFor(std::chrono::milliseconds(50));
    }
    // The order matters: the creation hook goes first, then the frame is destroyed while the
    // session and the hooks still exist, and only then are the global lock and hooks reset for the
    // next test.
    ~Fixture() {
        g_onCreate = nullptr;
        testing_support::destroyAndWait(frame);
        setApplicationLayoutLocked(false);
        setWorkPageHooks(WorkPageHooks());
        setViewCreationHooks(ViewCreationHooks());
        setViewsPanelHooks(ViewsPanelHooks());
    }

    // The model is looked up through the session on each call and not stored, because setting the
    // panel's session again may bring another model.
    ViewItemModel& model() { return *viewItemModelOf(world.session.get()); }
    // Finds a direct child by its exact name and gives the first match, or null. The parent must
    // not be null.
    AbstractViewItem* child(AbstractViewItem* parent, const wchar_t* name) {
        parent->childCount();  // an object's entries are made on the first count
        for (const ViewItemPtr& entry : parent->children())
            if (entry->name() == name) return entry.get();
        return nullptr;
    }
    // Selects the entries in the main tree, which takes the focus.
    void select(const std::vector<AbstractViewItem*>& entries) {
        ModelSelection selection;
        for (AbstractViewItem* entry : entries) {
            // The result is not needed: the call opens the entry's ancestors so that it has a row.
            // An entry inside a closed folder could not be selected as a row otherwise.
            panel->mainTree()->rowOfEntry(entry);
            selection.add(model().indexOf(entry));
        }
        panel->mainTree()->setRootSelection(selection);
        panel->mainTree()->SetFocus();
        // The panel learns of the new selection through the event loop, so this waits for a
        // current entry, for at most five seconds.
        testing_support::runLoopUntil([&] { return panel->currentEntry() != nullptr; }, std::chrono::seconds(5));
    }
    // Takes only the active tab of each docked window, so a window with several tabs counts as one
    // view. Windows that do not hold a fake view are passed over.
    std::vector<CatalogueFakeView*> viewsOn(WorkPage* page) {
        std::vector<CatalogueFakeView*> out;
        std::vector<DockComponent*> windows;
        page->dockArea().getChildren(windows);
        for (DockComponent* component : windows)
            if (auto* docked = dynamic_cast<DockedWindow*>(component))
                if (RCPtr<DockedWindowInfo> info = docked->activeInfo())
                    if (auto* view = dynamic_cast<CatalogueFakeView*>(info->window())) out.push_back(view);
        return out;
    }
    AbstractViewItem* channels() { return child(model().allFolder(), L"Channels"); }

    // The temporary folder is the first member and is therefore removed last, after the world and
    // the changed environment are gone.
    testing_support::TempFolder home;
    testing_support::ScopedEnvironment environment;
    World world;
    wxFrame* frame = nullptr;
    ViewsPanel* panel = nullptr;
    MainDocumentPanel* document = nullptr;
    bool noPage = false;
    // The default answer is No, so a question a test did not expect adds no views and leaves its
    // text in boxes.
    int answer = wxID_NO;
    std::vector<String> boxes;
    std::vector<long> styles;
};

TEST(ViewsPanel, FiveChannelsAndTwoTablesMakeOneChannelListAndTwoGraphViews) {
    Fixture f;
    std::vector<AbstractViewItem*> chosen;
    for (int i = 0; i < 5; ++i) chosen.push_back(f.channels()->childAt(i));
    AbstractViewItem* tables = f.child(f.model().allFolder(), L"Tables");
    ASSERT_NE(tables, nullptr);
    chosen.push_back(tables->childAt(0));
    chosen.push_back(tables->childAt(1));
    f.select(chosen);
    // Seven rows are chosen but three entries come back: the five channels merge into one list,
    // while the two tables stay separate because each has a view of its own.
    ASSERT_EQ(f.panel->selectedEntries().size(), 3u);

    f.panel->openSelectedInCurrentTab();
    EXPECT_TRUE(f.boxes.empty());
    const auto views = f.viewsOn(f.document->currentWorkPage());
    ASSERT_EQ(views.size(), 3u);
    int lists = 0, graphs = 0;
    for (CatalogueFakeView* view : views) {
        if (view->className == L"ParameterGridPanel") {
            ++lists;
            EXPECT_EQ(view->objects.size(), 5u);
        }
        if (view->className == L"TableGraphView") ++graphs;
    }
    EXPECT_EQ(lists, 1);
    EXPECT_EQ(graphs, 2);
    // A scalar in memory shows its value in its tool tip.
    const String tip = f.model().data(f.model().indexOf(f.channels()->childAt(0)), ToolTipRole).toString();
    EXPECT_TRUE(tip.StartsWith(L"Channel 00: ")) << tip;
    EXPECT_TRUE(f.model().data(f.model().indexOf(tables), ToolTipRole).toString().empty());
    // The catalogue's own channel entries were not merged into each other.
    EXPECT_EQ(static_cast<ViewItemParameterList*>(f.channels()->childAt(0))->objects().size(), 1u);
}

TEST(ViewsPanel, MoreThanTwentyViewsAskFirstAndNoAddsNothing) {
    Fixture f;
    AbstractViewItem* kinds = f.model().viewsFolder();
    std::vector<AbstractViewItem*> chosen;
    // Twenty distinct kinds that make a view without asking for anything.
    for (const ViewItemPtr& entry : kinds->children()) {
        auto* kind = dynamic_cast<ViewItemViewKind*>(entry.get());
        // Leaves out the four kinds whose creator name occurs in this string. Entries of other
        // classes are kept, since the cast gives null for them.
        if (kind && std::strstr("createBarGaugeView createTachoView createScopeView createNumberGaugeView",
                                kind->creator()))
            continue;
        chosen.push_back(entry.get());
    }
    AbstractViewItem* tables = f.child(f.model().allFolder(), L"Tables");
    chosen.push_back(tables->childAt(0));
    chosen.push_back(tables->childAt(1));
    // The two tables complete the 21 entries, so 19 come from the kinds folder. The exact count is
    // asserted because the test works right at the limit, and a kind added to the catalogue will
    // show up here first.
    ASSERT_EQ(chosen.size(), 21u);
    const std::vector<AbstractViewItem*> many = chosen;
    // Dropping the last table leaves 20 entries, the largest number that is added without a
    // question. The full set of 21 is the smallest that asks.
    chosen.resize(20);
    f.select(chosen);
    f.panel->openSelectedInCurrentTab();
    EXPECT_TRUE(f.boxes.empty());
    EXPECT_EQ(f.viewsOn(f.document->currentWorkPage()).size(), 20u);

    f.select(many);
    ASSERT_EQ(f.panel->selectedEntries().size(), 21u);
    // Twenty views already exist from the first half of the test, so a refused addition is
    // recognised by an unchanged counter and not by zero.
    const int before = g_created;
    f.answer = wxID_NO;
    f.panel->openSelectedInCurrentTab();
    ASSERT_EQ(f.boxes.size(), 1u);
    EXPECT_EQ(f.boxes[0],
              String("This will add 21 views, which could take some time.\r\n\r\nAre you sure you wish to continue?"));
    // Masking out other bits leaves the check free of icon flags. The two flags together mean a
    // yes or no question whose default button is No.
    EXPECT_EQ(f.styles[0] & (wxYES_NO | wxNO_DEFAULT), wxYES_NO | wxNO_DEFAULT);
    EXPECT_EQ(g_created, before);

    // A group folder of channels ("All (Grouped)" gathers the 25 channels
    // under "Channel") stands for one list of all of them.
    AbstractViewItem* grouped = f.child(f.model().allGroupedFolder(), L"Channels");
    ASSERT_NE(grouped, nullptr);
    AbstractViewItem* folder = f.child(grouped, L"Channel");
    ASSERT_NE(folder, nullptr);
    ASSERT_TRUE(folder->isFolder());
    // One selected folder stands for all channels below it and becomes a single merged list with
    // 25 objects, so it also counts as one view towards the limit.
    f.select({folder});
    const ViewItemList merged = f.panel->selectedEntries();
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(static_cast<ViewItemParameterList*>(merged[0].get())->objects().size(), 25u);
}

TEST(ViewsPanel, NoPageOrALockedLayoutAddsNothing) {
    Fixture f;
    f.select({f.channels()->childAt(0)});
    // Each of the three refusals is set up, tried and undone before the next: no current page, a
    // locked page and a locked document. The messages are then compared in that order.
    f.noPage = true;
    f.panel->openSelectedInCurrentTab();
    f.noPage = false;
    f.document->currentWorkPage()->setLayoutLocked(true);
    f.panel->openSelectedInCurrentTab();
    f.document->currentWorkPage()->setLayoutLocked(false);
    const int tabs = f.document->tabCount();
    f.document->setLocked(true);
    f.panel->openSelectedInNewTab();
    f.document->setLocked(false);
    EXPECT_EQ(f.boxes, (std::vector<String>{String("Cannot add views to this tab"),
                                            String("Cannot add views to this tab, the layout is locked."),
                                            String("Cannot add views, the layout is locked.")}));
    // A refusal has only an OK button, so there is no answer that could let the addition go on.
    for (long style : f.styles) EXPECT_EQ(style, wxOK);
    EXPECT_EQ(g_created, 0);
    EXPECT_EQ(f.document->tabCount(), tabs);
}

TEST(ViewsPanel, ANewTabIsNamedAfterTheEntryAndCancelLeavesNoTabBehind) {
    Fixture f;
    AbstractViewItem* tables = f.child(f.model().allFolder(), L"Tables");
    f.select({tables->childAt(0), tables->childAt(1), f.model().viewsFolder()->childAt(9)});
    const int tabs = f.document->tabCount();
    f.panel->openSelectedInNewTab();
    ASSERT_EQ(f.document->tabCount(), tabs + 1);
    // The new tab takes its name from the first of the selected entries, not from the view kind
    // selected last.
    EXPECT_EQ(f.document->tabTitle(f.document->currentTab()), tables->childAt(0)->name());
    EXPECT_EQ(f.viewsOn(f.document->currentWorkPage()).size(), 3u);

    // The user presses Cancel while the second view is made.
    int made = 0;
    // The counter picks the second of three views. The click is queued with AddPendingEvent and
    // not handled inside the view's constructor, so the dialog sees it when events are next
    // processed, before the third view is made.
    g_onCreate = [&made] {
        if (++made != 2) return;
        CancelDialog* dialog = CancelDialog::running();
        ASSERT_NE(dialog, nullptr);
        dialog->addElapsedForTest(1000);
        wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
        click.SetEventObject(dialog->cancelButton());
        dialog->cancelButton()->GetEventHandler()->AddPendingEvent(click);
    };
    f.select({tables->childAt(0), tables->childAt(1), f.model().viewsFolder()->childAt(9)});
    f.panel->openSelectedInNewTab();
    // The third view was never started. The tab that was being filled is gone too, so the count is
    // still the one after the first, successful run.
    EXPECT_EQ(made, 2);
    EXPECT_EQ(f.document->tabCount(), tabs + 1);
    EXPECT_EQ(CancelDialog::running(), nullptr);
}

TEST(ViewsPanel, CancelOnTheCurrentTabTakesTheAddedViewsAway) {
    Fixture f;
    AbstractViewItem* tables = f.child(f.model().allFolder(), L"Tables");
    // Every view made here presses Cancel, so the first of the two tables is enough to stop the
    // run. Without a running dialog the hook does nothing.
    g_onCreate = [] {
        CancelDialog* dialog = CancelDialog::running();
        if (!dialog) return;
        dialog->addElapsedForTest(1000);
        wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
        click.SetEventObject(dialog->cancelButton());
        dialog->cancelButton()->GetEventHandler()->AddPendingEvent(click);
    };
    f.select({tables->childAt(0), tables->childAt(1)});
    f.panel->openSelectedInCurrentTab();
    testing_support::runLoopFor(std::chrono::milliseconds(50));
    // One view was made and then taken away again: the counter keeps it while the page is empty.
    // An existing tab survives the cancel and loses only what this run added.
    EXPECT_EQ(g_created, 1);
    EXPECT_TRUE(f.viewsOn(f.document->currentWorkPage()).empty());
}

TEST(ViewsPanel, FoldersExpandOnDoubleClickAndMakeNoViewOnEnter) {
    Fixture f;
    AbstractViewItem* maps = f.child(f.model().allFolder(), L"Maps");
    ASSERT_NE(maps, nullptr);
    f.select({f.model().allGroupedFolder()});
    // This is what Enter does on a folder: no view is made and, as the check below shows, the
    // folder stays closed. Only the double click opens it.
    f.panel->activateEntry(f.model().allGroupedFolder());
    EXPECT_EQ(g_created, 0);
    const int row = f.panel->mainTree()->rowOfEntry(f.model().allGroupedFolder());
    ASSERT_GE(row, 0);
    EXPECT_FALSE(f.panel->mainTree()->isRootExpanded(f.model().indexOf(f.model().allGroupedFolder())));
    // The handler is called directly with an event that carries just the row, so this part does
    // not depend on pointer positions.
    gw::GridCellEvent event;
    event.row = row;
    f.panel->mainTree()->onCellDoubleClick(event);
    EXPECT_TRUE(f.panel->mainTree()->isRootExpanded(f.model().indexOf(f.model().allGroupedFolder())));
    EXPECT_EQ(g_created, 0);
    // A leaf (a map's graph entry) opens its view on the current page.
    AbstractViewItem* map = maps->childAt(0);
    ASSERT_NE(map, nullptr);
    // Counting makes the map's views. They have to exist before the rows below the map can be
    // opened.
    ASSERT_GE(map->childCount(), 1) << "a map offers its views below it";
    // The folder is opened before the map inside it, so that the map's first view has a row to
    // double click.
    f.panel->mainTree()->setRootExpanded(f.model().indexOf(maps), true);
    f.panel->mainTree()->setRootExpanded(f.model().indexOf(map), true);
    gw::GridCellEvent leaf;
    leaf.row = f.panel->mainTree()->rowOfEntry(map->childAt(0));
    ASSERT_GE(leaf.row, 0);
    f.panel->mainTree()->onCellDoubleClick(leaf);
    EXPECT_EQ(g_created, 1);
}

TEST(ViewsPanel, SplittingShowsTheSelectedEntrysChildrenAndFollowsTheCaptionAndTheDialog) {
    Fixture f;
    EXPECT_FALSE(f.panel->isSplitView());
    EXPECT_FALSE(f.panel->splitter()->isSplit());
    f.panel->configure();
    ViewsPanelConfigDialog* dialog = f.panel->configDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetTitle(), "View Explorer Configuration");
    EXPECT_FALSE(dialog->splitCheck()->GetValue());
    // Setting a wxCheckBox from code sends no event, so the event a user's click would send is
    // built and processed by hand.
    dialog->splitCheck()->SetValue(true);
    wxCommandEvent toggled(wxEVT_CHECKBOX, dialog->splitCheck()->GetId());
    toggled.SetInt(1);
    toggled.SetEventObject(dialog->splitCheck());
    dialog->splitCheck()->GetEventHandler()->ProcessEvent(toggled);
    EXPECT_TRUE(f.panel->isSplitView());
    EXPECT_TRUE(f.panel->splitter()->isSplit());
    // Now the other direction: changing the panel must update the open dialog. Asking to configure
    // again must then give the same dialog and not a second one.
    f.panel->setSplitView(false);
    EXPECT_FALSE(dialog->splitCheck()->GetValue());
    f.panel->configure();
    EXPECT_EQ(f.panel->configDialog(), dialog);
    f.panel->setSplitView(true);

    f.select({f.model().viewsFolder()});
    ViewItemTreeGrid* sub = f.panel->subTree();
    // With the view split, the lower tree has one row for each child of the entry selected in the
    // main tree. The row count is asserted before the first row is read.
    ASSERT_EQ(sub->rowCount(), f.model().viewsFolder()->childCount());
    EXPECT_EQ(sub->entryAtRow(0)->name(), String("Aspect Selector"));
}

TEST(ViewsPanel, TheSplitButtonOfTheCaptionShowsTheSplit) {
    Fixture f;
    RefCountedGuardedPtr<DockedWindow> docked(new DockedWindow(f.panel, String("Views"), gw::Icon(), 0));
    RCPtr<DockedWindowInfo> info = docked->activeInfo();
    ASSERT_TRUE(info);
    // Calls the notification that docking would send, since the window is not placed in a dock
    // area here. The panel adds its caption buttons in answer to it.
    f.panel->dockedWindowChanged(docked.get(), info.get());
    // The count is asserted because the next lines index both buttons.
    ASSERT_EQ(info->captionButtons.size(), 2u);
    EXPECT_EQ(info->captionButtons[0]->toolTip(), String("Configure..."));
    EXPECT_EQ(info->captionButtons[1]->toolTip(), String("Split view"));
    EXPECT_TRUE(info->captionButtons[1]->isToggle());
    EXPECT_FALSE(info->captionButtons[1]->isChecked());
}

TEST(ViewsPanel, UserFoldersTakePastedCopiesAndGiveUpCutEntries) {
    Fixture f;
    ViewItemModel& model = f.model();
    // A folder of the user's, as an archive would bring one.
    RCPtr<ViewItemFolder> user(new ViewItemFolder(String("User")));
    user->setFlags(AbstractViewItem::kUserFolder);
    model.insertItem(model.top(), user);
    AbstractViewItem* rpm = f.channels()->childAt(0);

    // A catalogue entry cannot be cut; a copy of it pastes as a user entry.
    f.select({rpm});
    // A catalogue entry has no flags, so cutting it leaves it under its parent. Copying is allowed
    // and fills the clipboard.
    f.panel->cutEntry();
    EXPECT_EQ(rpm->parentItem(), f.channels());
    f.panel->copyEntry();
    ASSERT_NE(f.panel->clipboardEntry(), nullptr);
    f.select({user.get()});
    f.panel->pasteEntry();
    // The pasted row is selected; the folder is chosen again for a second copy.
    ASSERT_EQ(f.panel->mainTree()->selectedEntries().size(), 1u);
    // Pasting moves the selection to the new row, which is no folder. That is why the user folder
    // has to be selected again before the second paste.
    EXPECT_EQ(f.panel->mainTree()->selectedEntries()[0], user->childAt(0));
    f.select({user.get()});
    f.panel->pasteEntry();
    ASSERT_EQ(user->childCount(), 2);
    AbstractViewItem* pasted = user->childAt(0);
    EXPECT_NE(pasted, rpm);
    // Each paste makes a separate copy, so the clipboard can be used again and changing one pasted
    // entry does not touch the other.
    EXPECT_NE(user->childAt(1), pasted);
    // The pasted copy gains the flags that let the user remove and rename it, while the catalogue
    // entry it came from keeps none.
    EXPECT_TRUE(pasted->hasFlag(AbstractViewItem::kRemovable | AbstractViewItem::kNameEditable));
    EXPECT_EQ(rpm->flags(), 0u);

    // Pasting needs a user folder as the target.
    f.select({f.channels()});
    // The Channels folder is not a user folder, so pasting there does nothing and the 25 entries
    // stay as they were.
    f.panel->pasteEntry();
    EXPECT_EQ(f.channels()->childCount(), 25);

    // An entry of a user folder is cut out and can be pasted again.
    f.select({pasted});
    GuardedPtr<AbstractViewItem> cut(pasted);
    f.panel->cutEntry();
    EXPECT_EQ(user->childCount(), 1);
    // Cutting puts the very entry on the clipboard, not a copy of it, so the pointers are equal.
    EXPECT_EQ(f.panel->clipboardEntry(), cut.get());
    f.select({user->childAt(0)});
    // Deleting does not replace the clipboard. The folder goes from two entries to one by the cut
    // and to none by the delete, and the cut entry can then still be pasted.
    EXPECT_TRUE(f.panel->deleteEntries());
    EXPECT_EQ(user->childCount(), 0);
    f.select({user.get()});
    f.panel->pasteEntry();
    EXPECT_EQ(user->childCount(), 1);
}

TEST(ViewsPanel, TheSplitElementKeepsTheSplitterState) {
    Fixture f;
    f.panel->setSplitView(true);
    f.panel->splitter()->setSashPosition(120, -1);
    String xml;
    {
        // The view element is closed by the inner block before the text is taken, so the archive
        // is complete.
        ArchiveXml out(Archive::Save);
        {
            ArchiveElement view(out, L"view");
            f.panel->serialize(out);
        }
        out.toString(xml, false);
    }
    EXPECT_NE(xml.Find("<split a=\"120\" b=\"-1\""), wxNOT_FOUND) << xml;
    // Moves both positions away from the saved ones. Otherwise the final checks would pass even if
    // loading did nothing.
    f.panel->splitter()->setSashPosition(40, 10);
    ArchiveXml in(Archive::Load);
    in.fromString(xml);
    {
        ArchiveElement view(in, L"view");
        f.panel->serialize(in);
    }
    int a = 0, b = 0;
    f.panel->splitter()->getSashPosition(&a, &b);
    EXPECT_EQ(a, 120);
    EXPECT_EQ(b, -1);
}

TEST(ViewsPanel, TheExpansionIsKeptPerDefinition) {
    Fixture f;
    ViewItemTreeGrid* tree = f.panel->mainTree();
    ViewItemModel& model = f.model();
    // First opened: the definition's entry, "Categorised" and "All".
    EXPECT_TRUE(tree->isRootExpanded(model.indexOf(model.top())));
    EXPECT_TRUE(tree->isRootExpanded(model.indexOf(model.allFolder())));
    EXPECT_TRUE(tree->isRootExpanded(model.indexOf(model.categorisedFolder())));
    EXPECT_FALSE(tree->isRootExpanded(model.indexOf(model.allGroupedFolder())));

    // The state is changed away from its defaults in both directions: "All" is closed here, and
    // selecting a map below opens the grouped folder, which starts closed.
    tree->setRootExpanded(model.indexOf(model.allFolder()), false);
    AbstractViewItem* maps = f.child(model.allGroupedFolder(), L"Maps");
    ASSERT_NE(maps, nullptr);
    f.select({maps->childAt(0)});
    const String path = f.panel->expandStatePath();
    EXPECT_TRUE(path.EndsWith(L"/views_state/Catalogue.1.0.xml")) << path;
    // Taking the session away writes the state, and giving it back reads it. Entries and the model
    // have to be looked up anew after this, which is why the checks below use again and not model.
    f.panel->setSession(nullptr);  // saves
    f.panel->setSession(f.world.session.get());
    ViewItemModel& again = f.model();
    EXPECT_FALSE(tree->isRootExpanded(again.indexOf(again.allFolder())));
    EXPECT_TRUE(tree->isRootExpanded(again.indexOf(again.allGroupedFolder())));
    const std::vector<AbstractViewItem*> selected = tree->selectedEntries();
    ASSERT_EQ(selected.size(), 1u);
    // The selection is restored by the entry's place in the tree, so the expected entry is found
    // afresh by name in the new model.
    EXPECT_EQ(selected[0], f.child(again.allGroupedFolder(), L"Maps")->childAt(0));
}

// Drags the entries from the main tree to the page point with the system's
// pointer; gives the title of the frame that followed the pointer.
String dragTo(Fixture& f, const std::vector<AbstractViewItem*>& entries, WorkPage* page, const wxPoint& point) {
    // Selecting first matters because the drag takes the whole selection. The row of the first
    // entry is only where the pointer starts.
    f.select(entries);
    ViewItemTreeGrid* tree = f.panel->mainTree();
    const int row = tree->rowOfEntry(entries.front());
    const wxRect cell = tree->clientCellRect(row, 0);
    const wxPoint start = tree->ClientToScreen(cell.GetPosition() + wxPoint(10, cell.height / 2));
    const wxPoint target = page->ClientToScreen(point);
    wxUIActionSimulator sim;
    sim.MouseMove(start);
    testing_support::runLoopFor(std::chrono::milliseconds(50));
    // The drag is started by a direct call at the pointer's position before the button goes down,
    // and the simulated movement then carries it on.
    f.panel->startEntryDrag(tree, 1, start);
    sim.MouseDown();
    String frameTitle;
    for (int step = 1; step <= 10; ++step) {
        // Moves in ten equal parts, so step 5 is halfway. The loop runs after each part, because a
        // single jump would give the drag frame no chance to appear and follow the pointer.
        sim.MouseMove(start + (target - start) * step / 10);
        testing_support::runLoopFor(std::chrono::milliseconds(40));
        // The title is taken while the drag runs and the last one seen is kept, since the frame is
        // gone after the drop. It stays empty if no frame with a caption appeared.
        if (auto* frame = dynamic_cast<DragFrame*>(currentDragFrame()))
            if (frame->caption()) frameTitle = frame->caption()->title();
    }
    sim.MouseUp();
    // The drop is handled through events, so this waits until no drag handler is left. Only then
    // can a caller look at the page.
    testing_support::runLoopUntil([&] { return !gw::DragEventHandler::instance().handler(); },
                                  std::chrono::seconds(5));
    return frameTitle;
}

TEST(ViewsPanel, DraggedEntriesDropTheirViewsOnThePage) {
    Fixture f;
    AbstractViewItem* tables = f.child(f.model().allFolder(), L"Tables");
    WorkPage* page = f.document->currentWorkPage();
    ASSERT_NE(page, nullptr);
    testing_support::runLoopFor(std::chrono::milliseconds(100));

    EXPECT_EQ(dragTo(f, {tables->childAt(0)}, page, wxPoint(220, 160)), tables->childAt(0)->name());
    auto views = f.viewsOn(page);
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0]->className, String("TableGraphView")) << "a table's entry drops its graph";
    // The window lands where the frame that followed the pointer was.
    const wxPoint at = page->ScreenToClient(views[0]->GetScreenPosition());
    // The place is compared with some tolerance, 40 pixels across and 60 down, because the frame
    // hangs at an offset from the pointer and has a caption above the view.
    EXPECT_NEAR(at.x, 220, 40);
    EXPECT_NEAR(at.y, 160, 60);

    EXPECT_EQ(dragTo(f, {tables->childAt(0), tables->childAt(1)}, page, wxPoint(300, 300)),
              String("Multiple Items"));
    // One view from the first drag and two from the second make three. The two tables share one
    // frame titled "Multiple Items" but become separate views.
    EXPECT_EQ(f.viewsOn(page).size(), 3u);
    EXPECT_TRUE(f.panel->dragItems().empty());
}


// ---- the one panel, its tree's keys and scrolling, its runner and actions ----

TEST(ViewsPanel, TheOnePanelMovesToEachNewParentAndIsMadeAgainAfterItWent) {
    Fixture f;
    ASSERT_EQ(ViewsPanel::instance(), f.panel);
    auto* other = new wxFrame(nullptr, wxID_ANY, "other", wxPoint(40, 40), wxSize(400, 400));
    EXPECT_EQ(ViewsPanel::instance(other), f.panel) << "moved, not made again";
    EXPECT_EQ(f.panel->GetParent(), other);
    // Moving the window to another parent is not enough. The old sizer must forget it too, or it
    // would go on laying out a window that belongs to another frame.
    EXPECT_EQ(f.frame->GetSizer()->GetItem(f.panel), nullptr) << "out of the old parent's sizer";
    EXPECT_EQ(ViewsPanel::instance(f.frame), f.panel);
    EXPECT_EQ(f.panel->GetParent(), f.frame);
    // Layouts naming the panel get the same one, moved under their parent.
    EXPECT_EQ(ViewRegistry::instance().create(String("ViewsPanel"), other), f.panel);
    EXPECT_EQ(f.panel->GetParent(), other);
    ViewsPanel::instance(f.frame);

    // Once the panel is gone the next request makes another.
    f.panel->Destroy();
    // The panel is not destroyed at once, so the loop runs until instance() stops giving it.
    testing_support::runLoopUntil([] { return ViewsPanel::instance() == nullptr; }, std::chrono::seconds(5));
    EXPECT_EQ(ViewsPanel::instance(), nullptr);
    // With no panel alive and no parent to put one in, the call gives null and creates nothing.
    EXPECT_EQ(ViewsPanel::instance(nullptr), nullptr) << "no parent, no panel";
    ViewsPanel* again = ViewsPanel::instance(other);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetParent(), other);
    // The panel goes with its parent frame, and the single instance has to be forgotten on this
    // path as well as after a direct Destroy().
    testing_support::destroyAndWait(other);
    EXPECT_EQ(ViewsPanel::instance(), nullptr);
}

// The tree's one column takes the width of the pane (less its grid line),
// whatever the pane's width: no name is cut while there is room beside it.
TEST(ViewsPanel, TheTreesColumnFillsThePane) {
    Fixture f;
    ViewItemTreeGrid* tree = f.panel->mainTree();
    ASSERT_TRUE(testing_support::runLoopUntil([&] { return tree->IsShownOnScreen() && tree->rowCount() > 0; },
                                              std::chrono::seconds(5)));
    // The widths first grow and then shrink, so the column has to follow the pane both ways and
    // not just widen.
    for (const int width : {260, 420, 300}) {
        f.panel->SetMinSize(wxSize(width, 400));
        f.frame->Layout();
        ASSERT_TRUE(testing_support::runLoopUntil([&] { return f.panel->GetSize().x == width; },
                                                  std::chrono::seconds(5)));
        const int client = tree->GetClientSize().x;
        // Four pixels are allowed for the grid line. The layout settles through events, hence the
        // wait and not a single comparison.
        EXPECT_TRUE(testing_support::runLoopUntil([&] { return tree->cellRect(0, 0).width >= client - 4; },
                                                  std::chrono::seconds(5)))
            << "at " << width << " the column is " << tree->cellRect(0, 0).width << " of " << client;
    }
}

TEST(ViewsPanel, TypingTheBeginningOfANameSelectsItsRow) {
    Fixture f;
    ViewItemTreeGrid* tree = f.panel->mainTree();
    // The search starts from the top entry, so the selection has to move to reach "Tables".
    f.select({f.model().top()});
    EXPECT_EQ(tree->cellText(tree->rowOfEntry(f.model().allFolder()), 0), String("All")) << "rows show names";
    const auto focusInTree = [&] {
        // The focus may be on a child window of the tree, so the parents are followed upwards
        // until the tree is found or there are none left.
        for (wxWindow* w = gw::App::instance().focusWindow(); w; w = w->GetParent())
            if (w == tree) return true;
        return false;
    };
    tree->SetFocus();
    testing_support::runLoopUntil(focusInTree, std::chrono::seconds(5));
    ASSERT_TRUE(focusInTree());
    const auto selectedName = [&] {
        const std::vector<AbstractViewItem*> selected = tree->selectedEntries();
        return selected.empty() ? String() : selected.front()->name();
    };
    wxUIActionSimulator sim;
    sim.Text("ta");
    testing_support::runLoopUntil([&] { return tree->findController().searchText == String("ta"); },
                                  std::chrono::seconds(5));
    // Both letters must add up to one search text. If each key began a new search, the text would
    // be just "a".
    EXPECT_EQ(tree->findController().searchText, String("ta")) << "both keys went to the search";
    EXPECT_EQ(selectedName(), String("Tables"));
}

TEST(ViewsPanel, ADragNearTheTreesBottomEdgeScrollsIt) {
    Fixture f;
    ViewItemTreeGrid* tree = f.panel->mainTree();
    // The 25 channels give the tree more rows than its pane can show. Without rows below the edge
    // there would be nothing to scroll, which the assertion below guards against.
    tree->setRootExpanded(f.model().indexOf(f.channels()), true);
    tree->relayout();
    testing_support::runLoopFor(std::chrono::milliseconds(50));
    int first = -1, last = -1;
    tree->visibleRows(first, last);
    ASSERT_EQ(first, 0);
    ASSERT_LT(last, tree->rowCount() - 1) << "the tree needs rows below its edge";

    AbstractViewItem* entry = f.channels()->childAt(0);
    f.select({entry});
    const wxRect cell = tree->clientCellRect(tree->rowOfEntry(entry), 0);
    const wxPoint start = tree->ClientToScreen(cell.GetPosition() + wxPoint(10, cell.height / 2));
    // This point is four pixels above the bottom of the tree, so the pointer is still inside it
    // but close enough to the edge to start the scrolling.
    const wxPoint edge = tree->ClientToScreen(wxPoint(40, tree->GetClientSize().y - 4));
    wxUIActionSimulator sim;
    sim.MouseMove(start);
    testing_support::runLoopFor(std::chrono::milliseconds(50));
    f.panel->startEntryDrag(tree, 1, start);
    sim.MouseDown();
    for (int step = 1; step <= 10; ++step) {
        sim.MouseMove(start + (edge - start) * step / 10);
        testing_support::runLoopFor(std::chrono::milliseconds(40));
    }
    // The drag has begun by now; the pointer stays by the edge.
    sim.MouseMove(edge + wxPoint(2, 0));
    testing_support::runLoopUntil([&] { return f.panel->autoScroller().isRunning(); }, std::chrono::seconds(5));
    EXPECT_TRUE(f.panel->autoScroller().isRunning());
    // The first visible row was 0 at the start, so any higher number means that the tree has
    // scrolled while the pointer rested near the edge.
    testing_support::runLoopUntil(
        [&] {
            tree->visibleRows(first, last);
            return first > 0;
        },
        std::chrono::seconds(5));
    EXPECT_GT(first, 0) << "the rows moved up under the pointer";

    // Back in the middle of the tree the scrolling stops; the drop there
    // adds nothing to the catalogue (no user folder).
    const wxPoint middle = tree->ClientToScreen(wxPoint(40, tree->GetClientSize().y / 2));
    sim.MouseMove(middle);
    testing_support::runLoopUntil([&] { return f.panel->autoScroller().directionY() == 0; }, std::chrono::seconds(5));
    EXPECT_EQ(f.panel->autoScroller().directionY(), 0);
    // The first row is noted once the direction is zero and read again 300 milliseconds later.
    // Equal values show that the scrolling really stopped and did not just slow down.
    int settled = 0;
    tree->visibleRows(settled, last);
    testing_support::runLoopFor(std::chrono::milliseconds(300));
    tree->visibleRows(first, last);
    EXPECT_EQ(first, settled);
    sim.MouseUp();
    testing_support::runLoopUntil([&] { return !gw::DragEventHandler::instance().handler(); },
                                  std::chrono::seconds(5));
    // After the drop the scroller has to be stopped altogether, not merely left without a
    // direction as it was in the middle of the tree.
    EXPECT_FALSE(f.panel->autoScroller().isRunning());
    EXPECT_EQ(f.channels()->childCount(), 25);
}

TEST(CancelDialogRunner, OneDialogAtATimeAndItGoesWhenTheStepEnds) {
    Fixture f;
    CancelDialogRunner runner;
    // A weak reference becomes null when the window is destroyed, so the test can watch the dialog
    // go without owning it.
    wxWeakRef<CancelDialog> first;
    bool ranInside = false;
    // The call returns only after the step has run, so the flag set inside can be read right after
    // it. Within the step the dialog is modal and both ways of asking for the running dialog give
    // the same one.
    runner.run(f.frame, String("Adding views..."), [&](CancelDialog& dialog) {
        first = &dialog;
        ranInside = dialog.IsModal() && runner.current() == &dialog && CancelDialog::running() == &dialog;
        EXPECT_EQ(dialog.GetTitle(), wxString("Adding views..."));
    });
    EXPECT_TRUE(ranInside);
    EXPECT_EQ(runner.current(), nullptr);
    // The dialog is no longer current at once, but its window is destroyed through the event loop,
    // so the reference is checked after a wait.
    testing_support::runLoopUntil([&] { return !first; }, std::chrono::seconds(5));
    EXPECT_FALSE(first) << "the dialog is destroyed";

    // A run asked for while one runs ends and replaces the one before.
    wxWeakRef<CancelDialog> outer;
    wxWeakRef<CancelDialog> inner;
    bool outerCancelled = false;
    runner.run(f.frame, String("outer"), [&](CancelDialog& dialog) {
        outer = &dialog;
        // The nested run ends the outer dialog but must not destroy it yet, because the outer step
        // is still using it. The check below asks for both: the outer reference is alive and the
        // dialog reports that it was cancelled.
        runner.run(f.frame, String("inner"), [&](CancelDialog& second) { inner = &second; });
        dialog.addElapsedForTest(1000);
        outerCancelled = outer && dialog.isCancelled();
    });
    EXPECT_TRUE(inner.get() == nullptr || inner.get() != outer.get());
    EXPECT_TRUE(outerCancelled) << "the outer dialog was ended";
    EXPECT_EQ(runner.current(), nullptr);
    testing_support::runLoopUntil([&] { return !outer && !inner; }, std::chrono::seconds(5));
    EXPECT_FALSE(outer);
    EXPECT_FALSE(inner);
}

TEST(ViewsPanel, TheEditEntriesCarryTheCommandTablesLabels) {
    Fixture f;
    f.select({f.channels()->childAt(0)});
    // Builds a fresh menu on every call, so labels changed in between are picked up. Separators
    // are skipped, and the labels keep their mnemonic and shortcut.
    const auto labels = [&] {
        gw::MenuPopup menu;
        f.panel->addContextMenuItems(menu, MenuStyleOwn, nullptr);
        std::vector<std::string> out;
        for (wxMenuItem* item : menu.GetMenuItems())
            if (!item->IsSeparator()) out.push_back(item->GetItemLabel().utf8_string());
        return out;
    };
    const auto has = [](const std::vector<std::string>& list, const char* label) {
        return std::find(list.begin(), list.end(), std::string(label)) != list.end();
    };
    std::vector<std::string> own = labels();
    for (const char* label : {"Cu&t\tCtrl+X", "&Copy\tCtrl+C", "&Paste\tCtrl+V", "&Delete\tDel"})
        EXPECT_TRUE(has(own, label)) << label;

    setEditCommandLabels([](const char* name) {
        if (std::strcmp(name, "editCut") == 0) return String("Cu&t\tCtrl+Shift+X");
        if (std::strcmp(name, "editDelete") == 0) return String("Remo&ve\tShift+Del");
        // An empty text means that the table has no such command, and the panel then falls back to
        // its own label.
        return String();
    });
    std::vector<std::string> table = labels();
    // The table is global, so it is taken away before the checks and cannot reach a later test.
    setEditCommandLabels(nullptr);
    EXPECT_TRUE(has(table, "Cu&t\tCtrl+Shift+X"));
    EXPECT_TRUE(has(table, "Remo&ve\tShift+Del"));
    EXPECT_TRUE(has(table, "&Copy\tCtrl+C")) << "a command the table lacks keeps the panel's label";
    // The table's label must replace the panel's own one. Finding both would mean that the entry
    // was added twice.
    EXPECT_FALSE(has(table, "Cu&t\tCtrl+X"));
}

TEST(ViewsPanel, AUserLogMapsEntryEditsItInOneDialog) {
    Fixture f;
    int made = 0;
    std::vector<UserLogMap*> edited;
    // Stands in for the real editor: it counts the dialogs made and records the maps, so a dialog
    // that is reused can be told from one that is made again.
    setUserLogMapEditorFactory([&](wxWindow* parent, Session* session, UserLogMap* map) -> wxWindow* {
        ++made;
        edited.push_back(map);
        EXPECT_EQ(session, f.world.session.get());
        return new wxDialog(parent, wxID_ANY, "Edit Log Map");
    });
    // The map lives on the stack, so its entry is removed from the model at the end of the test,
    // before the map is gone.
    UserLogMap map(f.world.session.get());
    map.setName(String("My Log Map"));
    ViewItemPtr entry(new ViewItemMetaObject(&map));
    f.model().insertItem(f.model().allFolder(), entry);
    f.select({entry.get()});

    gw::MenuPopup menu;
    f.panel->addContextMenuItems(menu, MenuStyleOwn, nullptr);
    gw::MenuItem* item = nullptr;
    for (wxMenuItem* candidate : menu.GetMenuItems())
        if (candidate->GetItemLabel() == "&Edit User Log Map Definition...") item = dynamic_cast<gw::MenuItem*>(candidate);
    ASSERT_NE(item, nullptr);
    wxCommandEvent click(wxEVT_MENU, item->GetId());
    // Sends the menu event for the item's identifier directly to the menu, so no popup has to be
    // opened on the screen.
    menu.ProcessEvent(click);
    ASSERT_EQ(made, 1);
    wxWindow* dialog = editUserLogMap(f.world.session.get(), &map);
    EXPECT_EQ(made, 1) << "the second edit shows the same dialog";
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsShown());
    dialog->Hide();
    // A hidden dialog still exists, so it is shown again and no second one is made. Only after it
    // is destroyed does the next call go to the factory.
    EXPECT_EQ(editUserLogMap(f.world.session.get(), &map), dialog);
    EXPECT_TRUE(dialog->IsShown()) << "shown again";
    testing_support::destroyAndWait(dialog);
    wxWindow* fresh = editUserLogMap(f.world.session.get(), &map);
    EXPECT_EQ(made, 2) << "a closed dialog is made again";
    EXPECT_EQ(edited, (std::vector<UserLogMap*>{&map, &map}));
    testing_support::destroyAndWait(fresh);

    // Without an editor the entry is not offered; a plain map entry never is.
    setUserLogMapEditorFactory(nullptr);
    // With no factory set, editing gives null and the menu leaves its entry out, although a user
    // log map is still selected.
    EXPECT_EQ(editUserLogMap(f.world.session.get(), &map), nullptr);
    gw::MenuPopup without;
    f.panel->addContextMenuItems(without, MenuStyleOwn, nullptr);
    for (wxMenuItem* candidate : without.GetMenuItems())
        EXPECT_NE(candidate->GetItemLabel(), "&Edit User Log Map Definition...");
    f.model().removeItem(entry.get());
}

// The grid row showing the entry; -1 while its ancestors are not all open
// (the tree is not opened for it).
int shownRow(ViewItemTreeGrid* tree, const AbstractViewItem* entry) {
    // Goes through the visible rows only. Unlike rowOfEntry(), it leaves the tree as it is, so it
    // can prove that a folder is still closed.
    for (int row = 0; row < tree->rowCount(); ++row)
        if (tree->entryAtRow(row) == entry) return row;
    return -1;
}

// A point of the row's cell, given in the tree's content, on the screen.
wxPoint onScreen(ViewItemTreeGrid* tree, int row, const wxRect& inContent) {
    // The difference between the cell's position in the client area and in the content is how far
    // the tree has scrolled. If a row lies at 400 in the content and at 100 in the window, the
    // shift is -300 and a point at 410 becomes 110.
    const wxPoint shift = tree->clientCellRect(row, 0).GetPosition() - tree->cellRect(row, 0).GetPosition();
    const wxPoint centre(inContent.x + inContent.width / 2, inContent.y + inContent.height / 2);
    return tree->viewport()->ClientToScreen(centre + shift);
}

// Opens the entry's row with a click on its expander and waits for the
// child to show.
void expandWithTheMouse(ViewItemTreeGrid* tree, AbstractViewItem* entry, AbstractViewItem* child) {
    // A failed assertion in here leaves only this helper and not the test, so a caller goes on
    // even if the row did not open.
    const int row = shownRow(tree, entry);
    ASSERT_GE(row, 0) << entry->name().utf8_string();
    wxUIActionSimulator sim;
    sim.MouseMove(onScreen(tree, row, tree->expanderRect(row)));
    sim.MouseClick();
    // The child has to become visible through this one click, so it must lie directly below the
    // entry.
    ASSERT_TRUE(testing_support::runLoopUntil([&] { return shownRow(tree, child) >= 0; }, std::chrono::seconds(30)))
        << child->name().utf8_string();
}

// A log map's target is listed under its log map as an object of its own:
// the mouse opens the log map and then the target, a double click on the
// target's Grid row puts a grid on the page, Enter on the target opens its
// graph and its menu offers its grid, graph and slice; each shows the log
// map's cells with the targets.
TEST(ViewsPanel, ALogMapsTargetIsListedUnderItAndItsViewsOpenFromThere) {
    Fixture f;
    vorncom::LogMap* logMap = f.world.definition.logMap();
    // The target is an object of its own that is reached through the log map. The entry holds the
    // target, while the views opened from it are given the log map as their model.
    vorncom::MetaObject* target = logMap->target();
    ViewItemTreeGrid* tree = f.panel->mainTree();
    AbstractViewItem* logMaps = f.child(f.model().allFolder(), L"Log Maps");
    ASSERT_NE(logMaps, nullptr);
    AbstractViewItem* entry = f.child(logMaps, L"Lambda");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(shownRow(tree, entry), -1) << "closed at first";
    expandWithTheMouse(tree, logMaps, entry);
    AbstractViewItem* targetEntry = f.child(entry, L"Lambda Target");
    ASSERT_NE(targetEntry, nullptr);
    EXPECT_EQ(targetEntry->object(), target);
    EXPECT_NE(dynamic_cast<ViewItemMetaObject*>(targetEntry), nullptr);
    expandWithTheMouse(tree, entry, targetEntry);
    // The row just above the target's entry is the last of the log map's views, which shows that
    // the target is listed after all of them.
    EXPECT_EQ(tree->entryAtRow(shownRow(tree, targetEntry) - 1), f.child(entry, L"Target Slice"))
        << "after the log map's own views";
    AbstractViewItem* grid = f.child(targetEntry, L"Grid");
    ASSERT_NE(grid, nullptr);
    expandWithTheMouse(tree, targetEntry, grid);

    // Gives the first view of that class on the current page, or null. This is enough here because
    // each step opens a different class.
    const auto madeOnPage = [&](const wchar_t* className) -> CatalogueFakeView* {
        for (CatalogueFakeView* view : f.viewsOn(f.document->currentWorkPage()))
            if (view->className == className) return view;
        return nullptr;
    };
    // Checks both halves of what makes a target view: the model's object is the log map, whose
    // cells are shown, and the view was told to show the targets. A failed assertion leaves only
    // this function.
    const auto showsTheTargets = [&](CatalogueFakeView* view) {
        ASSERT_NE(view, nullptr);
        ASSERT_NE(view->model, nullptr);
        EXPECT_EQ(view->model->object(), logMap) << "the log map's cells";
        EXPECT_TRUE(view->targets);
    };
    wxUIActionSimulator sim;
    // The row is looked up after all three levels are open, since each opening moves the rows
    // below it.
    const int gridRow = shownRow(tree, grid);
    sim.MouseMove(onScreen(tree, gridRow, tree->textRect(gridRow, 0)));
    sim.MouseDblClick();
    ASSERT_TRUE(testing_support::runLoopUntil([&] { return madeOnPage(L"MapGridPanel") != nullptr; },
                                              std::chrono::seconds(5)));
    showsTheTargets(madeOnPage(L"MapGridPanel"));

    // Enter on the target's own row opens its default view, a graph.
    const int targetRow = shownRow(tree, targetEntry);
    sim.MouseMove(onScreen(tree, targetRow, tree->textRect(targetRow, 0)));
    sim.MouseClick();
    ASSERT_TRUE(testing_support::runLoopUntil([&] { return f.panel->currentEntry() == targetEntry; },
                                              std::chrono::seconds(5)));
    // A view was already opened by the double click, so Enter is measured by the counter going up
    // by exactly one.
    const int before = g_created;
    sim.Char(WXK_RETURN);
    ASSERT_TRUE(testing_support::runLoopUntil([&] { return g_created == before + 1; }, std::chrono::seconds(30)));
    showsTheTargets(madeOnPage(L"Graph3D"));

    // Its menu, as a right click on its row gives it.
    sim.MouseMove(onScreen(tree, targetRow, tree->textRect(targetRow, 0)));
    sim.MouseClick();
    ASSERT_TRUE(testing_support::runLoopUntil([&] { return f.panel->currentEntry() == targetEntry; },
                                              std::chrono::seconds(5)));
    gw::MenuPopup menu;
    f.panel->addContextMenuItems(menu, MenuStyleOwn, nullptr);
    std::map<String, gw::MenuItem*> items;
    for (wxMenuItem* candidate : menu.GetMenuItems())
        if (!candidate->IsSeparator()) items[String(candidate->GetItemLabel())] = dynamic_cast<gw::MenuItem*>(candidate);
    for (const wchar_t* label : {L"Display Grid", L"Display Graph", L"Display Slice"})
        EXPECT_TRUE(items.count(String(label))) << String(label).utf8_string();
    EXPECT_FALSE(items.count(String(L"Display Site Target"))) << "a site target follows the log map's values";
    // Reading a missing key from the map inserts a null pointer, so this assertion covers both an
    // absent item and one of another class before it is used.
    ASSERT_TRUE(items[String(L"Display Slice")]);
    wxCommandEvent click(wxEVT_MENU, items[String(L"Display Slice")]->GetId());
    menu.ProcessEvent(click);
    showsTheTargets(madeOnPage(L"MapSliceView"));
}

// A provider that counts how often the panel asked it for its properties.
struct CountingProvider : IPropertyProvider, GuardedObject {
    bool hasProperties() const override { return true; }
    // Each call is counted and answered with a new empty model, so the count tells exactly how
    // often the panel asked.
    std::shared_ptr<PropertyModel> propertyModel() override {
        ++asked;
        return std::make_shared<PropertyModel>();
    }
    int asked = 0;
};

TEST(ViewsPanel, ADeferredPropertiesRefreshSkipsADeadObjectAndAnotherProvider) {
    Fixture f;
    PropertiesPanel* properties = PropertiesPanel::instance(f.frame);
    ASSERT_NE(properties, nullptr);
    CountingProvider shown;
    CountingProvider other;
    properties->showPropertiesFor(&shown, true);
    // Showing the provider already asks for its properties, so the later refreshes are measured
    // against this count and not against zero.
    const int before = shown.asked;
    ASSERT_GT(before, 0);

    boundUpdatePropertiesFor(shown, &shown);
    // The call only queues the refresh. The count must be unchanged here and rise by exactly one
    // once the loop has run.
    EXPECT_EQ(shown.asked, before) << "later, on the GUI thread";
    EXPECT_TRUE(testing_support::runLoopUntil([&] { return shown.asked > before; })) << "never asked";
    EXPECT_EQ(shown.asked, before + 1);

    auto* gone = new GuardedObject;
    boundUpdatePropertiesFor(shown, gone);
    // The object dies while its refresh is still queued. The queued call has to notice that and
    // skip the refresh, even though the provider it names is alive and shown.
    delete gone;
    boundUpdatePropertiesFor(other, &other);
    // Gives both queued calls time to arrive. That nothing happened can only be shown after they
    // had their chance.
    testing_support::runLoopFor(std::chrono::milliseconds(100));
    EXPECT_EQ(shown.asked, before + 1) << "its object died first";
    EXPECT_EQ(other.asked, 0) << "not the one the panel shows";
    // Both providers are locals and go before the fixture does, so the panel is made to let go of
    // the one it shows while that still exists.
    properties->clear();
    properties->Destroy();
}


TEST(ViewsPanel, ADeletedUserObjectsEntriesLeaveTheCatalogue) {
    Fixture f;
    ModelManager* manager = f.world.session->modelManager();
    ASSERT_NE(manager, nullptr);
    // The map is handed to the manager and not deleted here. After removeObject() below, the
    // pointer is not used again.
    auto* map = new UserLogMap(f.world.session.get());
    map->setName(String("My Log Map"));
    manager->addUserObject(map);
    vorncom::MetaObject* channel = f.world.definition->channels().at(1);

    ViewItemPtr entry(new ViewItemMetaObject(map));
    f.model().insertItem(f.model().allFolder(), entry);
    // Makes the views below the entry now, so the removal has to deal with an entry whose children
    // also hold the map.
    entry->childCount();  // its views, made now
    RCPtr<ViewItemGraph> graph(new ViewItemGraph);
    graph->setObject(map);
    f.model().insertItem(f.model().viewsFolder(), ViewItemPtr(graph.get()));
    // This list also holds a channel that stays, so it must survive and lose just the map. The
    // list named "Alone" holds nothing else and has to go as a whole.
    RCPtr<ViewItemParameterList> mixed(new ViewItemParameterList(String("Mixed")));
    mixed->addObject(map);
    mixed->addObject(channel);
    f.model().insertItem(f.model().viewsFolder(), ViewItemPtr(mixed.get()));
    RCPtr<ViewItemParameterList> alone(new ViewItemParameterList(String("Alone"), map));
    f.model().insertItem(f.model().viewsFolder(), ViewItemPtr(alone.get()));
    RCPtr<ViewItemGrid> targetGrid(new ViewItemGrid);
    // This view refers to the target and not to the map, so it can only be found for removal if
    // the map's target is considered as well.
    targetGrid->setObject(map->target());
    f.model().insertItem(f.model().viewsFolder(), ViewItemPtr(targetGrid.get()));
    f.select({entry.get()});
    // Counted after the four insertions into this folder. Three of them go and the mixed list
    // stays, so the final count is three lower.
    const int views = f.model().viewsFolder()->childCount();

    int removedRows = 0;
    SignalConnection rows = f.model().rowsRemoved->connect([&](const ModelIndex&, int first, int last) {
        // One signal can report a range of rows with both ends included: 2 to 4 is three rows, and
        // 2 to 2 is one.
        removedRows += last - first + 1;
    });
    manager->removeObject(map);
    // The local references keep the removed entries alive, so their missing parent can still be
    // checked after they have left the model.
    EXPECT_EQ(entry->parentItem(), nullptr) << "the object's entry";
    EXPECT_EQ(graph->parentItem(), nullptr) << "a view bound to it";
    EXPECT_EQ(alone->parentItem(), nullptr) << "a list of it alone";
    EXPECT_EQ(targetGrid->parentItem(), nullptr) << "a view of the target it owned";
    EXPECT_EQ(mixed->parentItem(), f.model().viewsFolder()) << "a list with others stays";
    EXPECT_EQ(mixed->objects(), std::vector<vorncom::MetaObject*>{channel});
    EXPECT_EQ(f.model().viewsFolder()->childCount(), views - 3);
    // The four rows are the object's entry, the graph, the list of the map alone and the target's
    // grid. The views below the object's entry go with it and are not reported as rows of their
    // own.
    EXPECT_EQ(removedRows, 4);
    f.panel->mainTree()->relayout();
    testing_support::runLoopFor(std::chrono::milliseconds(50));
    // The tree is laid out again first, so the answer of -1 comes from the current rows: an entry
    // that has left the model has none.
    EXPECT_EQ(f.panel->mainTree()->rowOfEntry(entry.get()), -1);
}

}  // namespace
}  // namespace vorn
