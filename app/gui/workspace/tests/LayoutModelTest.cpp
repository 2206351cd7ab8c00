// The layout model over a real document area with a calibration open: the
// tree of pages, sidebars and wizards, titles announced and renamed through
// the nodes, a page that was never opened found by the search and revealed,
// and nodes dropped onto other nodes.
#include "app/base/core/ClassRegistries.h"
#include "app/base/session/Session.h"
#include "app/gui/docking/DockSizer.h"
#include "app/gui/docking/DockSplitter.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/docking/PlacedDockArea.h"
#include "app/gui/workspace/AppViewPanel.h"
#include "app/gui/workspace/LayoutDrops.h"
#include "app/gui/workspace/LayoutModel.h"
#include "app/gui/workspace/LayoutSearch.h"
#include "app/gui/workspace/MainDocumentPanel.h"
#include "app/gui/workspace/TabsView.h"
#include "app/gui/workspace/WorkPage.h"
#include "app/testsupport/DocumentWorld.h"
#include "ecu/session/Ecu.h"
#include "ecu/testsupport/definition/TestObjects.h"
#include "framework/core/Archive.h"
#include "framework/core/ArchiveXmlDoc.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/shell/PageContainer.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace {

namespace gw = gui::wx;

// The smallest view that can be docked. The name passed to the base is the one it is registered
// under below, so a page saved with such a view can build it again when it is read.
class LayoutTestView : public AppViewPanel {
public:
    explicit LayoutTestView(wxWindow* parent) : AppViewPanel(parent, "LayoutTestView") {}
};

}  // namespace
// Stands between the two unnamed namespaces, at the scope of vorn. The function builds the view
// under the window it is given; the search test depends on it when the unread page loads its
// windows.
CALVIX_REGISTER(registerView(typeid(LayoutTestView), "LayoutTestView",
                             [](wxWindow* p) { return new LayoutTestView(p); }))
namespace {

// Lets pending events run, so that deferred work such as the destruction of closed pages is done
// before a test looks at the result.
void settle() { testing_support::settleEvents(); }

// A wizard of the application as the layout sees it, with its own page.
class FakeWizard : public ILayoutWizard {
public:
    // The step titles are kept as bare pointers, so the strings have to outlive the wizard; the
    // tests pass literals. The page starts hidden because the wizard itself is never shown.
    FakeWizard(wxWindow* parent, const char* title, std::vector<const char*> steps, const char* text = "guided")
        : m_title(title), m_text(text), m_steps(std::move(steps)), m_page(new WorkPage(parent)) {
        m_page->Hide();
    }
    String title() const override { return m_title; }
    String text() const override { return m_text; }
    gw::Icon icon() const override { return gw::Icon(); }
    WorkPage* page() const override { return m_page; }
    int stepCount() const override { return int(m_steps.size()); }
    String stepTitle(int step) const override { return String(m_steps[std::size_t(step)]); }
    // Just the step at index 2 has a second line. That gives the tree both forms of a step's name:
    // "First" and "Second (last)".
    String stepSecondaryText(int step) const override { return step == 2 ? String("last") : String(); }
    // No step names windows of its own, so the step nodes of a fake wizard have no children from
    // here.
    std::vector<GuardedPtr<DockComponent>> stepWindows(int) const override { return {}; }
    void setCurrentStep(int step) override { currentStep = step; }

    // Stays -1 until a step is set, so a test can tell a refused drop from one that chose step 0.
    int currentStep = -1;

private:
    String m_title;
    String m_text;
    std::vector<const char*> m_steps;
    // Owned by its parent window and not by the wizard: destroying the wizard leaves the page in
    // the frame until the frame goes.
    WorkPage* m_page;
};

// A document area with a calibration open in a frame, and the open wizards
// the model finds through its hooks.
struct Layout : testing_support::DocumentWorld {
    Layout() {
        LayoutModelHooks layoutHooks;
        // The list is built anew on each call, in the order the wizards were added. A test can
        // therefore open or close a wizard by changing the vector, and the model sees it the next
        // time it asks.
        layoutHooks.openWizards = [this] {
            std::vector<ILayoutWizard*> out;
            for (const auto& wizard : wizards) out.push_back(wizard.get());
            return out;
        };
        setLayoutModelHooks(layoutHooks);
        settle();
    }
    ~Layout() {
        // The hooks are global and the function above holds this object's address, so they are
        // emptied before the wizards and the object itself go.
        setLayoutModelHooks(LayoutModelHooks());
        wizards.clear();
    }

    DockedWindow* addView(WorkPage* page, const char* title) {
        auto* view = new LayoutTestView(page);
        // The view carries the title as well as the docked window made for it, since a window in
        // the tree is named by its active view.
        view->setTitle(String(title));
        return dock(page, view, title);
    }
    FakeWizard* addWizard(const char* title, std::vector<const char*> steps, const char* text = "guided") {
        // The vector holds pointers, so the address returned stays valid while more wizards are
        // added. It ends when the wizard is taken out of the vector.
        wizards.push_back(std::make_unique<FakeWizard>(frame, title, std::move(steps), text));
        return wizards.back().get();
    }

    std::vector<std::unique_ptr<FakeWizard>> wizards;
};

// A null node gives an empty list, so a node that was not found shows up as a failed comparison
// and not as a crash.
std::vector<std::string> childTitles(const LayoutModelNode* node) {
    std::vector<std::string> out;
    for (int i = 0; node && i < node->childCount(); ++i) out.push_back(std::string(node->childNode(i)->title().utf8_str()));
    return out;
}

// Answers the first child with exactly this title, or null when there is none or the node is null.
// Wizards have to be asked for by their full title, such as "Wizard: Tour (guided)".
LayoutModelNode* childTitled(const LayoutModelNode* node, const char* title) {
    for (int i = 0; node && i < node->childCount(); ++i)
        if (node->childNode(i)->title() == String(title)) return node->childNode(i);
    return nullptr;
}

String pageXml(WorkPage& page) {
    ArchiveXmlDoc doc(Archive::Save);
    {
        // The element is closed when the inner block ends, which has to happen before the text is
        // taken. The reader opens a child of the same name.
        ArchiveElement element(doc, L"page");
        page.serializeContent(doc);
    }
    String text;
    doc.toString(text);
    return text;
}

// ---- the tree ----

// A wizard without a line under its title is named by its title alone,
// as a step without a secondary text is.
TEST(LayoutModel, AWizardWithoutTextIsNamedByItsTitleAlone) {
    Layout layout;
    layout.addWizard("Idle Check", {"Only"}, "");
    // The counterpart: the default text "guided" appears in brackets after the title.
    layout.addWizard("Tour", {"Only"});
    settle();
    LayoutModel model;
    model.rebuild();
    const std::vector<std::string> titles = childTitles(model.topNode());
    EXPECT_NE(std::find(titles.begin(), titles.end(), "Wizard: Idle Check"), titles.end()) << ::testing::PrintToString(titles);
    EXPECT_NE(std::find(titles.begin(), titles.end(), "Wizard: Tour (guided)"), titles.end());
}

TEST(LayoutModel, TheRootListsTabsThenTheSidebarsThenTheWizardsAndEachKindItsChildren) {
    Layout layout;
    WorkPage* fuel = layout.addPage("Fuel");
    layout.addPage("Spark");
    layout.addView(fuel, "Fuel Map");
    DockedWindow* left = layout.addView(fuel, "Left");
    DockedWindow* right = layout.addView(fuel, "Right");
    ASSERT_TRUE(left->drop(right, 5)) << "the second view joins the first window as a tab";
    // Right's view now lives in Left's window. Taking the emptied window off the page leaves Fuel
    // with two children, Fuel Map and the joined window, and not three.
    right->removeFromParent();
    auto* sidebar = new WorkPage(layout.panel);
    // Setting this sidebar adds the "Right Sidebar" entry. "Bottom Sidebar" is listed without any
    // preparation.
    layout.panel->setButtonSidebar(sidebar);
    FakeWizard* single = layout.addWizard("Setup", {"Only"});
    layout.addView(single->page(), "Wizard View");
    // Several steps give the wizard one node per step. With a single step, as in Setup, the step
    // is left out and the components of the page stand directly under the wizard.
    layout.addWizard("Tour", {"Unpaged", "First", "Second"});
    settle();

    LayoutModel model;
    EXPECT_EQ(model.columnHeaderText(0, ModelIndex()), String("Component"));
    model.rebuild();
    LayoutModelNode* top = model.topNode();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->target().tag, LayoutTarget::Root);
    EXPECT_EQ(childTitles(top), (std::vector<std::string>{"Fuel", "Spark", "Right Sidebar", "Bottom Sidebar",
                                                          "Wizard: Setup (guided)", "Wizard: Tour (guided)"}));
    // The sidebars follow the tabs, so with two tabs the first sidebar is child 2. Adding a page
    // to this test shifts all later indices.
    EXPECT_EQ(top->childNode(2)->target().workPage(), sidebar);
    EXPECT_EQ(top->childNode(2)->icon().name(), gw::findThemedPng(String("view-sidebar.png")).name());

    LayoutModelNode* fuelNode = top->childNode(0);
    EXPECT_EQ(fuelNode->target().tag, LayoutTarget::Page);
    EXPECT_EQ(fuelNode->containerTabsView(), layout.panel->tabsView());
    // The joined window was created as "Left" but is listed as "Right", because the view that
    // joined last is the active one.
    EXPECT_EQ(childTitles(fuelNode), (std::vector<std::string>{"Fuel Map", "Right"}))
        << "a docked window is titled by its active view";
    LayoutModelNode* mapNode = fuelNode->childNode(0);
    EXPECT_EQ(mapNode->target().tag, LayoutTarget::Docked);
    EXPECT_EQ(mapNode->childCount(), 0) << "a docked window with one view is not opened up";
    LayoutModelNode* tabbed = fuelNode->childNode(1);
    EXPECT_EQ(childTitles(tabbed), (std::vector<std::string>{"Left", "Right"}));
    // The views inside a docked window have targets of the kind Window, while the window around
    // them is Docked.
    EXPECT_EQ(tabbed->childNode(1)->target().tag, LayoutTarget::Window);
    EXPECT_TRUE(tabbed->childNode(1)->hasContextMenu()) << "the window is a view";

    EXPECT_EQ(childTitles(top->childNode(4)), std::vector<std::string>{"Wizard View"})
        << "a one-step wizard shows its page's components";
    LayoutModelNode* tour = top->childNode(5);
    EXPECT_EQ(tour->target().tag, LayoutTarget::Wizard);
    EXPECT_EQ(childTitles(tour), (std::vector<std::string>{"Unpaged", "First", "Second (last)"}));
    // Two step targets are equal when wizard and step index agree. Tour was added second, so it is
    // wizards[1].
    EXPECT_EQ(tour->childNode(1)->target(), LayoutTarget::wizardStep(layout.wizards[1].get(), 1));

    EXPECT_FALSE(model.needsRebuild());
    layout.addView(fuel, "Late");
    // Asked straight after the change, without settle(): the model compares its tree with the
    // layout as it is now and does not wait for an event.
    EXPECT_TRUE(model.needsRebuild()) << "a new window no longer matches";
    model.rebuild();
    EXPECT_FALSE(model.needsRebuild());
    // Destroys Tour, so the hook's next list is one shorter while the tree still has the old nodes
    // until it is rebuilt.
    layout.wizards.pop_back();
    EXPECT_TRUE(model.needsRebuild()) << "a closed wizard no longer matches";
    model.rebuild();
    // Fuel, Spark, the two sidebars and Setup are left.
    EXPECT_EQ(model.topNode()->childCount(), 5);
    // The joined window keeps its place as the second child of Fuel, since Late was added behind
    // it.
    EXPECT_EQ(LayoutTarget::component(left), model.topNode()->childNode(0)->childNode(1)->target());

    // The panel lets go of the sidebar first, so it does not refer to a page that is being
    // destroyed.
    layout.panel->setButtonSidebar(nullptr);
    sidebar->Destroy();
    settle();
    model.rebuild();
    EXPECT_EQ(childTitles(model.topNode()),
              (std::vector<std::string>{"Fuel", "Spark", "Bottom Sidebar", "Wizard: Setup (guided)"}))
        << "without the tab button sidebar the wizards move up";
}

TEST(LayoutModel, ElementsNameTheirWindowsAndTheWalksVisitEveryDescendantInOrder) {
    Layout layout;
    WorkPage* fuel = layout.addPage("Fuel");
    layout.addPage("Spark");
    DockedWindow* map = layout.addView(fuel, "Fuel Map");
    DockedWindow* left = layout.addView(fuel, "Left");
    DockedWindow* right = layout.addView(fuel, "Right");
    ASSERT_TRUE(left->drop(right, 5));
    // As in the tree test, this leaves Fuel with one plain window and one window of two views, so
    // the walks below have two levels to visit.
    right->removeFromParent();
    FakeWizard* tour = layout.addWizard("Tour", {"Unpaged", "First"});
    settle();
    LayoutModel model;
    model.rebuild();
    LayoutModelNode* top = model.topNode();
    ASSERT_NE(top, nullptr);
    LayoutModelNode* fuelNode = top->childNode(0);
    LayoutModelNode* tabbed = fuelNode->childNode(1);

    // A page and a docked window answer with their own window. A tab view has none to give, and a
    // wizard or its step answers with the frame around it, not with its hidden page.
    const struct {
        const char* what;
        LayoutElement element;
        wxWindow* window;
    } windows[] = {
        {"none", LayoutElement(), nullptr},
        {"the document area", top->element(), layout.panel},
        {"a work page", fuelNode->element(), fuel},
        {"a docked window", fuelNode->childNode(0)->element(), map->window()},
        {"a tab page", tabbed->childNode(0)->element(), tabbed->childNode(0)->element().asWindow()},
        {"the tab view", LayoutTarget::tabsView(layout.panel->tabsView()), nullptr},
        {"a wizard", LayoutTarget::wizard(tour), layout.frame},
        {"a wizard's step", LayoutTarget::wizardStep(tour, 1), layout.frame},
    };
    for (const auto& w : windows) EXPECT_EQ(layoutElementWindow(w.element), w.window) << w.what;
    EXPECT_NE(map->window(), nullptr);
    EXPECT_EQ(layoutElementWindow(LayoutTarget::component(left)), left->window());
    // A step beyond the wizard's steps has no children; a docked window of
    // two views has both.
    EXPECT_EQ(layoutChildCount(LayoutTarget::wizardStep(tour, 7)), 0);
    // Counts the two views in the window. The empty element in the next line counts as having no
    // children.
    EXPECT_EQ(layoutChildCount(LayoutTarget::component(left)), 2);
    EXPECT_EQ(layoutChildCount(LayoutElement()), 0);

    std::vector<std::string> pre, post;
    const auto title = [](LayoutModelNode& n) { return std::string(n.title().utf8_str()); };
    // Both walks leave out the node they start from: "Fuel" itself is in neither list.
    forEachLayoutNodePreOrder(*fuelNode, [&](LayoutModelNode& n) { pre.push_back(title(n)); });
    forEachLayoutNodePostOrder(*fuelNode, [&](LayoutModelNode& n) { post.push_back(title(n)); });
    // The first "Right" is the docked window, named by its active view, and comes before its two
    // views.
    EXPECT_EQ(pre, (std::vector<std::string>{"Fuel Map", "Right", "Left", "Right"}));
    // Here the views come first, so the last "Right" is the docked window.
    EXPECT_EQ(post, (std::vector<std::string>{"Fuel Map", "Left", "Right", "Right"}));
    // The model's own walk is the pre-order one from its root.
    std::vector<LayoutModelNode*> all, walked;
    model.forEachNode([&](LayoutModelNode& n) { all.push_back(&n); });
    // The model's root lies above topNode(). As the walk leaves out its start, the first node
    // visited is topNode(), which the check on all.front() confirms.
    forEachLayoutNodePreOrder(*model.root, [&](LayoutModelNode& n) { walked.push_back(&n); });
    EXPECT_EQ(all, walked);
    EXPECT_EQ(all.front(), top);
    // Post-order from the root finds the deepest node whose window is the
    // searched one or holds it.
    LayoutModelNode* deepest = nullptr;
    wxWindow* wanted = tabbed->childNode(0)->element().asWindow();
    // The first hit is kept. Children are visited before their parent, so that hit is the deepest
    // one; a pre-order walk would meet the outer nodes first.
    forEachLayoutNodePostOrder(*model.root, [&](LayoutModelNode& n) {
        wxWindow* w = layoutElementWindow(n.element());
        if (!deepest && w && (w == wanted || wanted->IsDescendant(w))) deepest = &n;
    });
    EXPECT_EQ(deepest, tabbed->childNode(0));
}

TEST(LayoutModel, TitlesChangeThroughTheNodesAndAreAnnounced) {
    Layout layout;
    WorkPage* fuel = layout.addPage("Fuel");
    DockedWindow* docked = layout.addView(fuel, "Fuel Map");
    settle();
    LayoutModel model;
    model.rebuild();
    int changes = 0;
    // Counts the announcements. The check below asks for at least one, as a single change of title
    // may be announced more than once.
    model.dataChanged->connect([&changes](const ModelSelection&, const Model*) { ++changes; });

    LayoutModelNode* pageNode = model.topNode()->childNode(0);
    LayoutModelNode* windowNode = pageNode->childNode(0);
    // The title is changed on the view itself, past the model, to show that the node reads the
    // present title and keeps no old copy.
    auto* view = dynamic_cast<AppView*>(docked->activeInfo()->window());
    ASSERT_NE(view, nullptr);
    view->setTitle(String("Boost Map"));
    EXPECT_EQ(windowNode->title(), String("Boost Map")) << "the node follows its view's title";
    EXPECT_GE(changes, 1) << "and the model announces it";

    EXPECT_TRUE(windowNode->rename(String("Spark Map")));
    EXPECT_EQ(docked->title(), String("Spark Map"));
    // A page is renamed through its parent node, which reaches the tab in the container. The
    // orphan page below has no parent to ask.
    EXPECT_TRUE(pageNode->rename(String("Ignition")));
    EXPECT_EQ(layout.panel->tabTitle(layout.panel->tabAt(0)), String("Ignition")) << "the tab shows the new title";

    // A component's node renames its component without a parent; any other
    // node asks its parent and answers false without one.
    LayoutNodeSpec spec;
    // The node is made by hand from an empty spec, so it has no parent. The docked window is
    // enough for it to do the renaming.
    RCPtr<LayoutModelNode> orphanComponent(new LayoutModelNodeDockComponent(docked, spec));
    EXPECT_TRUE(orphanComponent->rename(String("Alone")));
    EXPECT_EQ(docked->title(), String("Alone"));
    RCPtr<LayoutModelNode> orphanPage(new LayoutModelNodeWorkPage(fuel, spec));
    EXPECT_FALSE(orphanPage->rename(String("Nowhere")));
}

TEST(LayoutModel, ClosingANodeTakesItsPageOutOnceAndAGoneTargetAnswersNothing) {
    Layout layout;
    layout.addPage("Fuel");
    layout.addPage("Spark");
    settle();
    LayoutModel model;
    model.rebuild();
    // The reference keeps the node alive on its own account, so it can still be asked after its
    // page has been closed and destroyed.
    RCPtr<LayoutModelNode> spark(model.topNode()->childNode(1));
    spark->close();
    // The page is destroyed by pending events. Before they have run, the node's target could still
    // be there.
    settle();
    EXPECT_EQ(layout.panel->tabCount(), 1);
    // Closing twice has to be harmless: Fuel must not be closed in place of the page that is gone.
    spark->close();
    EXPECT_EQ(layout.panel->tabCount(), 1) << "a page no longer in its container is left alone";
    EXPECT_EQ(spark->target().tag, LayoutTarget::None) << "the destroyed page is gone from its node";
    EXPECT_EQ(spark->hostComponent(), nullptr);
    EXPECT_FALSE(spark->rename(String("x")));
    EXPECT_TRUE(model.needsRebuild());
}

TEST(LayoutModel, TheTabContainerAdapterForwardsToItsContainerAndAnswersNothingWithout) {
    Layout layout;
    WorkPage* fuel = layout.addPage("Fuel");
    WorkPage* spark = layout.addPage("Spark");
    settle();
    const gui::wx::TabPage fuelPage = layout.panel->tabAt(0);
    const gui::wx::TabPage sparkPage = layout.panel->tabAt(1);
    ASSERT_EQ(fuelPage.window(), fuel);
    ASSERT_EQ(sparkPage.window(), spark);

    // Without a container each call is accepted and does nothing: the index is -1, holds() is
    // false, and the panel keeps its two tabs.
    TabContainerAdapter none;
    EXPECT_FALSE(none.isSet());
    EXPECT_EQ(none.indexOf(fuelPage), -1);
    EXPECT_FALSE(none.holds(fuelPage));
    none.select(sparkPage);
    none.move(sparkPage, fuelPage);
    none.close(fuelPage);
    EXPECT_EQ(layout.panel->tabCount(), 2) << "without a container nothing changes";

    TabContainerAdapter tabs;
    // Takes a tab control or a tabs view; the one not used is null.
    tabs.set(nullptr, layout.panel->tabsView());
    EXPECT_EQ(tabs.indexOf(sparkPage), 1);
    EXPECT_FALSE(tabs.holds(gui::wx::TabPage()));
    // The first page takes the place of the second: Spark goes from 1 to 0 and Fuel moves on to 1.
    tabs.move(sparkPage, fuelPage);
    EXPECT_EQ(tabs.indexOf(sparkPage), 0);
    EXPECT_EQ(tabs.indexOf(fuelPage), 1);
    tabs.close(fuelPage);
    settle();
    EXPECT_EQ(layout.panel->tabCount(), 1);
    EXPECT_FALSE(tabs.holds(fuelPage));
}

// Both kinds of container take the same calls: a page inserted, its record
// read and its icon rewritten without touching the rest, a page detached and
// kept, and a sizer page told from a window page.
TEST(LayoutModel, TheTabContainerAdapterInsertsDetachesAndRewritesTabRecordsInEitherContainer) {
    Layout layout;
    struct Case {
        const char* name;
        bool tabControl;
    };
    // Both rounds run the same checks. Exactly one of control and tabs is set in each, and the
    // other stays null.
    for (const Case& c : {Case{"tab control", true}, Case{"tabs view", false}}) {
        SCOPED_TRACE(c.name);
        gui::wx::TabControl* control = c.tabControl ? new gui::wx::TabControl(layout.frame) : nullptr;
        TabsView* tabs = c.tabControl ? nullptr : TabsView::createNested(layout.panel->tabsView());
        // The pages have to be children of the window in which their container shows them, and the
        // two kinds of container name that window differently.
        wxWindow* host = control ? static_cast<wxWindow*>(control->pagePanel()) : tabs->containingWindow();
        TabContainerAdapter adapter;
        adapter.set(control, tabs);

        auto* first = new wxPanel(host);
        auto* second = new wxPanel(host);
        const gui::wx::TabPage firstPage = gui::wx::TabPage::ofWindow(first);
        const gui::wx::TabPage secondPage = gui::wx::TabPage::ofWindow(second);
        gui::wx::TabBarPage info(String("Fuel"), gui::wx::Icon());
        info.toolTip = String("fuel tip");
        // An index of -1 appends. The next insert asks for index 0, which pushes this page to 1.
        adapter.insert(info, -1, firstPage);
        adapter.insert(gui::wx::TabBarPage(String("Spark"), gui::wx::Icon()), 0, secondPage);
        EXPECT_EQ(adapter.indexOf(secondPage), 0) << "the index is passed on";
        EXPECT_EQ(adapter.indexOf(firstPage), 1);
        EXPECT_EQ(adapter.record(firstPage).label, String("Fuel"));

        const gui::wx::Icon icon = gui::wx::findThemedPng(String(L"page.png"));
        // Makes sure that the icon was really found; otherwise the comparison below could pass
        // with two empty icons.
        ASSERT_TRUE(icon.hasSource());
        // Label and tool tip were set at the insert and have to survive, so the record cannot
        // simply be replaced by a new one holding just the icon.
        adapter.setIcon(firstPage, icon);
        const gui::wx::TabBarPage rewritten = adapter.record(firstPage);
        EXPECT_TRUE(rewritten.icon == icon);
        EXPECT_EQ(rewritten.label, String("Fuel")) << "only the icon changes";
        EXPECT_EQ(rewritten.toolTip, String("fuel tip"));
        EXPECT_FALSE(adapter.record(secondPage).icon.hasSource());
        EXPECT_FALSE(adapter.holdsSizer(firstPage));

        adapter.detach(secondPage);
        EXPECT_EQ(adapter.indexOf(secondPage), -1);
        EXPECT_EQ(adapter.indexOf(firstPage), 0);
        EXPECT_FALSE(second->IsBeingDeleted()) << "a detached page is kept";
        EXPECT_TRUE(adapter.record(secondPage).label.empty()) << "no record for a page no longer held";
        // After the detach no container looks after the panel, so the test destroys it.
        second->Destroy();

        gui::wx::TabPage sizerPage;
        // Sizer pages are put in through the container itself and then looked up through the
        // adapter. A tabs view is a sizer too, so a nested one serves as the page in the second
        // round.
        if (control) {
            sizerPage = gui::wx::TabPage::ofSizer(new wxBoxSizer(wxVERTICAL));
            control->insertPage(gui::wx::TabBarPage(String("Group"), gui::wx::Icon()), -1, sizerPage);
        } else {
            TabsView* nested = TabsView::createNested(tabs);
            sizerPage = gui::wx::TabPage::ofSizer(nested);
            tabs->insertTab(gui::wx::TabSidebarItem(String("Nested"), gui::wx::Icon()), -1, sizerPage);
        }
        EXPECT_TRUE(adapter.holdsSizer(sizerPage));
        // An empty page is not in the container and so has no record that could name a sizer.
        EXPECT_FALSE(adapter.holdsSizer(gui::wx::TabPage())) << "no record, no sizer";

        // The tab control is a window and is destroyed directly. The nested tabs view is a sizer,
        // so it is closed as a page of the view it was made from.
        if (control)
            control->Destroy();
        else
            layout.panel->tabsView()->closeTab(gui::wx::TabPage::ofSizer(tabs));
        settle();
    }

    // The same calls on an adapter without a container: the insert is dropped, so the later calls
    // find no page and the record stays empty.
    TabContainerAdapter none;
    auto* loose = new wxPanel(layout.frame);
    const gui::wx::TabPage loosePage = gui::wx::TabPage::ofWindow(loose);
    none.insert(gui::wx::TabBarPage(String("Loose"), gui::wx::Icon()), 0, loosePage);
    none.setIcon(loosePage, gui::wx::findThemedPng(String(L"page.png")));
    none.detach(loosePage);
    EXPECT_EQ(none.indexOf(loosePage), -1);
    EXPECT_TRUE(none.record(loosePage).label.empty());
    EXPECT_FALSE(none.record(loosePage).icon.hasSource());
    EXPECT_FALSE(none.holdsSizer(loosePage));
    loose->Destroy();
    settle();
}

// ---- a page never opened ----

TEST(LayoutSearch, AWindowOnAPageNeverOpenedIsFoundAndRevealedThroughThePage) {
    Layout layout;
    WorkPage* fuel = layout.addPage("Fuel");
    layout.addView(fuel, "Fuel Map");
    String xml;
    {
        // A page made just to be saved. Its two views go into the text and the page is closed
        // again, so "Knock Scope" can afterwards be found nowhere but in the content not yet read.
        WorkPage* source = layout.addPage("Source");
        layout.addView(source, "Lambda Trim");
        layout.addView(source, "Knock Scope");
        xml = pageXml(*source);
        // Fuel is tab 0 and Source is tab 1.
        layout.panel->tabsView()->closeTab(layout.panel->tabAt(1));
    }
    WorkPage* later = layout.panel->addWorkPage(String("Later"), gw::Icon(), false, false);
    // Makes Fuel the current tab, so that Later is not on show and its content can stay unread.
    ASSERT_TRUE(layout.panel->selectTabIndex(0));
    settle();
    ArchiveXmlDoc doc(Archive::Load);
    doc.fromUtf8(std::string(xml.utf8_str()));
    // The reader has to stand inside the element that pageXml() wrote before the page takes its
    // content from it.
    ASSERT_TRUE(doc.openChild(L"page"));
    // The page keeps the content without building its windows; that happens when the page is
    // opened.
    later->readDeferred(doc);
    ASSERT_TRUE(later->isUnloaded());

    LayoutModel model;
    model.rebuild();
    LayoutModelNode* laterNode = childTitled(model.topNode(), "Later");
    ASSERT_NE(laterNode, nullptr);
    // A single placeholder stands for the windows that do not exist yet.
    EXPECT_EQ(childTitles(laterNode), std::vector<std::string>{"Loading..."});
    EXPECT_TRUE(laterNode->pageNotLoaded());
    EXPECT_FALSE(model.needsRebuild()) << "the placeholder matches a page that has not loaded";

    LayoutTreeIndex index;
    // The index has records for the windows named in the unread content as well as for the model's
    // nodes. Such a record has no node, and its parent is the record of the page.
    index.rebuild(model.root.get());
    // The search ignores case and matches part of a title: "knock" finds "Knock Scope" and not
    // "Lambda Trim".
    const std::vector<IndexRecord*> hits = index.search(String("knock"));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(LayoutTreeIndex::nodeOf(hits[0]), nullptr) << "the window has no node yet";
    ASSERT_NE(hits[0]->parent, nullptr);
    EXPECT_EQ(hits[0]->parent->title, String("Later"));
    ASSERT_EQ(index.search(String("Fuel Map")).size() >= 1u, true);

    // With no node to go to, the way leads through the parent record: the page is opened, which
    // loads its windows, and then the window is shown.
    LayoutTreeIndex::reveal(hits[0]);
    settle();
    EXPECT_EQ(layout.panel->currentTab().window(), later) << "the page is opened";
    EXPECT_FALSE(later->isUnloaded());
    DockComponent* shown = nullptr;
    // The windows were built while the page loaded, so no earlier pointer leads to them and the
    // title has to identify the right one.
    for (int i = 0; i < later->dockArea().childCount(); ++i)
        if (later->dockArea().childAt(i)->title() == String("Knock Scope")) shown = later->dockArea().childAt(i);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    // The placeholder in the tree no longer fits a page that has real components.
    EXPECT_TRUE(model.needsRebuild()) << "the loaded page has windows now";
}

// ---- drops ----

TEST(LayoutDrops, EachTargetKindAcceptsItsOwnDraggedKindsAndARefusalChangesNothing) {
    Layout layout;
    WorkPage* fuel = layout.addPage("Fuel");
    WorkPage* spark = layout.addPage("Spark");
    DockedWindow* map = layout.addView(fuel, "Fuel Map");
    DockedWindow* grid = layout.addView(fuel, "Fuel Grid");
    FakeWizard* tour = layout.addWizard("Tour", {"Unpaged", "First", "Second"});
    FakeWizard* single = layout.addWizard("Setup", {"Only"});
    settle();
    LayoutModel model;
    model.rebuild();
    LayoutModelNode* top = model.topNode();
    LayoutModelNode* fuelNode = top->childNode(0);
    LayoutModelNode* sparkNode = top->childNode(1);
    // These two nodes are dragged several times while the tree is not rebuilt. They refer to their
    // component and not to a place in the tree, so they still fit after the component has moved to
    // another page.
    RCPtr<LayoutModelNode> mapNode(fuelNode->childNode(0));
    RCPtr<LayoutModelNode> gridNode(fuelNode->childNode(1));
    LayoutModelNode* tourNode = childTitled(top, "Wizard: Tour (guided)");
    LayoutModelNode* singleNode = childTitled(top, "Wizard: Setup (guided)");
    ASSERT_TRUE(tourNode && singleNode);

    struct Case {
        const char* what;
        LayoutModelNode* dragged;
        LayoutModelNode* target;
        bool accepted;
    };
    // Each pair is tried with canDropNode() and with dropNode(), because a drop must also be
    // refused when nobody asked first.
    const Case refused[] = {
        {"a component onto a docked window", mapNode.get(), gridNode.get(), false},
        {"a component onto a wizard of several steps", mapNode.get(), tourNode, false},
        {"a page onto a component", fuelNode, gridNode.get(), false},
        {"a page onto a page", sparkNode, fuelNode, false},
        {"a component onto the root", mapNode.get(), top, false},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(canDropNode(*c.dragged, *c.target), c.accepted) << c.what;
        EXPECT_FALSE(dropNode(*c.dragged, *c.target, 0)) << c.what;
    }
    EXPECT_EQ(fuel->dockArea().childCount(), 2) << "refused drops leave the layout as it was";
    // Still at its first value: the refused drop onto Tour chose no step.
    EXPECT_EQ(tour->currentStep, -1);

    ASSERT_TRUE(canDropNode(*mapNode, *sparkNode));
    ASSERT_TRUE(dropNode(*mapNode, *sparkNode, 0));
    EXPECT_EQ(WorkPage::pageOfComponent(map), spark) << "the component moved to the other page";
    EXPECT_EQ(fuel->dockArea().childCount(), 1);

    // Child 2 is the step "Second". Tour itself refused the same component above, because with
    // several steps the drop has to name one.
    ASSERT_TRUE(dropNode(*mapNode, *tourNode->childNode(2), 0)) << "a wizard's step takes a component";
    EXPECT_EQ(tour->currentStep, 2) << "and becomes the wizard's current step";
    EXPECT_EQ(WorkPage::pageOfComponent(map), tour->page());
    // With a single step there is nothing to choose, so the wizard's own node takes the component.
    ASSERT_TRUE(dropNode(*gridNode, *singleNode, 0)) << "a one-step wizard takes it on its page";
    EXPECT_EQ(WorkPage::pageOfComponent(grid), single->page());

    // Tab pages move within their container; a node that is in no container
    // cannot be dropped.
    LayoutModelNode* rootNode = top;
    ASSERT_TRUE(canDropNode(*sparkNode, *rootNode) == false);
    LayoutNodeSpec spec;
    // A second node for the same page, without a parent. sparkNode can be dropped because its
    // parent ties it to the container; this one has no such tie.
    RCPtr<LayoutModelNode> loose(new LayoutModelNodeWorkPage(spark, spec));
    // Made by hand because the tree lists the pages directly under its root and has no node for
    // the tabs view.
    RCPtr<LayoutModelNodeTabsView> tabs(new LayoutModelNodeTabsView(layout.panel->tabsView(), spec));
    EXPECT_FALSE(canDropNode(*loose, *tabs)) << "not in a container";
    ASSERT_TRUE(canDropNode(*sparkNode, *tabs));
    // Spark takes index 0 and Fuel moves to 1; both stay in the same container.
    ASSERT_TRUE(dropNode(*sparkNode, *tabs, 0));
    EXPECT_EQ(layout.panel->tabAt(0).window(), spark);
    EXPECT_EQ(layout.panel->tabAt(1).window(), fuel);
}

TEST(LayoutDrops, AnInsertIntoAComponentOnAnotherPlacedPageShowsThatPageAndARefusalRestoresTheCurrentOne) {
    Layout layout;
    WorkPage* fuel = layout.addPage("Fuel");
    settle();
    PlacedDockArea& area = fuel->dockArea();
    // The splitter and the column are inserted before another placed page exists, so both are on
    // the default page, whose index is -1.
    RefCountedGuardedPtr<DockComponent> splitter(new DockSplitter());
    RefCountedGuardedPtr<DockComponent> column(new DockVBoxSizer());
    ASSERT_TRUE(area.insertChild(splitter, -1));
    ASSERT_TRUE(area.insertChild(column, -1));
    DockedWindow* first = layout.addView(fuel, "First");
    DockedWindow* second = layout.addView(fuel, "Second");
    // Two children fill the splitter, so the drop tried below has to be refused by the splitter
    // itself.
    ASSERT_TRUE(splitter->insertChild(RefCountedGuardedPtr<DockComponent>(first), 0));
    ASSERT_TRUE(splitter->insertChild(RefCountedGuardedPtr<DockComponent>(second), 1));
    area.addPage("second");
    // From here on page 0 is current, so the window inserted next lands there, away from both drop
    // targets.
    area.setCurrentPage(0);
    RefCountedGuardedPtr<DockComponent> movedWindow(
        new DockedWindow(new LayoutTestView(fuel), String("Moved"), gw::Icon(), 0));
    ASSERT_TRUE(area.insertChild(movedWindow, -1));
    DockComponent* moved = movedWindow.get();
    ASSERT_EQ(area.pageOfComponent(moved), 0);
    ASSERT_EQ(area.pageOfComponent(splitter.get()), -1) << "the targets are on the default page";

    LayoutNodeSpec spec;
    RCPtr<LayoutModelNode> dragged(new LayoutModelNodeDockComponent(moved, spec));
    RCPtr<LayoutModelNode> full(new LayoutModelNodeDockComponent(splitter.get(), spec));
    RCPtr<LayoutModelNode> open(new LayoutModelNodeDockComponent(column.get(), spec));
    // The question looks at the kinds of the nodes and not at free room. A drop it allows can
    // still fail, so callers have to heed the answer of dropNode().
    ASSERT_TRUE(canDropNode(*dragged, *full));
    EXPECT_FALSE(dropNode(*dragged, *full, 0)) << "a splitter with two children takes no third";
    // The insert happens on the target's page, so the area has to leave page 0 for -1. After the
    // refusal it must be back on 0, with the dragged window still there.
    EXPECT_EQ(area.currentPageIndex(), 0) << "the page shown before is shown again";
    EXPECT_EQ(area.pageOfComponent(moved), 0);

    ASSERT_TRUE(dropNode(*dragged, *open, 0));
    // After a drop that worked the area stays on the target's page, where the moved window now is.
    EXPECT_EQ(area.currentPageIndex(), -1) << "the target's page is shown";
    EXPECT_EQ(moved->parent(), column.get());
    EXPECT_FALSE(canDropNode(*open, *dragged)) << "nothing goes into a docked window";
    LayoutNodeSpec none;
    // A different node for the same column: dropping a component into itself has to be recognised
    // by the component, not by comparing the two nodes.
    RCPtr<LayoutModelNode> columnAgain(new LayoutModelNodeDockComponent(column.get(), none));
    EXPECT_FALSE(canDropNode(*open, *columnAgain)) << "nor into itself";
}

}  // namespace
}  // namespace vorn
